/**
 * Row heights that follow the rows' wrapped text, measured a slice at a time: measuring a large
 * page up front would stall the window for seconds. Rows not measured yet have the base height.
 */
export class RowHeights {
  private heights: Float32Array;
  private measured: Uint8Array;
  private next = 0;

  constructor(
    private count: number,
    private readonly base: number,
    private readonly measure: (row: number) => number,
  ) {
    this.heights = new Float32Array(count).fill(base);
    this.measured = new Uint8Array(count);
  }

  get(row: number): number {
    return row < this.count ? this.heights[row] : this.base;
  }

  /** Measures the rows [from, to) not measured yet; true when a height changed. */
  measureRange(from: number, to: number): boolean {
    let changed = false;
    const end = Math.min(to, this.count);
    for (let row = Math.max(0, from); row < end; row++) {
      if (this.measured[row]) continue;
      this.measured[row] = 1;
      const height = this.measure(row);
      if (height !== this.heights[row]) {
        this.heights[row] = height;
        changed = true;
      }
    }
    return changed;
  }

  /** Measures the next `budget` rows in order; returns whether any changed and whether any are left. */
  measureSome(budget: number): { changed: boolean; done: boolean } {
    while (this.next < this.count && this.measured[this.next]) this.next++;
    const start = this.next;
    const changed = this.measureRange(start, start + budget);
    this.next = Math.min(this.count, start + budget);
    return { changed, done: this.next >= this.count };
  }
}
