import { visibleColumns, type ColumnEntry } from './column-list';
import { BUTTONS_ROOM } from './header-buttons';

/** Widths of text as the grid draws it, padding included. */
export interface WidthMeasure {
  headerWidth(text: string): number;
  cellWidth(text: string): number;
}

/** What a page offers to measure: its loaded columns and the cells of its rows. */
export interface MeasuredPage {
  readonly columns: readonly string[];
  readonly rows: readonly { readonly cells: readonly (string | null)[] }[];
}

export const MAX_AUTO_WIDTH = 300;
const MIN_AUTO_WIDTH = 50;
/** Rows measured per page: enough to see a column's typical values, cheap on a large page. */
export const AUTO_SIZE_SAMPLE = 500;

/**
 * Widths for the visible columns from a page's header and values, at most 300 px. On the first
 * page every column takes its measured width. On later pages a column only grows, so it never
 * jumps narrower while the user pages, and a column the user sized by hand keeps its width.
 * Only changed widths are returned.
 */
export function measuredWidths(
  list: readonly ColumnEntry[],
  page: MeasuredPage,
  measure: WidthMeasure,
  first: boolean,
): Map<string, number> {
  const widths = new Map<string, number>();
  const sample = Math.min(page.rows.length, AUTO_SIZE_SAMPLE);
  for (const entry of visibleColumns(list)) {
    if (!first && entry.resized) continue;
    let width = measure.headerWidth(entry.name) + BUTTONS_ROOM;
    const column = page.columns.indexOf(entry.origin);
    for (let row = 0; row < sample && column >= 0; row++) {
      width = Math.max(width, measure.cellWidth(page.rows[row].cells[column] ?? ''));
    }
    width = Math.min(MAX_AUTO_WIDTH, Math.max(width, MIN_AUTO_WIDTH));
    if (first ? width !== entry.width : width > entry.width) widths.set(entry.origin, width);
  }
  return widths;
}
