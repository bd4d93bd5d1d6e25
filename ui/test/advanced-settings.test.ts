import { describe, expect, it } from 'vitest';
import {
  isUsableTableName,
  namesFromFirstRow,
  setColumnName,
  setColumnShown,
  shownCountText,
} from '../src/lib/advanced-settings';
import type { ColumnEntry } from '../src/lib/column-list';

function entry(origin: string, name: string, enable = true): ColumnEntry {
  return { origin, name, index: 0, enable, width: 100, filters: [] };
}

const names = (list: readonly ColumnEntry[]) => list.map((column) => column.name);

describe('namesFromFirstRow', () => {
  it('names the visible columns from the first row and leaves a hidden one alone', () => {
    const list = [entry('col_1', 'A'), entry('col_2', 'B', false), entry('col_3', 'C')];
    const next = namesFromFirstRow(list, ['氏名', '住所']);
    expect(names(next)).toEqual(['氏名', 'B', '住所']);
    expect(next.map((column) => column.enable)).toEqual([true, false, true]);
  });

  it('skips empty values and missing ones', () => {
    const list = [entry('col_1', 'A'), entry('col_2', 'B'), entry('col_3', 'C')];
    expect(names(namesFromFirstRow(list, ['', null]))).toEqual(['A', 'B', 'C']);
    expect(names(namesFromFirstRow(list, [' ', 'x']))).toEqual([' ', 'x', 'C']);
  });
});

describe('editing the copy', () => {
  const list = [entry('col_1', 'A'), entry('col_2', 'B'), entry('col_3', 'C')];

  it('hides, shows, renames and counts', () => {
    const hidden = setColumnShown(list, 'col_2', false);
    expect(shownCountText(hidden)).toBe('2 / 3 列表示中');
    expect(shownCountText(setColumnShown(hidden, 'col_2', true))).toBe('3 / 3 列表示中');
    expect(names(setColumnName(list, 'col_3', '金額'))).toEqual(['A', 'B', '金額']);
    // The sheet's own list is a different array: a cancelled dialog changes nothing.
    expect(list.map((column) => column.enable)).toEqual([true, true, true]);
  });

  it.each([
    ['sales', true],
    ['売上 2024', true],
    ['', false],
    ['  ', false],
  ])('table name %j is usable: %s', (name, usable) => {
    expect(isUsableTableName(name)).toBe(usable);
  });
});
