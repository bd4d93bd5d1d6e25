import { describe, expect, it } from 'vitest';
import {
  cellSelection,
  clampSelection,
  copiedCells,
  selectionBounds,
  firstRowSpan,
  selectedCells,
  selectedValues,
  selectionContains,
  type CellRange,
  type IndexSet,
  type Selection,
} from '../src/lib/grid-selection';

/** Whole rows or columns, in ascending order like the grid's own sets. */
const indexes = (...items: number[]): IndexSet => ({
  [Symbol.iterator]: () => items[Symbol.iterator](),
  first: () => items[0],
  hasIndex: (index) => items.includes(index),
});

const cells = (range: CellRange, ...earlier: CellRange[]): Selection => ({
  current: { cell: [range.x, range.y], range, rangeStack: earlier },
  columns: indexes(),
  rows: indexes(),
});

// A 4 × 3 grid whose cells read "r<row>c<column>"; row 3 column 2 is missing.
const grid = (row: number, column: number) =>
  row === 3 && column === 2 ? null : `r${row}c${column}`;

describe('selected values', () => {
  it.each([
    ['one cell', cells({ x: 1, y: 2, width: 1, height: 1 }), ['r2c1']],
    [
      'a rectangle, row by row',
      cells({ x: 0, y: 0, width: 2, height: 2 }),
      ['r0c0', 'r0c1', 'r1c0', 'r1c1'],
    ],
    [
      'ranges in the order made, overlaps counted twice',
      cells({ x: 0, y: 0, width: 1, height: 2 }, { x: 0, y: 1, width: 2, height: 1 }),
      ['r1c0', 'r1c1', 'r0c0', 'r1c0'],
    ],
    ['a missing value as empty', cells({ x: 2, y: 3, width: 1, height: 1 }), ['']],
    ['cells past the grid skipped', cells({ x: 2, y: 3, width: 5, height: 5 }), ['']],
    ['a whole column', { columns: indexes(1), rows: indexes() }, ['r0c1', 'r1c1', 'r2c1', 'r3c1']],
    ['a whole row', { columns: indexes(), rows: indexes(2) }, ['r2c0', 'r2c1', 'r2c2']],
    ['nothing', { columns: indexes(), rows: indexes() }, []],
  ])('%s', (_, selection, expected) => {
    expect(selectedValues(selection as Selection, 4, 3, grid)).toEqual(expected);
  });
});

describe('rows of the first selected range', () => {
  it.each([
    ['a single cell', cells({ x: 0, y: 4, width: 1, height: 1 }), { top: 4, bottom: 4 }],
    [
      'the first rectangle made, not the last',
      cells({ x: 0, y: 7, width: 1, height: 1 }, { x: 1, y: 2, width: 1, height: 3 }),
      { top: 2, bottom: 4 },
    ],
    [
      'the first run of row headers',
      { columns: indexes(), rows: indexes(3, 4, 5, 9) },
      { top: 3, bottom: 5 },
    ],
    ['no selection', { columns: indexes(), rows: indexes() }, null],
  ])('%s', (_, selection, expected) => {
    expect(firstRowSpan(selection as Selection)).toEqual(expected);
  });
});

describe('whether a cell is selected', () => {
  const selection = cells({ x: 2, y: 2, width: 2, height: 2 }, { x: 0, y: 0, width: 1, height: 1 });
  it.each([
    [[0, 0], true],
    [[3, 3], true],
    [[4, 3], false],
    [[1, 1], false],
  ] as const)('%j → %s', (cell, expected) => {
    expect(selectionContains(selection, cell)).toBe(expected);
  });

  it('counts cells of selected rows and columns', () => {
    expect(selectionContains({ columns: indexes(5), rows: indexes() }, [5, 40])).toBe(true);
    expect(selectionContains({ columns: indexes(), rows: indexes(7) }, [0, 7])).toBe(true);
  });
});

describe('cells of a selection', () => {
  it('lists each selected cell once, whole rows and columns included, inside the grid', () => {
    const selection: Selection = {
      current: {
        cell: [0, 0],
        range: { x: 0, y: 0, width: 2, height: 2 },
        rangeStack: [{ x: 1, y: 1, width: 5, height: 1 }],
      },
      columns: indexes(),
      rows: indexes(3),
    };
    expect(selectedCells(selection, 4, 3)).toEqual([
      [1, 1],
      [2, 1],
      [0, 0],
      [1, 0],
      [0, 1],
      [0, 3],
      [1, 3],
      [2, 3],
    ]);
  });

  it('clamps a selection to the rows left, keeping at least one', () => {
    const selection = cells(
      { x: 0, y: 5, width: 2, height: 4 },
      { x: 1, y: 1, width: 1, height: 9 },
    );
    const clamped = clampSelection(selection, 3);
    expect(clamped.current).toEqual({
      cell: [0, 2],
      range: { x: 0, y: 2, width: 2, height: 1 },
      rangeStack: [{ x: 1, y: 1, width: 1, height: 2 }],
    });
  });

  it('selects one cell', () => {
    const empty = indexes();
    expect(cellSelection([2, 7], empty)).toEqual({
      columns: empty,
      rows: empty,
      current: { cell: [2, 7], range: { x: 2, y: 7, width: 1, height: 1 }, rangeStack: [] },
    });
  });
});

describe('what a copy takes and where the selection lies', () => {
  const whole = (kind: 'rows' | 'columns', ...items: number[]): Selection => ({
    columns: kind === 'columns' ? indexes(...items) : indexes(),
    rows: kind === 'rows' ? indexes(...items) : indexes(),
  });

  it.each<[string, Selection, [number, number][][], ReturnType<typeof selectionBounds>]>([
    [
      'the current rectangle, cut at the last row',
      cells({ x: 1, y: 2, width: 2, height: 5 }),
      [
        [
          [2, 1],
          [2, 2],
        ],
        [
          [3, 1],
          [3, 2],
        ],
      ],
      { top: 2, bottom: 3, left: 1, right: 2 },
    ],
    [
      'whole rows',
      whole('rows', 0, 2),
      [
        [
          [0, 0],
          [0, 1],
          [0, 2],
        ],
        [
          [2, 0],
          [2, 1],
          [2, 2],
        ],
      ],
      { top: 0, bottom: 2, left: 0, right: 2 },
    ],
    [
      'whole columns, side by side',
      whole('columns', 0, 2),
      [
        [
          [0, 0],
          [0, 2],
        ],
        [
          [1, 0],
          [1, 2],
        ],
        [
          [2, 0],
          [2, 2],
        ],
        [
          [3, 0],
          [3, 2],
        ],
      ],
      { top: 0, bottom: 3, left: 0, right: 2 },
    ],
    ['nothing', whole('rows'), [], null],
  ])('%s', (_, selection, copied, bounds) => {
    expect(copiedCells(selection, 4, 3)).toEqual(copied);
    expect(selectionBounds(selection, 4, 3)).toEqual(bounds);
  });
});
