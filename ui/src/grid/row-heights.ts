/**
 * Row heights that follow the rows' wrapped text, measured a slice at a time: measuring a large
 * page up front would stall the window for seconds. Heights belong to the row objects, not to
 * positions, so an edit remeasures only the row it replaced and rows inserted or deleted above
 * do not shift the others' heights. Rows not measured yet have the base height.
 */
export class RowHeights<Row extends object> {
  private readonly heights = new WeakMap<Row, number>();
  private next = 0;

  constructor(
    private readonly rows: () => readonly Row[],
    private readonly base: number,
    private readonly measure: (row: Row) => number,
  ) {}

  get(index: number): number {
    const row = this.rows()[index];
    return (row && this.heights.get(row)) ?? this.base;
  }

  /** Measures the rows [from, to) not measured yet; true when one is not of the base height. */
  measureRange(from: number, to: number): boolean {
    const rows = this.rows();
    let changed = false;
    const end = Math.min(to, rows.length);
    for (let index = Math.max(0, from); index < end; index++) {
      const row = rows[index];
      if (this.heights.has(row)) continue;
      const height = this.measure(row);
      this.heights.set(row, height);
      if (height !== this.base) changed = true;
    }
    return changed;
  }

  /** Measures the next `budget` rows in order; whether any grew, and whether all are measured. */
  measureSome(budget: number): { changed: boolean; done: boolean } {
    const count = this.rows().length;
    const start = Math.min(this.next, count);
    const changed = this.measureRange(start, start + budget);
    this.next = Math.min(count, start + budget);
    return { changed, done: this.next >= count };
  }
}
