import { describe, expect, it } from 'vitest';
import {
  blankSheetName,
  canCreateSheet,
  newSheetSummary,
  parseLeadingInteger,
} from '../src/lib/new-sheet';

describe('parseLeadingInteger', () => {
  it.each([
    ['', 1],
    ['abc', 1],
    ['-', 1],
    ['-3', -3],
    ['12abc', 12],
    ['007', 7],
    ['50', 50],
    ['10000', 10000],
    ['1.5', 1],
    ['3e2', 3],
    ['1,000', 1],
    ['a12', 1],
  ])('%j → %d', (text, value) => {
    expect(parseLeadingInteger(text)).toBe(value);
  });
});

describe('canCreateSheet', () => {
  it.each([
    [1, 1, true],
    [50, 10000, true],
    [5, 100, true],
    [0, 100, false],
    [51, 100, false],
    [5, 0, false],
    [5, 10001, false],
    [-3, 100, false],
  ])('%d columns × %d records → %s', (columns, records, enabled) => {
    expect(canCreateSheet(columns, records)).toBe(enabled);
  });

  it('follows what the user typed, through the leading-digits reading', () => {
    const typed = (columns: string, records: string) =>
      canCreateSheet(parseLeadingInteger(columns), parseLeadingInteger(records));
    expect(typed('', '')).toBe(true);
    expect(typed('50列', '10000')).toBe(true);
    expect(typed('051', '100')).toBe(false);
    expect(typed('5', '-100')).toBe(false);
  });
});

describe('blank sheet texts', () => {
  it.each([
    [5, 100, '新しいシート (5列×100行)', '5列 × 100行の空のシートが作成されます'],
    [1, 10000, '新しいシート (1列×10000行)', '1列 × 10000行の空のシートが作成されます'],
  ])('%d × %d', (columns, records, name, summary) => {
    expect(blankSheetName(columns, records)).toBe(name);
    expect(newSheetSummary(columns, records)).toBe(summary);
  });
});
