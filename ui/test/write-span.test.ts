import { describe, expect, it } from 'vitest';
import { writeSpan } from '../src/lib/write-span';

describe('the rows a write waits for', () => {
  it.each([
    ['one cell', [4], 10, { first: 4, last: 4, appends: false }],
    ['rows in any order', [7, 2, 5], 10, { first: 2, last: 7, appends: false }],
    ['up to the last row', [3, 9], 10, { first: 3, last: 9, appends: false }],
    ['past the end: the last row instead', [8, 11, 12], 10, { first: 8, last: 9, appends: true }],
    ['only rows past the end', [12, 13], 10, { first: 9, last: 9, appends: true }],
    ['an empty page', [0, 1], 0, { first: -1, last: -1, appends: true }],
  ])('%s', (_case, rows, length, span) => {
    expect(writeSpan(rows, length)).toEqual(span);
  });
});
