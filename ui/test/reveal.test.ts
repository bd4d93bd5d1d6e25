import { describe, expect, it } from 'vitest';
import { centredScroll, columnSpan, rowSpan, spanInView } from '../src/lib/reveal';

describe('a span against the view', () => {
  const view = { scroll: 1000, size: 400 };
  it.each([
    [{ start: 1000, size: 30 }, true],
    [{ start: 1370, size: 30 }, true],
    [{ start: 1371, size: 30 }, false],
    [{ start: 990, size: 30 }, false],
    [{ start: 15000, size: 30 }, false],
    // Taller than the view: never wholly in it.
    [{ start: 1000, size: 500 }, false],
  ])('%j in view: %s', (span, inView) => {
    expect(spanInView(span, view)).toBe(inView);
  });

  it.each([
    [{ start: 15000, size: 30 }, 14815],
    // Near the top the view cannot go above the first row.
    [{ start: 60, size: 30 }, 0],
    // A span larger than the view is shown from its start.
    [{ start: 5000, size: 600 }, 5000],
  ])('centres %j at %i', (span, scroll) => {
    expect(centredScroll(span, view)).toBe(scroll);
  });
});

describe('where a cell lies', () => {
  const heights = [30, 75, 30, 120];
  it.each([
    [0, { start: 0, size: 30 }],
    [2, { start: 105, size: 30 }],
    [3, { start: 135, size: 120 }],
  ])('row %i of rows of different heights is %j', (row, span) => {
    expect(rowSpan(row, (r) => heights[r])).toEqual(span);
  });

  it('finds a row of the same height as every other by arithmetic', () => {
    expect(rowSpan(500, 30)).toEqual({ start: 15000, size: 30 });
  });

  it.each([
    [0, { start: 0, size: 120 }],
    [2, { start: 320, size: 80 }],
  ])('column %i is %j', (column, span) => {
    expect(columnSpan(column, [120, 200, 80])).toEqual(span);
  });
});
