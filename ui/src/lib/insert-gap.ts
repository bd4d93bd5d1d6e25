import { ordinalsWithin } from './insert-ordinals';
import type { GridRow } from './page-model';

/**
 * One side of the gap that new rows go into, as far as the page can tell without the sheet.
 * - `ordinal`: known here: the row next to the gap in the grid when the grid shows the sheet's
 *   own order, or the bound a row inserted here and not applied yet was given;
 * - `position`: the stored row at this sheet position (1-based, in the sheet's own order), which
 *   the page may not hold or may show elsewhere (a sorted or filtered page);
 * - `edge`: no row: the sheet starts or ends there.
 */
export type Side =
  { kind: 'ordinal'; ordinal: number } | { kind: 'position'; position: number } | { kind: 'edge' };

/** The bounds a row inserted in the grid went between; null `high`: the end of the sheet. */
export interface Room {
  low: number;
  high: number | null;
}

/** What finding a gap looks at. */
export interface GapPage {
  readonly length: number;
  /** The page's own rows are in the sheet's order: no sort, no filter. */
  readonly inSheetOrder: boolean;
  /** Sheet rows before the page, stored rows on it, live rows in the sheet, when it was loaded. */
  readonly offset: number;
  readonly baseCount: number;
  readonly total: number;
  /** The grid row at `index`, fetched. */
  row(index: number): GridRow;
  /** The room a row inserted in the grid was given. */
  roomOf(row: GridRow): Room;
  /** Visits the rows of the grid's own (inserted or appended, not applied), in grid order. */
  forEachOwnRow(visit: (row: GridRow) => void): void;
}

export interface GapSides {
  low: Side;
  high: Side;
  /** The side that is the grid row the insertion is anchored on; none on an empty page. */
  anchor: 'low' | 'high' | null;
}

/**
 * The rows before and after the place rows go in: below or above the grid row `index`, or on an
 * empty page. The rows that follow or precede it in the sheet, not in the grid: on a sorted or
 * filtered page, or at the page's ends, the neighbour is the stored row next to it by position.
 */
export function gapSides(page: GapPage, index: number, where: 'above' | 'below'): GapSides {
  if (page.length === 0) {
    if (!page.inSheetOrder) {
      // Rows shown on their own go after every row of the sheet.
      return { low: at(page.total, page), high: { kind: 'edge' }, anchor: null };
    }
    const before = Math.min(page.offset, page.total);
    return {
      low: at(before, page),
      high: at(page.offset + page.baseCount + 1, page),
      anchor: null,
    };
  }
  const i = Math.max(0, Math.min(index, page.length - 1));
  const row = page.row(i);
  const self: Side = { kind: 'ordinal', ordinal: row.ordinal };
  const step = where === 'below' ? 1 : -1;
  let other: Side;
  if (page.inSheetOrder && i + step >= 0 && i + step < page.length) {
    other = { kind: 'ordinal', ordinal: page.row(i + step).ordinal };
  } else if (row.id < 0 || row.position === null) {
    const room = page.roomOf(row);
    const bound = where === 'below' ? room.high : room.low;
    other = bound === null ? { kind: 'edge' } : { kind: 'ordinal', ordinal: bound };
  } else {
    other = at(row.position + step, page);
  }
  return where === 'below'
    ? { low: self, high: other, anchor: 'low' }
    : { low: other, high: self, anchor: 'high' };
}

/** The stored row at sheet position `position`, or the edge of the sheet past either end. */
function at(position: number, page: GapPage): Side {
  return position >= 1 && position <= page.total
    ? { kind: 'position', position }
    : { kind: 'edge' };
}

/**
 * The ordinals of the rows on either side of an insertion leave no room for them: storing them
 * would give rows equal ordinals and change their order. Nothing was recorded.
 */
export class NoRoomError extends Error {
  constructor() {
    super(
      'ここには行を追加できません。前後の行の間に、新しい行の並び順を表す値の余地がありません。',
    );
    this.name = 'NoRoomError';
  }
}

/**
 * What a page knows of the places rows are inserted at: the stored ordinals of sheet rows next to
 * them, read from the sheet for insertions the page's own rows cannot place (`neighbourPositions`
 * names them, `putNeighbour` hands them over), and the room each row inserted here went into.
 */
export class InsertionRooms {
  /** Stored ordinals of sheet rows by position, as read; null: no row there. */
  private readonly neighbours = new Map<number, number | null>();
  /** The bounds each row inserted here went between, by its temporary id. */
  private readonly rooms = new Map<number, Room>();

  /** The sheet positions whose ordinals an insertion below or above `index` needs, not read yet. */
  neighbourPositions(page: GapPage, index: number, where: 'above' | 'below'): number[] {
    const { low, high } = gapSides(page, index, where);
    return [low, high].flatMap((side) =>
      side.kind === 'position' && !this.neighbours.has(side.position) ? [side.position] : [],
    );
  }

  putNeighbour(position: number, ordinal: number | null): void {
    this.neighbours.set(position, ordinal);
  }

  /** Keeps the room a row inserted here went into. */
  keep(row: GridRow, room: Room): void {
    this.rooms.set(row.id, room);
  }

  roomOf(row: GridRow): Room {
    const room = this.rooms.get(row.id);
    if (!room) throw new Error(`row ${row.id} has no room recorded`);
    return room;
  }

  /**
   * The bounds rows inserted below or above the grid row `index` go between: the neighbours in
   * the sheet, narrowed by rows inserted here (not applied) that lie between them. Their grid
   * places tell nothing on a sorted or filtered page, so they are all looked at.
   */
  roomAt(page: GapPage, index: number, where: 'above' | 'below'): Room {
    const sides = gapSides(page, index, where);
    let high = this.resolve(sides.high);
    const knownLow = this.resolve(sides.low);
    // Rows go after 0 when nothing precedes them, as the sheet's own ordinals start above it.
    let low = knownLow ?? (high === null || high > 0 ? 0 : high - 1);
    if (sides.anchor === null) return { low, high };
    page.forEachOwnRow(({ ordinal }) => {
      if (ordinal <= low || (high !== null && ordinal >= high)) return;
      if (sides.anchor === 'low') high = ordinal;
      else low = ordinal;
    });
    return { low, high };
  }

  private resolve(side: Side): number | null {
    switch (side.kind) {
      case 'ordinal':
        return side.ordinal;
      case 'edge':
        return null;
      case 'position': {
        const ordinal = this.neighbours.get(side.position);
        if (ordinal === undefined) throw new Error(`the row at ${side.position} is not read`);
        return ordinal;
      }
    }
  }
}

/** `count` ordinals strictly inside a room; throws NoRoomError when they do not fit. */
export function ordinalsIn(room: Room, count: number): number[] {
  const ordinals = ordinalsWithin(room.low, room.high, count);
  if (!ordinals) throw new NoRoomError();
  return ordinals;
}
