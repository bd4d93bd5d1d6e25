import { describe, expect, it } from 'vitest';
import {
  filtersArgument,
  orderArgument,
  type ColumnEntry,
  type ColumnFilter,
} from '../src/lib/column-list';
import {
  FILTER_OPERATORS,
  SORT_TYPES,
  applySortFilter,
  conditionProblem,
  draftFor,
  draftIsValid,
  type SortFilterDraft,
} from '../src/lib/sort-filter';

function entry(origin: string, changes: Partial<ColumnEntry> = {}): ColumnEntry {
  return { origin, name: origin, index: 0, enable: true, width: 100, filters: [], ...changes };
}

describe('the dialog offers', () => {
  it('the sort types and operators in their order', () => {
    expect(SORT_TYPES.map(({ label, value }) => [label, value])).toEqual([
      ['数値', 'real'],
      ['日付', 'date'],
      ['テキスト', 'string'],
    ]);
    expect(FILTER_OPERATORS.map(({ label, value }) => [label, value])).toEqual([
      ['等しい', '='],
      ['等しくない', '<>'],
      ['含む', 'LIKE'],
      ['より大きい', '>'],
      ['より小さい', '<'],
    ]);
  });
});

describe('draftFor', () => {
  it('opens with the column’s own sort and conditions, as copies', () => {
    const filters: ColumnFilter[] = [{ operator: 'LIKE', value: 'x' }];
    const column = entry('col_1', { sorting: { sortOrder: 'desc', sortType: 'date' }, filters });
    const draft = draftFor(column);
    expect(draft).toEqual({ order: 'desc', sortType: 'date', conditions: filters });
    draft.conditions[0].value = 'changed';
    expect(column.filters[0].value).toBe('x');
  });

  it('opens a column without sort as 並べ替えなし by text', () => {
    expect(draftFor(entry('col_1'))).toEqual({ order: 'none', sortType: 'string', conditions: [] });
  });
});

describe('applySortFilter', () => {
  const columns = [
    entry('col_1', {
      sorting: { sortOrder: 'desc', sortType: 'string' },
      filters: [{ operator: '=', value: 'a' }],
    }),
    entry('col_2', { sorting: { sortOrder: 'asc', sortType: 'real' } }),
    entry('col_3', { enable: false, filters: [{ operator: '<>', value: 'z' }] }),
  ];

  it('sorts the dialog’s column, drops every other sort and keeps other conditions', () => {
    const draft: SortFilterDraft = {
      order: 'asc',
      sortType: 'real',
      conditions: [{ operator: '>', value: '100' }],
    };
    const next = applySortFilter(columns, 'col_3', draft);
    expect(next.map((column) => column.sorting)).toEqual([
      undefined,
      undefined,
      { sortOrder: 'asc', sortType: 'real' },
    ]);
    expect(next[0].filters).toEqual([{ operator: '=', value: 'a' }]);
    expect(next[2].filters).toEqual([{ operator: '>', value: '100' }]);
    // A hidden column filters but does not sort what is sent.
    expect(orderArgument(next)).toEqual({});
    expect(filtersArgument(next)).toEqual([
      { column: 'col_1', operator: '=', value: "'a'" },
      { column: 'col_3_real', operator: '>', value: '100' },
    ]);
  });

  it('removes the column’s own sort with 並べ替えなし, and its conditions with an empty list', () => {
    const next = applySortFilter(columns, 'col_1', {
      order: 'none',
      sortType: 'real',
      conditions: [],
    });
    expect(next.map((column) => column.sorting)).toEqual([
      undefined,
      { sortOrder: 'asc', sortType: 'real' },
      undefined,
    ]);
    expect(next[0].filters).toEqual([]);
  });

  // The sheet sorted by B; a dialog of another column that chose no sort leaves that sort.
  const sortedByB = [
    entry('col_1'),
    entry('col_2', { sorting: { sortOrder: 'desc', sortType: 'date' } }),
  ];
  it.each<[string, SortFilterDraft['order'], Record<string, string>]>([
    ['col_1', 'none', { col_2_date: 'desc' }],
    ['col_1', 'asc', { col_1: 'asc' }],
    ['col_2', 'none', {}],
    ['col_2', 'asc', { col_2: 'asc' }],
  ])('a filter applied in the dialog of %s with sort %s sorts by %j', (origin, order, sent) => {
    const next = applySortFilter(sortedByB, origin, {
      order,
      sortType: 'string',
      conditions: [{ operator: '=', value: 'x' }],
    });
    expect(orderArgument(next)).toEqual(sent);
    expect(next.find((column) => column.origin === origin)?.filters).toEqual([
      { operator: '=', value: 'x' },
    ]);
  });

  it('leaves the list it was given as it was', () => {
    const before = JSON.stringify(columns);
    applySortFilter(columns, 'col_2', { order: 'desc', sortType: 'date', conditions: [] });
    expect(JSON.stringify(columns)).toBe(before);
  });
});

describe('conditionProblem', () => {
  it.each<[ColumnFilter, boolean]>([
    [{ operator: '>', value: '100' }, true],
    [{ operator: '<', value: '-2.5e3', compareType: 'real' }, true],
    [{ operator: '>', value: '+.5' }, true],
    [{ operator: '>', value: '' }, false],
    [{ operator: '>', value: ' 100' }, false],
    [{ operator: '<', value: '1,000' }, false],
    [{ operator: '<', value: 'abc', compareType: 'real' }, false],
    [{ operator: '>', value: 'Infinity' }, false],
    [{ operator: '>', value: 'abc', compareType: 'string' }, true],
    [{ operator: '>', value: '2024-03-01', compareType: 'date' }, true],
    [{ operator: '<', value: '2024-03-01 23:59:59', compareType: 'date' }, true],
    [{ operator: '<', value: '2024-02-30', compareType: 'date' }, false],
    [{ operator: '<', value: '1700000000', compareType: 'date' }, false],
    [{ operator: '=', value: '' }, true],
    [{ operator: 'LIKE', value: 'abc' }, true],
  ])('%j can be sent: %s', (condition, sendable) => {
    expect(conditionProblem(condition) === null).toBe(sendable);
  });

  it('keeps 適用 disabled while any condition cannot be sent', () => {
    const ok: ColumnFilter = { operator: '=', value: 'x' };
    const bad: ColumnFilter = { operator: '>', value: 'x' };
    expect(draftIsValid({ order: 'none', sortType: 'string', conditions: [ok] })).toBe(true);
    expect(draftIsValid({ order: 'none', sortType: 'string', conditions: [ok, bad] })).toBe(false);
  });
});
