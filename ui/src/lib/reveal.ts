/** A stretch along one axis of the grid's scroll area, in pixels from the start of its rows. */
export interface Span {
  start: number;
  size: number;
}

/** The part of the rows (or columns) a view shows: from `scroll`, `size` pixels long. */
export interface ViewSpan {
  scroll: number;
  size: number;
}

/** Whether `span` lies wholly inside the view. */
export function spanInView(span: Span, view: ViewSpan): boolean {
  return span.start >= view.scroll && span.start + span.size <= view.scroll + view.size;
}

/**
 * The scroll position that puts `span` in the middle of the view, never before the start; a
 * span larger than the view is shown from its start.
 */
export function centredScroll(span: Span, view: ViewSpan): number {
  if (span.size >= view.size) return Math.max(0, span.start);
  return Math.max(0, Math.round(span.start + span.size / 2 - view.size / 2));
}

/** Where a row starts, `row` rows down, and its height, from the rows' heights. */
export function rowSpan(row: number, height: number | ((row: number) => number)): Span {
  if (typeof height === 'number') return { start: row * height, size: height };
  let start = 0;
  for (let r = 0; r < row; r++) start += height(r);
  return { start, size: height(row) };
}

/** Where a column starts and its width, from the widths of the columns. */
export function columnSpan(column: number, widths: readonly number[]): Span {
  let start = 0;
  for (let c = 0; c < column; c++) start += widths[c] ?? 0;
  return { start, size: widths[column] ?? 0 };
}
