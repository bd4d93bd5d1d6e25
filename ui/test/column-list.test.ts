import { describe, expect, it } from 'vitest';
import {
  DEFAULT_COLUMN_WIDTH,
  buildColumnList,
  filtersArgument,
  moveColumn,
  orderArgument,
  resizeColumn,
  setColumnWidths,
  toggleHeaderSort,
  visibleColumns,
  type ColumnEntry,
  type ColumnFilter,
} from '../src/lib/column-list';

function entry(origin: string, changes: Partial<ColumnEntry> = {}): ColumnEntry {
  return { origin, name: origin, index: 0, enable: true, width: 100, filters: [], ...changes };
}

// A list with correct indexes, as every function returns it.
function list(...entries: ColumnEntry[]): ColumnEntry[] {
  return entries.map((e, index) => ({ ...e, index }));
}

const origins = (columns: readonly ColumnEntry[]) => columns.map((column) => column.origin);

describe('buildColumnList', () => {
  it('builds a fresh list without the bookkeeping columns', () => {
    const names = ['id', 'ordinal', 'col_1', 'col_2', 'deleted_at', 'col_3'];
    expect(buildColumnList([], names)).toEqual([
      { origin: 'col_1', name: 'A', index: 0, enable: true, width: 150, filters: [] },
      { origin: 'col_2', name: 'B', index: 1, enable: true, width: 150, filters: [] },
      { origin: 'col_3', name: 'C', index: 2, enable: true, width: 150, filters: [] },
    ]);
    expect(DEFAULT_COLUMN_WIDTH).toBe(150);
  });

  it('keeps the order, widths, sorts and filters the user set, and shows hidden columns again', () => {
    const filter: ColumnFilter = { operator: '=', value: 'x' };
    const previous = list(
      entry('col_2', { name: 'B', width: 80, sorting: { sortOrder: 'desc', sortType: 'real' } }),
      entry('col_1', { name: 'A', width: 90, enable: false, filters: [filter] }),
    );
    expect(buildColumnList(previous, ['id', 'col_1', 'col_2'])).toEqual([
      {
        origin: 'col_2',
        name: 'B',
        index: 0,
        enable: true,
        width: 80,
        sorting: { sortOrder: 'desc', sortType: 'real' },
        filters: [],
      },
      { origin: 'col_1', name: 'A', index: 1, enable: true, width: 90, filters: [filter] },
    ]);
  });

  it.each([
    [false, ['A', 'B'], [true, true]],
    // A renamed table's list keeps what the user named and hid.
    [true, ['名前', '金額'], [true, false]],
  ])('keeping names %s: names %j, shown %j', (keepNames, names, shown) => {
    const previous = list(
      entry('col_1', { name: '名前' }),
      entry('col_2', { name: '金額', enable: false }),
    );
    const result = buildColumnList(previous, ['id', 'col_1', 'col_2'], keepNames);
    expect(result.map((column) => column.name)).toEqual(names);
    expect(result.map((column) => column.enable)).toEqual(shown);
  });

  it('renames columns by their place among the received names', () => {
    const previous = list(entry('col_1', { name: 'A' }), entry('col_3', { name: 'C' }));
    const result = buildColumnList(previous, ['col_3', 'col_1']);
    expect(result.map((column) => [column.origin, column.name])).toEqual([
      ['col_1', 'B'],
      ['col_3', 'A'],
    ]);
  });

  it('appends new columns as wide as the column shown at their place before', () => {
    const previous = list(
      entry('col_1', { width: 60 }),
      entry('col_9', { width: 999, enable: false }),
      entry('col_2', { width: 70 }),
    );
    const result = buildColumnList(previous, ['col_1', 'col_2', 'col_3', 'col_4']);
    // col_3 and col_4 are third and fourth: only two columns were shown, so the default width.
    expect(result.map((column) => [column.origin, column.width, column.index])).toEqual([
      ['col_1', 60, 0],
      ['col_9', 999, 1],
      ['col_2', 70, 2],
      ['col_3', DEFAULT_COLUMN_WIDTH, 3],
      ['col_4', DEFAULT_COLUMN_WIDTH, 4],
    ]);
    // New columns first and second take the widths of the first and second shown ones; the
    // hidden col_9 in between does not count.
    const replaced = buildColumnList(previous, ['col_5', 'col_6']);
    expect(replaced.slice(3).map((column) => [column.origin, column.name, column.width])).toEqual([
      ['col_5', 'A', 60],
      ['col_6', 'B', 70],
    ]);
  });

  it('keeps entries whose column is gone where they are, unchanged', () => {
    const gone = entry('col_7', { name: 'G', enable: false, width: 55 });
    const previous = list(entry('col_1'), gone, entry('col_2'));
    const result = buildColumnList(previous, ['col_2', 'col_1']);
    expect(result[1]).toEqual({ ...gone, index: 1 });
    expect(origins(result)).toEqual(['col_1', 'col_7', 'col_2']);
  });

  it('takes a repeated name once', () => {
    const result = buildColumnList([], ['col_1', 'col_1', 'col_2']);
    expect(result.map((column) => [column.origin, column.name])).toEqual([
      ['col_1', 'A'],
      ['col_2', 'B'],
    ]);
  });

  it('leaves the previous list untouched', () => {
    const previous = list(
      entry('col_1', {
        enable: false,
        sorting: { sortOrder: 'asc', sortType: 'string' },
        filters: [{ operator: 'LIKE', value: 'a' }],
      }),
    );
    const snapshot = structuredClone(previous);
    const result = buildColumnList(previous, ['col_1']);
    result[0].filters[0].value = 'changed';
    result[0].sorting!.sortOrder = 'desc';
    expect(previous).toEqual(snapshot);
  });
});

describe('visibleColumns', () => {
  it('keeps the shown entries in list order', () => {
    const columns = list(entry('a'), entry('b', { enable: false }), entry('c'));
    expect(origins(visibleColumns(columns))).toEqual(['a', 'c']);
  });
});

describe('moveColumn', () => {
  // Visible: a, c, d, f; hidden b and e.
  const columns = list(
    entry('a'),
    entry('b', { enable: false }),
    entry('c'),
    entry('d'),
    entry('e', { enable: false }),
    entry('f'),
  );

  it.each([
    [0, 3, ['c', 'b', 'd', 'f', 'e', 'a']],
    [3, 0, ['f', 'b', 'a', 'c', 'e', 'd']],
    [1, 2, ['a', 'b', 'd', 'c', 'e', 'f']],
    [2, 1, ['a', 'b', 'd', 'c', 'e', 'f']],
    [1, 1, ['a', 'b', 'c', 'd', 'e', 'f']],
  ])('visible %i → %i gives %j', (from, to, order) => {
    const result = moveColumn(columns, from, to);
    expect(origins(result)).toEqual(order);
    expect(result.map((column) => column.index)).toEqual([0, 1, 2, 3, 4, 5]);
    expect(origins(visibleColumns(result))[to]).toBe(origins(visibleColumns(columns))[from]);
  });

  it.each([
    [-1, 0],
    [4, 0],
    [0, 4],
    [0.5, 1],
  ])('changes nothing for positions %s → %s', (from, to) => {
    expect(moveColumn(columns, from, to)).toEqual(columns);
  });

  it('leaves the given list untouched', () => {
    const snapshot = structuredClone(columns);
    moveColumn(columns, 0, 3);
    expect(columns).toEqual(snapshot);
  });
});

describe('column widths', () => {
  const columns = list(entry('a'), entry('b', { enable: false }), entry('c'));

  it('resizes the column at a visible position', () => {
    const result = resizeColumn(columns, 1, 240);
    expect(result.map((column) => column.width)).toEqual([100, 100, 240]);
    expect(columns[2].width).toBe(100);
  });

  it('ignores a position with no visible column', () => {
    expect(resizeColumn(columns, 2, 240)).toEqual(columns);
  });

  it('sets widths by origin, hidden columns included', () => {
    const result = setColumnWidths(
      columns,
      new Map([
        ['b', 30],
        ['c', 40],
        ['z', 50],
      ]),
    );
    expect(result.map((column) => column.width)).toEqual([100, 30, 40]);
  });
});

describe('toggleHeaderSort', () => {
  const columns = list(
    entry('a', { sorting: { sortOrder: 'asc', sortType: 'real' } }),
    entry('b', { enable: false, sorting: { sortOrder: 'desc', sortType: 'date' } }),
    entry('c'),
  );

  it('sorts one column by text and drops every other sort', () => {
    const result = toggleHeaderSort(columns, 1, 'desc');
    expect(result.map((column) => column.sorting)).toEqual([
      undefined,
      undefined,
      { sortOrder: 'desc', sortType: 'string' },
    ]);
  });

  it('turns a sort off when its direction is chosen again', () => {
    const result = toggleHeaderSort(columns, 0, 'asc');
    expect(result.every((column) => column.sorting === undefined)).toBe(true);
  });

  it('switches the direction of a sorted column to a text sort', () => {
    expect(toggleHeaderSort(columns, 0, 'desc')[0].sorting).toEqual({
      sortOrder: 'desc',
      sortType: 'string',
    });
  });
});

describe('orderArgument', () => {
  it.each([
    ['string', { col_1: 'desc' }],
    ['real', { col_1_real: 'desc' }],
    ['date', { col_1_date: 'desc' }],
  ] as const)('sorts by %s', (sortType, order) => {
    const columns = list(entry('col_1', { sorting: { sortOrder: 'desc', sortType } }));
    expect(orderArgument(columns)).toEqual(order);
  });

  it('sends no sort of a hidden column', () => {
    const hidden = { sortOrder: 'asc', sortType: 'string' } as const;
    expect(orderArgument(list(entry('col_1', { enable: false, sorting: hidden })))).toEqual({});
    expect(orderArgument(list(entry('col_1'), entry('col_2')))).toEqual({});
  });

  it('sends one sort at most', () => {
    const columns = list(
      entry('col_1', { enable: false, sorting: { sortOrder: 'desc', sortType: 'string' } }),
      entry('col_2', { sorting: { sortOrder: 'asc', sortType: 'real' } }),
      entry('col_3', { sorting: { sortOrder: 'desc', sortType: 'date' } }),
    );
    expect(orderArgument(columns)).toEqual({ col_2_real: 'asc' });
  });
});

describe('filtersArgument', () => {
  it.each<[ColumnFilter, { column: string; operator: string; value: string }]>([
    [
      { operator: '=', value: "O'Brien" },
      { column: 'col_1', operator: '=', value: "'O''Brien'" },
    ],
    [
      { operator: '<>', value: '' },
      { column: 'col_1', operator: '<>', value: "''" },
    ],
    [
      { operator: 'LIKE', value: 'ab' },
      { column: 'col_1', operator: 'LIKE', value: "'%ab%'" },
    ],
    [
      { operator: 'LIKE', value: '山' },
      { column: 'col_1', operator: 'LIKE', value: "'%山%'" },
    ],
    [
      { operator: '<', value: '100', compareType: 'string' },
      { column: 'col_1', operator: '<', value: "'100'" },
    ],
    [
      { operator: 'LIKE', value: "it's" },
      { column: 'col_1', operator: 'LIKE', value: "'%it''s%'" },
    ],
    [
      { operator: '>', value: '10' },
      { column: 'col_1_real', operator: '>', value: '10' },
    ],
    [
      { operator: '<', value: '2.5', compareType: 'real' },
      { column: 'col_1_real', operator: '<', value: '2.5' },
    ],
    [
      { operator: '>', value: 'm', compareType: 'string' },
      { column: 'col_1', operator: '>', value: "'m'" },
    ],
    [
      { operator: '>', value: '2024-01-31', compareType: 'date' },
      { column: 'col_1_date', operator: '>', value: '1706659200' },
    ],
    [
      { operator: '<', value: '1969-12-31 23:59:59', compareType: 'date' },
      { column: 'col_1_date', operator: '<', value: '-1' },
    ],
    // Not a date: sent as typed, for the backend to refuse instead of matching nothing.
    [
      { operator: '<', value: '2024-02-30', compareType: 'date' },
      { column: 'col_1_date', operator: '<', value: '2024-02-30' },
    ],
  ])('%j → %j', (filter, argument) => {
    expect(filtersArgument(list(entry('col_1', { filters: [filter] })))).toEqual([argument]);
  });

  it('sends every condition of every column, hidden ones too, in order', () => {
    const columns = list(
      entry('col_2', {
        filters: [
          { operator: '>', value: '1' },
          { operator: '<', value: '9' },
        ],
      }),
      entry('col_1', { enable: false, filters: [{ operator: '=', value: 'x' }] }),
      entry('col_3'),
    );
    expect(filtersArgument(columns)).toEqual([
      { column: 'col_2_real', operator: '>', value: '1' },
      { column: 'col_2_real', operator: '<', value: '9' },
      { column: 'col_1', operator: '=', value: "'x'" },
    ]);
  });
});
