import { describe, expect, it } from 'vitest';
import { PageModel } from '../src/lib/page-model';
import {
  findMatches,
  matchCounter,
  mergeMatches,
  stepMatch,
  type SearchablePage,
  type StoredMatches,
} from '../src/lib/search';

function page(rows: (string | null)[][]): SearchablePage {
  return {
    rows: rows.length,
    columns: rows[0]?.length ?? 0,
    text: (row, column) => rows[row][column],
  };
}

describe('findMatches', () => {
  const cells = page([
    ['AB', 'x', null],
    ['', 'cab', 'zz'],
    ['xAbx', 'a b', 'A'],
  ]);

  it.each<[string, [number, number][]]>([
    [
      'ab',
      [
        [0, 0],
        [1, 1],
        [2, 0],
      ],
    ],
    [
      'AB',
      [
        [0, 0],
        [1, 1],
        [2, 0],
      ],
    ],
    ['a b', [[2, 1]]],
    [' b', [[2, 1]]],
    [
      'x',
      [
        [0, 1],
        [2, 0],
      ],
    ],
    ['nothing', []],
    ['   ', []],
    ['', []],
  ])('%j finds %j, row by row and left to right', (query, expected) => {
    expect(findMatches(cells, query)).toEqual({ matches: expected, capped: false });
  });
});

describe('moving between matches', () => {
  it.each([
    [0, 3, 1, 1],
    [2, 3, 1, 0],
    [0, 3, -1, 2],
    [1, 3, -1, 0],
    [0, 1, 1, 0],
    [0, 0, 1, 0],
  ] as const)('from %i of %i by %i goes to %i', (current, count, step, next) => {
    expect(stepMatch(current, count, step)).toBe(next);
  });

  it.each([
    [0, 3, false, '1/3'],
    [2, 12, false, '3/12'],
    [0, 0, false, '0件'],
    [12, 1111, false, '13/1,111'],
    [1233, 1234, false, '1,234/1,234'],
    [4, 100000, true, '5/100,000+'],
  ] as const)('at %i of %i (capped: %s) reads %s', (current, count, capped, text) => {
    expect(matchCounter(current, count, capped)).toBe(text);
  });
});

describe('the cap', () => {
  it('lists at most the cap and says there were more', () => {
    const cells = page([
      ['a', 'a'],
      ['a', 'b'],
    ]);
    expect(findMatches(cells, 'a', 3)).toEqual({
      matches: [
        [0, 0],
        [0, 1],
        [1, 0],
      ],
      capped: false,
    });
    expect(findMatches(cells, 'a', 2)).toEqual({
      matches: [
        [0, 0],
        [0, 1],
      ],
      capped: true,
    });
  });
});

describe('mergeMatches', () => {
  const COLUMNS = ['c1', 'c2'];
  /**
   * Stored rows r0 … r7 in blocks of 4, "hit" in row 1 (second column), 5 (first) and 6 (second);
   * only block 0 is fetched unless `both`.
   */
  function lazyPage(both = false): PageModel {
    const model = new PageModel('T', COLUMNS, 8, {}, 4);
    const cells = (k: number) => [k === 5 ? 'hit' : `r${k}`, k === 1 || k === 6 ? 'hit' : ''];
    for (const block of both ? [0, 1] : [0]) {
      const bases = [0, 1, 2, 3].map((k) => block * 4 + k);
      model.putRows(block * 4, {
        data: bases.map(cells),
        ids: bases.map((k) => k + 1),
        ordinals: bases.map((k) => k + 1),
        storedOrdinals: bases.map((k) => k + 1),
      });
    }
    return model;
  }
  /** What the backend finds for "hit" among the stored rows. */
  const stored = (capped = false): StoredMatches =>
    capped
      ? { rows: [1, 5], columns: [1, 0], capped }
      : { rows: [1, 5, 6], columns: [1, 0, 1], capped };

  it.each<[string, (model: PageModel) => void, [number, number][]]>([
    [
      'an unedited page',
      () => {},
      [
        [1, 1],
        [5, 0],
        [6, 1],
      ],
    ],
    [
      'rows inserted above, and one typed into',
      (m) => {
        m.insertRows(0, 1, 'above');
        m.writeCells([{ row: 0, column: 'c2', value: 'HIT me' }], COLUMNS);
      },
      [
        [0, 1],
        [3, 1],
        [7, 0],
        [8, 1],
      ],
    ],
    [
      'a stored match edited away',
      (m) => m.writeCells([{ row: 1, column: 'c2', value: 'x' }], COLUMNS),
      [
        [5, 0],
        [6, 1],
      ],
    ],
    [
      'a stored row edited into a match',
      (m) => m.writeCells([{ row: 2, column: 'c1', value: 'a hit' }], COLUMNS),
      [
        [1, 1],
        [2, 0],
        [5, 0],
        [6, 1],
      ],
    ],
    [
      'a deleted match',
      (m) => m.deleteRows(1, 1, 0),
      [
        [4, 0],
        [5, 1],
      ],
    ],
    [
      'a row appended past the end',
      (m) => m.writeCells([{ row: 8, column: 'c1', value: 'hit' }], COLUMNS),
      [
        [1, 1],
        [5, 0],
        [6, 1],
        [8, 0],
      ],
    ],
  ])('places the matches of %s where the rows are shown', (_, edit, expected) => {
    const model = lazyPage(true);
    edit(model);
    expect(mergeMatches(model, stored(), COLUMNS, 'hit')).toEqual({
      matches: expected,
      capped: false,
    });
  });

  it('ends a capped list at the last stored match it knows of', () => {
    const model = lazyPage(true);
    model.writeCells([{ row: 7, column: 'c1', value: 'hit' }], COLUMNS);
    expect(mergeMatches(model, stored(true), COLUMNS, 'hit')).toEqual({
      matches: [
        [1, 1],
        [5, 0],
      ],
      capped: true,
    });
  });

  it('stops at its own cap', () => {
    expect(mergeMatches(lazyPage(), stored(), COLUMNS, 'hit', 2)).toEqual({
      matches: [
        [1, 1],
        [5, 0],
      ],
      capped: true,
    });
  });
});
