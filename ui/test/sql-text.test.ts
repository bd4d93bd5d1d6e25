import { describe, expect, it } from 'vitest';
import {
  dateValue,
  numericValue,
  quoteIdentifier,
  sqlNumber,
  sqlReal,
  sqlString,
} from '../src/lib/sql-text';
import companionTable from '../../tests/fixtures/companion-numbers.json?raw';

describe('quoteIdentifier', () => {
  it.each([
    ['T1', '"T1"'],
    ['say "hi"', '"say ""hi"""'],
    ['', '""'],
  ])('%s → %s', (name, quoted) => {
    expect(quoteIdentifier(name)).toBe(quoted);
  });
});

describe('sqlString', () => {
  it.each([
    ["O'Brien", "'O''Brien'"],
    ["''", "''''''"],
    ['a "b"', `'a "b"'`],
    ['東京', "'東京'"],
    ['', "''"],
    [null, "''"],
    [undefined, "''"],
  ])('%s → %s', (text, literal) => {
    expect(sqlString(text)).toBe(literal);
  });
});

describe('sqlNumber', () => {
  it.each([
    [12, '12'],
    [-12.5, '-12.5'],
    [0.1 + 0.2, '0.30000000000000004'],
    [1e21, '1e+21'],
    [5e-7, '5e-7'],
    [Number.MAX_VALUE, '1.7976931348623157e+308'],
    [-0, '0'],
  ])('%s → %s', (value, literal) => {
    expect(sqlNumber(value)).toBe(literal);
  });

  it.each([Infinity, -Infinity, NaN])('refuses %s', (value) => {
    expect(() => sqlNumber(value)).toThrow(RangeError);
  });
});

// The import's own cases (the backend's tests read the same table): a text gets the same number,
// and the grid writes a literal SQLite reads back as that number, whoever wrote the text.
const companionCases = (
  JSON.parse(companionTable) as { text: string; number: number | string | null; literal: string }[]
).map(({ text, number, literal }): [string, number | null, string] => [
  text,
  typeof number === 'string' ? Number(number) : number,
  literal,
]);

describe('numericValue', () => {
  it.each(companionCases)('%j → %s, written as %s', (text, number, literal) => {
    expect(numericValue(text)).toBe(number);
    if (number !== null) expect(sqlReal(number)).toBe(literal);
  });

  it.each([null, undefined])('%s has no number', (text) => {
    expect(numericValue(text)).toBeNull();
  });
});

describe('sqlReal', () => {
  it.each([
    [Infinity, '1e999'],
    [-Infinity, '-1e999'],
    [-0, '0'],
    [1e21, '1e+21'],
  ])('%s → %s', (value, literal) => {
    expect(sqlReal(value)).toBe(literal);
  });

  it('refuses NaN', () => {
    expect(() => sqlReal(NaN)).toThrow(RangeError);
  });
});

describe('dateValue', () => {
  const day = 86400;
  const jan5 = Date.UTC(2024, 0, 5) / 1000;

  it.each([
    ['1970-01-01', 0],
    ['1969-12-31', -day],
    ['1970-01-01 00:00:01', 1],
    ['2024-01-05', jan5],
    ['2024-01-05 12:30:00', jan5 + 45000],
    ['2024-01-05 23:59:59', jan5 + day - 1],
    ['2024-02-29', Date.UTC(2024, 1, 29) / 1000],
    ['2000-02-29', Date.UTC(2000, 1, 29) / 1000],
    ['2024-12-31', Date.UTC(2024, 11, 31) / 1000],
    // Years below 100 are years of the first century, not 19xx.
    ['0099-03-01', -59037897600],
    ['0000-01-01', -62167219200],
    ['9999-12-31 23:59:59', 253402300799],
    // Unicode white space around the text is trimmed, ideographic space and line breaks included.
    [' \t2024-01-05\n', jan5],
    ['\u30002024-01-05 12:30:00\u00a0\u2029', jan5 + 45000],
  ])('%j → %i', (text, seconds) => {
    expect(dateValue(text)).toBe(seconds);
  });

  it.each([
    // Days that do not exist.
    '2024-02-30',
    '2023-02-29',
    '1900-02-29',
    '2024-04-31',
    '2024-00-10',
    '2024-13-01',
    '2024-01-00',
    '2024-01-32',
    // Times out of range.
    '2024-01-05 24:00:00',
    '2024-01-05 12:60:00',
    '2024-01-05 12:30:60',
    // Other shapes.
    '2024-01-05T12:30:00',
    '2024-01-05 12:30',
    '2024-01-05 12:30:00Z',
    '2024-01-05  12:30:00',
    '2024/01/05',
    '2024-1-5',
    '24-01-05',
    '12024-01-05',
    '２０２４-01-05',
    '2024-01-05x',
    '\u200b2024-01-05',
    '',
    null,
    undefined,
  ])('%j is no date', (text) => {
    expect(dateValue(text)).toBeNull();
  });
});
