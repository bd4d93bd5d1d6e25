/** Page sizes the pager offers, in menu order; 0 means all rows on one page. */
export const PAGE_SIZES = [100, 500, 1000, 5000, 10000, 50000, 0] as const;

export type PageSize = (typeof PAGE_SIZES)[number];

// A page of all rows has nowhere to move to: the offset formulas below would otherwise treat it
// as a page of zero rows and step past the data.
function isAllRows(size: number): boolean {
  return size <= 0;
}

/** Offset of the page before; never below the first row. */
export function previousOffset(offset: number, size: number): number {
  return Math.max(0, offset - size);
}

/** Whether there is a page before the one at `offset`. */
export function canGoPrevious(offset: number): boolean {
  return offset > 0;
}

/**
 * Offset of the page after. The last page is always a full one ending at the last row, so
 * stepping from near the end lands on `total − size`, which may overlap the page before.
 */
export function nextOffset(offset: number, size: number, total: number): number {
  if (isAllRows(size)) return offset;
  return Math.max(0, Math.min(offset + size, total - size));
}

/** Whether there are rows after the page at `offset`. */
export function canGoNext(offset: number, size: number, total: number): boolean {
  return !isAllRows(size) && offset < total - size;
}

/** Offset of the last page: a full page ending at the last row, or 0 if all rows fit. */
export function lastOffset(size: number, total: number): number {
  if (isAllRows(size)) return 0;
  return Math.max(0, total - size);
}

const DIGITS = new Intl.NumberFormat('ja-JP', { maximumFractionDigits: 15 });

/** A number with its digits grouped in threes, as in "1,234,567" or "12.5". */
export function groupDigits(n: number): string {
  return DIGITS.format(n);
}

/** The pager's menu text for a page size: "1,000 件", or "全て" for all rows. */
export function pageSizeLabel(size: number): string {
  return isAllRows(size) ? '全て' : groupDigits(size) + ' 件';
}

/**
 * The pager's "first-last件" text for the page at `offset` showing `rows` rows of `total`. When
 * the grid holds more rows than the sheet counts (rows added but not yet counted) both ends show
 * the grid's row count; a page of all rows ends at the grid's last row.
 */
export function rangeText(offset: number, size: number, total: number, rows: number): string {
  const first = total >= rows ? offset + 1 : rows;
  const last = total > rows ? offset + (isAllRows(size) ? rows : size) : rows;
  // An empty sheet has no first row to name.
  if (last < first) return '0件';
  return groupDigits(first) + '-' + groupDigits(last) + '件';
}

/**
 * The rows the pager pages through: those passing the filters while a filter is set (`matched`),
 * otherwise every row of the sheet. Paging by the sheet's total on a filtered page would lead to
 * pages past the last match, all empty.
 */
export function pagedRows(total: number, matched: number | null): number {
  return matched ?? total;
}

/**
 * The pager's row count text: "全 2,500 件"; with a filter set, the rows passing it first and the
 * sheet's total after them: "150 件（全 2,502 件）".
 */
export function totalText(total: number, matched: number | null = null): string {
  const all = '全 ' + groupDigits(total) + ' 件';
  return matched === null ? all : groupDigits(matched) + ' 件（' + all + '）';
}

/** A row header's text: its ordinal, or "[new]" for a row not saved yet (no positive ordinal). */
export function rowHeaderText(position: number | null | undefined): string {
  return position != null && position > 0 ? groupDigits(position) : '[new]';
}
