import { describe, expect, it } from 'vitest';
import { cacheColumns, cachedColumns, carryColumns, takeCarried } from '../src/grid/column-cache';
import type { ColumnEntry } from '../src/lib/column-list';

describe('column settings over a table rename', () => {
  it('hand names, hidden columns and widths to the new name, and nothing else', () => {
    const kept: ColumnEntry[] = [
      {
        origin: 'col_1',
        name: '名前',
        index: 0,
        enable: true,
        width: 90,
        sorting: { sortOrder: 'asc', sortType: 'string' },
        filters: [{ operator: '=', value: 'x' }],
      },
      { origin: 'col_2', name: 'B', index: 1, enable: false, width: 70, filters: [] },
    ];
    cacheColumns('old', kept);
    carryColumns('old', 'new');
    expect(cachedColumns('old')).toEqual([]);
    expect(cachedColumns('new')).toEqual([
      { origin: 'col_1', name: '名前', index: 0, enable: true, width: 90, filters: [] },
      { origin: 'col_2', name: 'B', index: 1, enable: false, width: 70, filters: [] },
    ]);
    expect(takeCarried('new')).toBe(true);
    expect(takeCarried('new')).toBe(false);
  });

  it('carry nothing for a table with nothing kept', () => {
    carryColumns('never-shown', 'renamed');
    expect(cachedColumns('renamed')).toEqual([]);
    expect(takeCarried('renamed')).toBe(false);
  });
});
