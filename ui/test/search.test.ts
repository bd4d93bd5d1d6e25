import { describe, expect, it } from 'vitest';
import { findMatches, matchCounter, stepMatch, type SearchablePage } from '../src/lib/search';

function page(rows: (string | null)[][]): SearchablePage {
  return { rows: rows.length, columns: rows[0]?.length ?? 0, text: (row, column) => rows[row][column] };
}

describe('findMatches', () => {
  const cells = page([
    ['AB', 'x', null],
    ['', 'cab', 'zz'],
    ['xAbx', 'a b', 'A'],
  ]);

  it.each<[string, [number, number][]]>([
    ['ab', [[0, 0], [1, 1], [2, 0]]],
    ['AB', [[0, 0], [1, 1], [2, 0]]],
    ['a b', [[2, 1]]],
    [' b', [[2, 1]]],
    ['x', [[0, 1], [2, 0]]],
    ['nothing', []],
    ['   ', []],
    ['', []],
  ])('%j finds %j, row by row and left to right', (query, expected) => {
    expect(findMatches(cells, query)).toEqual(expected);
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

  it('counts from one, or says 0件', () => {
    expect(matchCounter(0, 3)).toBe('1/3');
    expect(matchCounter(2, 12)).toBe('3/12');
    expect(matchCounter(0, 0)).toBe('0件');
  });
});
