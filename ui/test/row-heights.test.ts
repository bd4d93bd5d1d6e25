import { describe, expect, it } from 'vitest';
import { RowHeights } from '../src/grid/row-heights';
import { PageModel } from '../src/lib/page-model';

/** Ten stored rows in blocks of 4; row k holds k line breaks' worth of lines when k is 2 or 6. */
function page(): PageModel {
  const model = new PageModel('T', ['c'], 10, {}, 4);
  const bases = Array.from({ length: 10 }, (_, k) => k);
  model.putRows(0, {
    data: bases.map((k) => [k === 2 ? 'a\nb' : k === 6 ? 'a\nb\nc' : `r${k}`]),
    ids: bases.map((k) => k + 1),
    ordinals: bases.map((k) => k + 1),
    storedOrdinals: bases.map((k) => k + 1),
  });
  return model;
}
const lines = (text: string | null) => 30 * (text ?? '').split('\n').length;

describe('row heights', () => {
  it('estimates rows not measured and reports what measuring changed', () => {
    const model = page();
    const heights = new RowHeights(model, 30, (row) => lines(row.cells[0]));
    expect(heights.get(6)).toBe(30);
    expect(heights.tall).toBe(false);
    expect(heights.measureRange(0, 8)).toEqual([
      { index: 2, by: 30 },
      { index: 6, by: 60 },
    ]);
    expect(heights.tall).toBe(true);
    expect([2, 5, 6].map((i) => heights.get(i))).toEqual([60, 30, 90]);
    // Measured once: nothing changes when the same rows come into view again.
    expect(heights.measureRange(0, 10)).toEqual([]);
  });

  it("keeps a stored row's height when its block is dropped and rows are inserted above", () => {
    const model = page();
    const heights = new RowHeights(model, 30, (row) => lines(row.cells[0]));
    heights.measureRange(0, 10);
    model.insertRows(0, 1, 'above');
    model.dropBlocks([1]);
    expect(model.row(8)).toBeUndefined();
    expect([4, 8].map((i) => heights.get(i))).toEqual([60, 90]);
    expect(heights.get(0)).toBe(30);
  });

  it('measures an edited row again, and only that one', () => {
    const model = page();
    const heights = new RowHeights(model, 30, (row) => lines(row.cells[0]));
    heights.measureRange(0, 10);
    model.writeCells([{ row: 6, column: 'c', value: 'one line' }], ['c']);
    expect(heights.measureRange(0, 10)).toEqual([{ index: 6, by: -60 }]);
    expect(heights.get(6)).toBe(30);
    model.undo();
    expect(heights.get(6)).toBe(90);
  });
});

describe('the snapshot of row heights', () => {
  it('holds every row by grid row, edits and insertions included, 0 where not measured', () => {
    const model = page();
    const heights = new RowHeights(model, 30, (row) => lines(row.cells[0]));
    heights.measureRange(0, 4);
    model.insertRows(1, 1, 'above');
    model.writeCells([{ row: 3, column: 'c', value: 'x\ny\nz\nw' }], ['c']);
    heights.measureRange(0, 11);
    const table = heights.snapshot();
    expect(Array.from({ length: model.length }, (_, i) => table[i] || 30)).toEqual(
      Array.from({ length: model.length }, (_, i) => heights.get(i)),
    );
    expect([table[1], table[3], table[7]]).toEqual([30, 120, 90]);
  });
});
