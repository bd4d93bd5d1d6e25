import type { GridRow, PageModel } from '../lib/page-model';

/** A height that changed, at its grid row. */
export interface HeightChange {
  index: number;
  by: number;
}

/**
 * Row heights that follow the rows' wrapped text, measured as rows come into view: measuring a
 * page of a million rows up front would stall the window, and most of its rows are not even
 * fetched. A row not measured yet takes the base height as its estimate.
 *
 * Stored rows keep their height by base index, so it survives their block being dropped and
 * fetched again and rows inserted or deleted above; rows of the grid's own and stored rows
 * edited here keep it by row object, so an edit remeasures only the row it replaced.
 */
export class RowHeights {
  private readonly stored: Uint16Array;
  private readonly own = new WeakMap<GridRow, number>();
  private anyTall = false;

  constructor(
    private readonly page: PageModel,
    private readonly base: number,
    private readonly measure: (row: GridRow) => number,
  ) {
    this.stored = new Uint16Array(page.baseCount);
  }

  /** Whether some row is taller than the base height; until then every row has the base one. */
  get tall(): boolean {
    return this.anyTall;
  }

  get(index: number): number {
    const base = this.page.baseAt(index);
    const stored = base !== null ? this.stored[base] || this.base : this.base;
    if (base !== null && !this.page.isEdited(base)) return stored;
    // An edited row keeps the height it had until it is measured again.
    const row = this.page.row(index);
    return (row && this.own.get(row)) ?? stored;
  }

  /**
   * Every row's height by grid row, for the grid's row-height function: the grid sums heights
   * over all rows on each layout and walks them on each scroll, so on a page of a million rows
   * the function must be a plain array read. Taken again whenever rows or heights change.
   */
  snapshot(): Uint16Array {
    const table = new Uint16Array(this.page.length);
    const edited = this.page.editedBases();
    let next = 0;
    this.page.forEachRun((run, first) => {
      if (run.kind === 'base') {
        const end = run.start + run.count;
        table.set(this.stored.subarray(run.start, end), first);
        while (next < edited.length && edited[next] < run.start) next++;
        for (; next < edited.length && edited[next] < end; next++) {
          const index = first + edited[next] - run.start;
          table[index] = this.get(index);
        }
      } else {
        run.rows.forEach((row, i) => (table[first + i] = this.own.get(row) ?? this.base));
      }
    });
    return table;
  }

  /** Measures the fetched rows [from, to) not measured yet; the heights that changed. */
  measureRange(from: number, to: number): HeightChange[] {
    const changes: HeightChange[] = [];
    const end = Math.min(to, this.page.length);
    for (let index = Math.max(0, from); index < end; index++) {
      const row = this.page.row(index);
      if (!row) continue;
      const base = this.page.baseAt(index);
      const byIndex = base !== null && !this.page.isEdited(base);
      if (byIndex ? this.stored[base] !== 0 : this.own.has(row)) continue;
      const before = this.get(index);
      const height = Math.min(this.measure(row), 0xffff);
      if (byIndex) this.stored[base] = height;
      else this.own.set(row, height);
      if (height !== this.base) this.anyTall = true;
      if (height !== before) changes.push({ index, by: height - before });
    }
    return changes;
  }
}
