import { describe, expect, it } from 'vitest';
import {
  ResultBlocks,
  canRun,
  elapsedSince,
  nextSort,
  resultCounts,
  resultFromRun,
  rowsArgs,
  tabAfterRemoval,
  wasStopped,
  type ResultSort,
} from '../src/lib/console-results';

describe('a result tab', () => {
  it.each([
    ['rows of two columns', { result: 4, columns: ['a', 'b'], rows: 3, done: true }, 3, 2],
    ['names only', { result: 5, columns: ['a'], rows: 0, done: true }, 0, 1],
    ['no result columns', { result: 6, columns: [], rows: 0, done: true }, 0, 0],
    ['still reading', { result: 7, columns: ['n'], rows: 256, done: false }, 256, 1],
  ])('%s', (_case, answer, rows, columns) => {
    const result = resultFromRun(answer);
    expect(result.id).toBe(answer.result);
    expect(result.names).toEqual(answer.columns);
    expect(result.done).toBe(answer.done);
    expect(resultCounts(result)).toEqual({ rows, columns });
  });
});

describe('the run button', () => {
  it.each([
    ['SELECT 1', false, true],
    ['   \n\t', false, false],
    ['', false, false],
    ['SELECT 1', true, false],
  ])('%j while busy %s can run: %s', (query, busy, enabled) => {
    expect(canRun(query, busy)).toBe(enabled);
  });

  it('knows a stopped statement by the backend’s text', () => {
    expect(wasStopped('interrupted')).toBe(true);
    expect(wasStopped('no such table: x')).toBe(false);
  });
});

describe('a result tab taken away by a failed statement', () => {
  it.each<[string, 'editor' | number, number, 'editor' | number]>([
    ['the shown tab itself', 2, 2, 'editor'],
    ['a tab after the shown one', 1, 3, 1],
    ['a tab before the shown one', 3, 1, 2],
    ['while the editor is shown', 'editor', 0, 'editor'],
  ])('%s', (_case, current, removed, shown) => {
    expect(tabAfterRemoval(current, removed)).toBe(shown);
  });
});

describe('the time of a run', () => {
  it.each([
    [100, 342.4, 242],
    [100, 342.6, 243],
    [100, 100.2, 1],
    [100, 100, 1],
  ])('from %d to %d is %d ms', (start, now, shown) => {
    expect(elapsedSince(start, now)).toBe(shown);
  });
});

describe('sorting by a header click', () => {
  it.each<[ResultSort | null, number, ResultSort]>([
    [null, 2, { column: 2, direction: 'asc' }],
    [{ column: 2, direction: 'asc' }, 2, { column: 2, direction: 'desc' }],
    [{ column: 2, direction: 'desc' }, 2, { column: 2, direction: 'asc' }],
    [{ column: 2, direction: 'desc' }, 0, { column: 0, direction: 'asc' }],
  ])('from %j a click on %i sorts %j', (current, column, next) => {
    expect(nextSort(current, column)).toEqual(next);
  });

  it.each([
    [null, { result: 3, offset: 512, limit: 256 }],
    [
      { column: 1, direction: 'desc' } as ResultSort,
      { result: 3, offset: 512, limit: 256, sortColumn: 1, descending: true },
    ],
  ])('asks for rows in the order %j', (sort, args) => {
    expect(rowsArgs(3, 512, 256, sort)).toEqual(args);
  });
});

describe('the blocks held of a result', () => {
  // Rows numbered from `from`, a block of 4 at a time.
  const rows = (from: number, count: number) => ({
    data: Array.from({ length: count }, (_, i) => [`r${from + i}`]),
    ids: Array.from({ length: count }, (_, i) => from + i + 1),
  });

  it('holds what was read, cut into blocks, and finds the rows', () => {
    const blocks = new ResultBlocks(4);
    const read = rows(4, 8);
    blocks.put(4, read.data, read.ids);
    expect(blocks.held().sort()).toEqual([1, 2]);
    expect(blocks.row(4)).toEqual({ cells: ['r4'], id: 5 });
    expect(blocks.row(11)).toEqual({ cells: ['r11'], id: 12 });
    expect(blocks.row(3)).toBeNull();
    expect(blocks.row(12)).toBeNull();
    blocks.drop([1]);
    expect(blocks.row(4)).toBeNull();
    expect(blocks.row(8)).toEqual({ cells: ['r8'], id: 9 });
  });

  it.each([
    ['nothing held', [], 0, 9, 10, [0, 1, 2]],
    ['an empty result', [], 0, 9, 0, []],
    ['rows past the end', [], 8, 20, 10, [2]],
    ['all held', [[0, 10]], 0, 9, 10, []],
    // The block read while there were 6 rows lacks the rows stored since.
    ['a block read short', [[0, 6]], 0, 9, 10, [1, 2]],
    ['a short block that is whole now', [[0, 6]], 0, 5, 6, []],
  ])('%s: missing blocks', (_case, held, first, last, length, missing) => {
    const blocks = new ResultBlocks(4);
    for (const [from, count] of held) {
      const read = rows(from, count);
      blocks.put(from, read.data, read.ids);
    }
    expect(blocks.missing(first, last, length)).toEqual(missing);
  });
});
