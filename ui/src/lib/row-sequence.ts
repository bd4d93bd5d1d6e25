/**
 * The order of a page's rows as the grid shows them: runs of stored rows, known by their index in
 * the page as loaded (the "base" index, whose data may not have been fetched yet), and runs of rows
 * that exist only in the grid (rows inserted or appended and not yet applied). Deleting a row takes
 * it out of its run; inserting splits a run. Every position is a grid row index.
 *
 * A page of a million rows is one run until it is edited, and stays a handful of runs after
 * edits, so finding a row is a binary search over the runs, not a walk over the rows.
 */
export type Run<Row> =
  | { readonly kind: 'base'; readonly start: number; readonly count: number }
  | { readonly kind: 'rows'; readonly rows: readonly Row[] };

/** Where a grid row lives: a stored row by its base index, or a row of the grid's own. */
export type RowPlace<Row> = { kind: 'base'; base: number } | { kind: 'rows'; row: Row };

export class RowSequence<Row> {
  private runs: Run<Row>[];
  /** The grid index of each run's first row. */
  private starts: number[] = [];
  private total = 0;

  constructor(baseCount: number) {
    this.runs = baseCount > 0 ? [{ kind: 'base', start: 0, count: baseCount }] : [];
    this.reindex();
  }

  get length(): number {
    return this.total;
  }

  /** The runs in order with the grid index of their first row. */
  forEachRun(visit: (run: Run<Row>, first: number) => void): void {
    this.runs.forEach((run, i) => visit(run, this.starts[i]));
  }

  place(index: number): RowPlace<Row> | undefined {
    if (index < 0 || index >= this.total) return undefined;
    const i = this.runAt(index);
    const run = this.runs[i];
    const offset = index - this.starts[i];
    return run.kind === 'base'
      ? { kind: 'base', base: run.start + offset }
      : { kind: 'rows', row: run.rows[offset] };
  }

  /** The base index shown at `index`, or null for a row of the grid's own or past the end. */
  baseAt(index: number): number | null {
    const place = this.place(index);
    return place?.kind === 'base' ? place.base : null;
  }

  /**
   * The base indexes [from, to) of the stored rows shown in the grid rows [first, last]: those
   * rows' data is what must be fetched to show them. Empty (from = to) when there are none.
   */
  baseSpan(first: number, last: number): { from: number; to: number } {
    let from = Infinity;
    let to = -Infinity;
    const top = Math.max(0, first);
    const bottom = Math.min(last, this.total - 1);
    if (bottom < top) return { from: 0, to: 0 };
    for (let i = this.runAt(top); i < this.runs.length && this.starts[i] <= bottom; i++) {
      const run = this.runs[i];
      if (run.kind !== 'base') continue;
      const begin = Math.max(top, this.starts[i]) - this.starts[i];
      const end = Math.min(bottom + 1, this.starts[i] + run.count) - this.starts[i];
      from = Math.min(from, run.start + begin);
      to = Math.max(to, run.start + end);
    }
    return from < to ? { from, to } : { from: 0, to: 0 };
  }

  /** Puts `row` in place of the grid's own row at `index`. */
  replaceOwn(index: number, row: Row): void {
    const i = this.runAt(index);
    const run = this.runs[i];
    if (run.kind !== 'rows') throw new Error(`row ${index} is a stored row`);
    const rows = [...run.rows];
    rows[index - this.starts[i]] = row;
    this.runs[i] = { kind: 'rows', rows };
  }

  /** Inserts rows of the grid's own before grid row `index` (the length appends them). */
  insert(index: number, rows: readonly Row[]): void {
    if (rows.length === 0) return;
    this.insertRuns(index, [{ kind: 'rows', rows }]);
  }

  /** Takes the grid rows [index, index + count) out; returns them as runs for `restore`. */
  remove(index: number, count: number): Run<Row>[] {
    const end = Math.min(this.total, index + count);
    if (end <= index) return [];
    this.splitAt(end);
    const first = this.splitAt(index);
    let last = first;
    while (last < this.runs.length && this.starts[last] < end) last++;
    const removed = this.runs.splice(first, last - first);
    this.normalize();
    return removed;
  }

  /** Puts runs taken out by `remove` back at `index`. */
  restore(index: number, runs: readonly Run<Row>[]): void {
    this.insertRuns(index, runs);
  }

  private insertRuns(index: number, runs: readonly Run<Row>[]): void {
    const at = this.splitAt(Math.max(0, Math.min(index, this.total)));
    this.runs.splice(at, 0, ...runs);
    this.normalize();
  }

  /** Splits the run holding grid row `index` so that a run starts there; returns that run's slot. */
  private splitAt(index: number): number {
    if (index >= this.total) return this.runs.length;
    const i = this.runAt(index);
    const offset = index - this.starts[i];
    if (offset === 0) return i;
    const run = this.runs[i];
    const [head, tail]: Run<Row>[] =
      run.kind === 'base'
        ? [
            { kind: 'base', start: run.start, count: offset },
            { kind: 'base', start: run.start + offset, count: run.count - offset },
          ]
        : [
            { kind: 'rows', rows: run.rows.slice(0, offset) },
            { kind: 'rows', rows: run.rows.slice(offset) },
          ];
    this.runs.splice(i, 1, head, tail);
    this.reindex();
    return i + 1;
  }

  /** Joins neighbouring runs that continue each other and drops empty ones, then reindexes. */
  private normalize(): void {
    const joined: Run<Row>[] = [];
    for (const run of this.runs) {
      if (sizeOf(run) === 0) continue;
      const previous = joined[joined.length - 1];
      if (previous?.kind === 'base' && run.kind === 'base') {
        if (previous.start + previous.count === run.start) {
          joined[joined.length - 1] = {
            kind: 'base',
            start: previous.start,
            count: previous.count + run.count,
          };
          continue;
        }
      } else if (previous?.kind === 'rows' && run.kind === 'rows') {
        joined[joined.length - 1] = { kind: 'rows', rows: previous.rows.concat(run.rows) };
        continue;
      }
      joined.push(run);
    }
    this.runs = joined;
    this.reindex();
  }

  private reindex(): void {
    this.starts = new Array<number>(this.runs.length);
    let at = 0;
    this.runs.forEach((run, i) => {
      this.starts[i] = at;
      at += sizeOf(run);
    });
    this.total = at;
  }

  /** The slot of the run holding grid row `index` (0 ≤ index < length). */
  private runAt(index: number): number {
    let low = 0;
    let high = this.runs.length - 1;
    while (low < high) {
      const middle = (low + high + 1) >> 1;
      if (this.starts[middle] <= index) low = middle;
      else high = middle - 1;
    }
    return low;
  }
}

function sizeOf<Row>(run: Run<Row>): number {
  return run.kind === 'base' ? run.count : run.rows.length;
}
