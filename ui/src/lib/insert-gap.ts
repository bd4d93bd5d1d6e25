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
