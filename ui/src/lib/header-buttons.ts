/** A rectangle in a column header's own coordinates, or in the canvas's when drawing. */
export interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface HeaderButtons {
  sortUp: Box;
  sortDown: Box;
  filter: Box;
  /** Opens the column's profile panel. */
  profile: Box;
  /** Right end of the room left for the column's name. */
  textRight: number;
}

export type HeaderButton = 'sortUp' | 'sortDown' | 'filter' | 'profile';

/** Room kept free at the header's right edge for the grid's resize grip. */
const GRIP = 7;
const FILTER_SIZE = 16;
const SORT_WIDTH = 12;
const PROFILE_SIZE = 16;
const GAP = 2;

/**
 * Where a header's buttons sit, from its rectangle: the funnel at the right, the two stacked
 * sort arrows left of it and the profile's bars left of those. Drawing and hit-testing share
 * this, so a click lands on what is drawn.
 */
export function headerButtons(header: Box): HeaderButtons {
  const right = header.x + header.width - GRIP;
  const middle = header.y + header.height / 2;
  const filter = {
    x: right - FILTER_SIZE,
    y: middle - FILTER_SIZE / 2,
    width: FILTER_SIZE,
    height: FILTER_SIZE,
  };
  const sortX = filter.x - GAP - SORT_WIDTH;
  const half = Math.min(12, (header.height - 8) / 2);
  const profile = {
    x: sortX - GAP - PROFILE_SIZE,
    y: middle - PROFILE_SIZE / 2,
    width: PROFILE_SIZE,
    height: PROFILE_SIZE,
  };
  return {
    sortUp: { x: sortX, y: middle - half, width: SORT_WIDTH, height: half },
    sortDown: { x: sortX, y: middle, width: SORT_WIDTH, height: half },
    filter,
    profile,
    textRight: profile.x - 4,
  };
}

/** Width a header's buttons take beside its name, from the name's end to the header's edge. */
export const BUTTONS_ROOM = -headerButtons({ x: 0, y: 0, width: 0, height: 36 }).textRight;

/** The button under a point given in the header's own coordinates, if any. */
export function headerButtonAt(
  width: number,
  height: number,
  x: number,
  y: number,
): HeaderButton | null {
  const buttons = headerButtons({ x: 0, y: 0, width, height });
  for (const name of ['sortUp', 'sortDown', 'filter', 'profile'] as const) {
    const box = buttons[name];
    // A little slack around the small targets; the boxes never overlap the name's room.
    if (x >= box.x - 1 && x <= box.x + box.width + 1 && y >= box.y && y <= box.y + box.height) {
      return name;
    }
  }
  return null;
}
