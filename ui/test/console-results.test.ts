import { describe, expect, it } from 'vitest';
import {
  CONSOLE_ROW_LIMIT,
  canRun,
  consoleQueryArgs,
  consoleResult,
  resultCounts,
  sortRows,
  wasStopped,
} from '../src/lib/console-results';

describe('consoleResult', () => {
  it.each<[string, string[][], { rows: number; columns: number }, string[]]>([
    [
      'four rows of two columns',
      [
        ['a', 'b'],
        ['1', '2'],
        ['3', '4'],
        ['5', '6'],
      ],
      { rows: 3, columns: 2 },
      ['a', 'b'],
    ],
    ['names only', [['a']], { rows: 0, columns: 1 }, ['a']],
    ['no result columns', [], { rows: 0, columns: 0 }, []],
  ])('%s', (_case, answer, counts, names) => {
    const result = consoleResult(answer);
    expect(resultCounts(result)).toEqual(counts);
    expect(result.names).toEqual(names);
    expect(result.cut).toBe(false);
  });

  it('asks for one row past the limit and cuts to the limit when it came', () => {
    expect(consoleQueryArgs('SELECT 1')).toEqual({
      query: 'SELECT 1',
      header: true,
      limit: CONSOLE_ROW_LIMIT + 1,
    });
    const rows = Array.from({ length: CONSOLE_ROW_LIMIT + 1 }, (_, i) => [String(i)]);
    const cut = consoleResult([['n'], ...rows]);
    expect(cut.cut).toBe(true);
    expect(cut.rows.length).toBe(CONSOLE_ROW_LIMIT);
    expect(cut.rows.at(-1)).toEqual([String(CONSOLE_ROW_LIMIT - 1)]);
    expect(consoleResult([['n'], ...rows.slice(1)]).cut).toBe(false);
  });
});

describe('the run button', () => {
  it.each([
    ['SELECT 1', false, true],
    ['   \n\t', false, false],
    ['', false, false],
    ['SELECT 1', true, false],
  ])('%j while running %s can run: %s', (query, running, enabled) => {
    expect(canRun(query, running)).toBe(enabled);
  });

  it('knows a stopped statement by the backend’s text', () => {
    expect(wasStopped('interrupted')).toBe(true);
    expect(wasStopped('no such table: x')).toBe(false);
  });
});

describe('sortRows', () => {
  const rows = [
    ['b', '10'],
    ['a', '9'],
    ['c', '100'],
  ];
  it('sorts a copy by text or number, either way', () => {
    expect(sortRows(rows, 1, 'asc').map((row) => row[1])).toEqual(['9', '10', '100']);
    expect(sortRows(rows, 0, 'desc').map((row) => row[0])).toEqual(['c', 'b', 'a']);
    expect(rows.map((row) => row[0])).toEqual(['b', 'a', 'c']);
  });
});
