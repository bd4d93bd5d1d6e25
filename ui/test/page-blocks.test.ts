import { describe, expect, it } from 'vitest';
import { matchedFromBlock, pageLength } from '../src/lib/page-blocks';

describe('the rows passing the filters, from the first block of a page', () => {
  it.each([
    // returned, asked, offset, matched
    [0, 256, 0, 0],
    [17, 256, 0, 17],
    [17, 256, 1000, 1017],
    [99, 100, 500, 599],
    // A full block may be followed by more.
    [256, 256, 0, null],
    [100, 100, 0, null],
    // Nothing at an offset: the rows may end anywhere before it.
    [0, 256, 1000, null],
  ])('%i of %i rows from %i: %s', (returned, asked, offset, matched) => {
    expect(matchedFromBlock(returned, asked, offset)).toBe(matched);
  });

  it.each([
    // matched, offset, page size, length
    [17, 0, 1000, 17],
    [1017, 1000, 1000, 17],
    [5000, 1000, 1000, 1000],
    [5000, 1000, 0, 4000],
    [10, 1000, 1000, 0],
  ])('%i rows from %i by %i make a page of %i', (matched, offset, size, length) => {
    expect(pageLength(matched, offset, size)).toBe(length);
  });
});
