import { describe, expect, it } from 'vitest';
import {
  PAGE_SIZES,
  canGoNext,
  canGoPrevious,
  groupDigits,
  lastOffset,
  nextOffset,
  pageSizeLabel,
  pagedRows,
  previousOffset,
  rangeText,
  rowHeaderText,
  totalText,
} from '../src/lib/paging';

describe('paging through 2,500 rows by 1,000', () => {
  const size = 1000;
  const total = 2500;

  it.each([
    // offset, next, can go next, previous, can go previous
    [0, 1000, true, 0, false],
    [1000, 1500, true, 0, true],
    // The last page is a full page ending at the last row.
    [1500, 1500, false, 500, true],
  ])('at %i: next %i (%s), previous %i (%s)', (offset, next, hasNext, previous, hasPrevious) => {
    expect(nextOffset(offset, size, total)).toBe(next);
    expect(canGoNext(offset, size, total)).toBe(hasNext);
    expect(previousOffset(offset, size)).toBe(previous);
    expect(canGoPrevious(offset)).toBe(hasPrevious);
  });

  it('has its last page at 1,500', () => {
    expect(lastOffset(size, total)).toBe(1500);
  });

  it.each([
    [0, '1-1,000件'],
    [1000, '1,001-2,000件'],
    [1500, '1,501-2,500件'],
  ])('shows the range at %i as %s', (offset, text) => {
    expect(rangeText(offset, size, total, 1000)).toBe(text);
  });
});

describe('a sheet smaller than the page', () => {
  it('stays on the first page', () => {
    expect(nextOffset(0, 1000, 40)).toBe(0);
    expect(canGoNext(0, 1000, 40)).toBe(false);
    expect(lastOffset(1000, 40)).toBe(0);
  });

  it('shows the rows it has', () => {
    expect(rangeText(0, 1000, 40, 40)).toBe('1-40件');
  });

  it.each([1000, 0])('names no row of an empty sheet (page size %i)', (size) => {
    expect(rangeText(0, size, 0, 0)).toBe('0件');
  });
});

describe('a page of all rows', () => {
  it.each([0, 700])('moves nothing from %i', (offset) => {
    expect(nextOffset(offset, 0, 2500)).toBe(offset);
    expect(previousOffset(offset, 0)).toBe(offset);
  });

  it('has no next page and its last page is the first', () => {
    expect(canGoNext(0, 0, 2500)).toBe(false);
    expect(lastOffset(0, 2500)).toBe(0);
  });

  it.each([
    [2500, '1-2,500件'],
    // A row deleted in the grid but still counted in the total.
    [2499, '1-2,499件'],
  ])('shows %i rows of 2,500 as %s', (rows, text) => {
    expect(rangeText(0, 0, 2500, rows)).toBe(text);
  });
});

describe('a filtered page of a sheet of 2,502 rows', () => {
  const total = 2502;
  // What the toolbar shows and where its buttons lead, paging by the rows the filter passes.
  it.each([
    // matched, page size, offset, rows in the grid, range, total text, next page (null: none), last
    [150, 1000, 0, 150, '1-150件', '150 件（全 2,502 件）', null, 0],
    // The last page is a full one ending at the last passing row.
    [1500, 1000, 0, 1000, '1-1,000件', '1,500 件（全 2,502 件）', 500, 500],
    [1500, 1000, 500, 1000, '501-1,500件', '1,500 件（全 2,502 件）', null, 500],
    [0, 1000, 0, 0, '0件', '0 件（全 2,502 件）', null, 0],
    [150, 0, 0, 150, '1-150件', '150 件（全 2,502 件）', null, 0],
    [1234567, 1000, 0, 1000, '1-1,000件', '1,234,567 件（全 2,502 件）', 1000, 1233567],
  ])('%i passing, %i a page, at %i', (matched, size, offset, rows, range, text, next, last) => {
    const count = pagedRows(total, matched);
    expect(rangeText(offset, size, count, rows)).toBe(range);
    expect(totalText(total, matched)).toBe(text);
    expect(canGoNext(offset, size, count)).toBe(next !== null);
    expect(nextOffset(offset, size, count)).toBe(next ?? offset);
    expect(lastOffset(size, count)).toBe(last);
  });

  it('pages by the whole sheet, and says only its total, while no filter is set', () => {
    const count = pagedRows(total, null);
    expect(count).toBe(2502);
    expect(rangeText(0, 1000, count, 1000)).toBe('1-1,000件');
    expect(totalText(total, null)).toBe('全 2,502 件');
    expect(lastOffset(1000, count)).toBe(1502);
  });
});

describe('rangeText when the grid holds more rows than counted', () => {
  it.each([
    // The blank row of an empty sheet.
    [0, 1, '1-1件'],
    // Rows added to the grid and not yet counted.
    [40, 42, '42-42件'],
  ])('total %i, %i rows → %s', (total, rows, text) => {
    expect(rangeText(0, 1000, total, rows)).toBe(text);
  });
});

describe('groupDigits', () => {
  it.each([
    [0, '0'],
    [999, '999'],
    [1000, '1,000'],
    [1234567, '1,234,567'],
    [-1234, '-1,234'],
    [12.5, '12.5'],
    [1500.25, '1,500.25'],
    // Ordinals of inserted rows keep their fraction.
    [4.333333333333333, '4.333333333333333'],
    [1000.5, '1,000.5'],
  ])('%s → %s', (n, text) => {
    expect(groupDigits(n)).toBe(text);
  });
});

describe('page size texts', () => {
  it('labels the menu entries', () => {
    expect(PAGE_SIZES.map(pageSizeLabel)).toEqual([
      '100 件',
      '500 件',
      '1,000 件',
      '5,000 件',
      '10,000 件',
      '50,000 件',
      '全て',
    ]);
  });

  it.each([
    [0, '全 0 件'],
    [2500, '全 2,500 件'],
    [1234567, '全 1,234,567 件'],
  ])('total %i → %s', (total, text) => {
    expect(totalText(total)).toBe(text);
  });
});

describe('rowHeaderText', () => {
  it.each([
    [1, '1'],
    [1234, '1,234'],
    [4.5, '4.5'],
    [0, '[new]'],
    [-3, '[new]'],
    [null, '[new]'],
    [undefined, '[new]'],
  ])('%s → %s', (position, text) => {
    expect(rowHeaderText(position)).toBe(text);
  });
});
