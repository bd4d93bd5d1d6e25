import { describe, expect, it } from 'vitest';
import type { CellRange, IndexSet, Selection } from '../src/lib/grid-selection';
import { selectedValues } from '../src/lib/grid-selection';
import { PageModel, type PageData } from '../src/lib/page-model';
import { planSummary, type SummaryPlan } from '../src/lib/summary-plan';

const COLUMNS = ['col_1', 'col_2', 'col_3'];
/** Shown in another order than loaded. */
const SHOWN = ['col_3', 'col_1', 'col_2'];
const STORED = 20;
const BLOCK = 4;

/** Stored row `base` holds "b<base>:<column>". */
const storedCell = (base: number, column: string) => `b${base}:${column}`;

function rowsFrom(from: number, to: number): PageData {
  const bases = Array.from({ length: to - from }, (_, i) => from + i);
  return {
    data: bases.map((base) => COLUMNS.map((column) => storedCell(base, column))),
    ids: bases.map((base) => base + 1),
    ordinals: bases.map((base) => base + 1),
    storedOrdinals: bases.map((base) => base + 1),
  };
}

/**
 * A page of 20 stored rows edited here: base row 3 written, two rows inserted above grid row 6,
 * base rows 8 and 9 deleted, one row appended by a paste past the end. With `fetchAll` false the
 * block of base rows 12…15 is never fetched.
 */
function editedPage(fetchAll: boolean): PageModel {
  const page = new PageModel('T', COLUMNS, STORED, {}, BLOCK);
  for (let block = 0; block * BLOCK < STORED; block++) {
    if (fetchAll || block !== 3)
      page.putRows(block * BLOCK, rowsFrom(block * BLOCK, (block + 1) * BLOCK));
  }
  page.writeCells([{ row: 3, column: 'col_1', value: 'edited' }], SHOWN);
  page.insertRows(6, 7, 'above');
  page.deleteRows(10, 11, 0);
  page.writeCells([{ row: 20, column: 'col_2', value: '5' }], SHOWN);
  return page;
}

const indexes = (...items: number[]): IndexSet => ({
  [Symbol.iterator]: () => items[Symbol.iterator](),
  first: () => items[0],
  hasIndex: (index) => items.includes(index),
});

const rectangles = (range: CellRange, ...earlier: CellRange[]): Selection => ({
  current: { cell: [range.x, range.y], range, rangeStack: earlier },
  columns: indexes(),
  rows: indexes(),
});

/** The values the plan stands for: the stored cells of its ranges and the cells it holds. */
function valuesOf(plan: SummaryPlan): (string | null)[] {
  const values: (string | null)[] = [...plan.held];
  for (const { columns, ranges } of plan.requests) {
    for (const [first, count] of ranges) {
      for (let base = first; base < first + count; base++) {
        for (const column of columns) values.push(storedCell(base, column));
      }
    }
  }
  return values;
}

/** As the footer reads them: a missing value is empty. */
const sorted = (values: readonly (string | null)[]) => values.map((value) => value ?? '').sort();

describe('planSummary', () => {
  const selections: [string, Selection][] = [
    ['a whole column', { columns: indexes(1), rows: indexes() }],
    ['two whole columns', { columns: indexes(0, 2), rows: indexes() }],
    [
      'a rectangle across the inserted and deleted rows',
      rectangles({ x: 1, y: 2, width: 2, height: 14 }),
    ],
    [
      'overlapping rectangles',
      rectangles({ x: 0, y: 5, width: 2, height: 10 }, { x: 1, y: 0, width: 1, height: 8 }),
    ],
    ['whole rows', { columns: indexes(), rows: indexes(3, 6, 12, 20) }],
    ['a rectangle past the last row', rectangles({ x: 0, y: 18, width: 3, height: 10 })],
  ];

  it.each(selections)(
    '%s stands for the cells the page would show when it held them all',
    (_, selection) => {
      const lazy = editedPage(false);
      const full = editedPage(true);
      const plan = planSummary(lazy, selection, SHOWN);
      const shown = selectedValues(selection, full.length, SHOWN.length, (row, column) =>
        full.cell(row, SHOWN[column]),
      );
      expect(plan.count).toBe(shown.length);
      expect(sorted(valuesOf(plan))).toEqual(sorted(shown));
    },
  );

  it('asks for the stored rows around the ones edited, inserted and deleted here', () => {
    const plan = planSummary(editedPage(false), { columns: indexes(1), rows: indexes() }, SHOWN);
    // Grid rows: base 0…7 with two inserted rows before base 6, base 8 and 9 deleted, base 10…19,
    // one appended row; base 3 edited.
    expect(plan.requests).toEqual([
      {
        columns: ['col_1'],
        ranges: [
          [0, 3],
          [4, 2],
          [6, 2],
          [10, 10],
        ],
      },
    ]);
    expect(plan.held).toEqual(['edited', null, null, '']);
    expect(plan.count).toBe(21);
  });

  it('asks once per set of columns, and not at all for rows the page holds itself', () => {
    const plan = planSummary(
      editedPage(false),
      rectangles(
        { x: 0, y: 0, width: 2, height: 2 },
        { x: 1, y: 6, width: 1, height: 2 },
        { x: 0, y: 16, width: 2, height: 1 },
      ),
      SHOWN,
    );
    expect(plan.requests).toEqual([
      {
        columns: ['col_3', 'col_1'],
        // The earlier rectangles first, as the grid keeps them.
        ranges: [
          [16, 1],
          [0, 2],
        ],
      },
    ]);
    expect(plan.held).toEqual([null, null]);
    // Undone, the deletion brings base rows 8 and 9 back into the one run of stored rows.
    const page = editedPage(false);
    page.undo();
    page.undo();
    const whole = planSummary(page, { columns: indexes(2), rows: indexes() }, SHOWN);
    expect(whole.requests).toEqual([
      {
        columns: ['col_2'],
        ranges: [
          [0, 3],
          [4, 2],
          [6, 14],
        ],
      },
    ]);
  });
});
