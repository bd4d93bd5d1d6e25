// How the status bar's figures of a selection are gathered when the page does not hold all of
// its rows: stored rows as the page loaded them are summed by the backend, by their index in the
// page; rows the page holds itself (edited, inserted or appended here) are read from it, since
// the table does not have them yet.
import { selectedRanges, type Selection } from './grid-selection';
import type { PageModel } from './page-model';

/** One backend request: the rows [first, first + count) of the page, in these columns. */
export interface SummaryRequest {
  columns: string[];
  ranges: [number, number][];
}

export interface SummaryPlan {
  /** The selected cells, as the footer counts them. */
  count: number;
  /** The values of the selected cells of rows the page holds itself. */
  held: (string | null)[];
  /** What to ask the backend for, one request per set of columns. */
  requests: SummaryRequest[];
}

/** The first index of the ascending `list` whose value is at least `value`. */
function lowerBound(list: readonly number[], value: number): number {
  let low = 0;
  let high = list.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (list[middle] < value) low = middle + 1;
    else high = middle;
  }
  return low;
}

/**
 * Splits the selection on `page`, whose shown columns have the origins `shown`, into stored rows
 * for the backend and values of rows the page holds. A cell in two selected ranges counts twice,
 * as it does when the page sums the values itself.
 */
export function planSummary(
  page: PageModel,
  selection: Selection,
  shown: readonly string[],
): SummaryPlan {
  const rows = page.length;
  const runs: { stored: { start: number } | null; first: number; size: number }[] = [];
  page.forEachRun((run, first) =>
    runs.push(
      run.kind === 'base'
        ? { stored: { start: run.start }, first, size: run.count }
        : { stored: null, first, size: run.rows.length },
    ),
  );
  const edited = page.editedBases();
  const requests = new Map<string, SummaryRequest>();
  const held: (string | null)[] = [];
  let count = 0;

  for (const range of selectedRanges(selection, rows, shown.length)) {
    const top = Math.max(0, range.y);
    const bottom = Math.min(range.y + range.height, rows);
    const left = Math.max(0, range.x);
    const right = Math.min(range.x + range.width, shown.length);
    if (bottom <= top || right <= left) continue;
    count += (bottom - top) * (right - left);
    const columns = shown.slice(left, right);
    const key = JSON.stringify(columns);
    const ask = (first: number, length: number) => {
      let request = requests.get(key);
      if (!request) requests.set(key, (request = { columns, ranges: [] }));
      request.ranges.push([first, length]);
    };
    const readHeld = (row: number) => {
      for (const column of columns) held.push(page.cell(row, column));
    };

    for (const run of runs) {
      const from = Math.max(top, run.first);
      const to = Math.min(bottom, run.first + run.size);
      if (to <= from) continue;
      if (!run.stored) {
        for (let row = from; row < to; row++) readHeld(row);
        continue;
      }
      // Stored rows between the edited ones go to the backend; an edited one is read here.
      const shift = run.stored.start - run.first;
      const end = to + shift;
      let base = from + shift;
      for (let i = lowerBound(edited, base); base < end; i++) {
        const next = i < edited.length ? Math.min(edited[i], end) : end;
        if (next > base) ask(base, next - base);
        if (next < end) readHeld(next - shift);
        base = next + 1;
      }
    }
  }
  return { count, held, requests: [...requests.values()] };
}
