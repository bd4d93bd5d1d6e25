import { describe, expect, it } from 'vitest';
import { cellNumber, formatSummaryNumber, summaryTexts } from '../src/lib/selection-summary';

describe('summaryTexts', () => {
  it.each<[(string | null)[], string[]]>([
    [
      ['10', 'abc', ''],
      ['平均: 3.33', '個数: 3', '合計: 10'],
    ],
    [
      ['1000', '2000'],
      ['平均: 1,500', '個数: 2', '合計: 3,000'],
    ],
    [
      ['0.1', '0.2'],
      ['平均: 0.15', '個数: 2', '合計: 0.30'],
    ],
    [['0'], ['平均: 0', '個数: 1', '合計: 0']],
    [['abc', '1,234', '12abc'], ['個数: 3']],
    [
      [null, '  '],
      ['平均: 0', '個数: 2', '合計: 0'],
    ],
    [['1234.5'], ['平均: 1234.50', '個数: 1', '合計: 1234.50']],
    [
      ['1000000', '234567'],
      ['平均: 617283.50', '個数: 2', '合計: 1,234,567'],
    ],
    [Array.from({ length: 1234 }, () => 'x'), ['個数: 1,234']],
    [[], []],
  ])('%j → %j', (values, texts) => {
    expect(summaryTexts(values)).toEqual(texts);
  });
});

describe('cellNumber', () => {
  it.each<[string | null, number | null]>([
    ['0x1F', 31],
    ['0X1f', 31],
    ['0o17', 15],
    ['0b101', 5],
    ['-0x1F', null],
    ['0b102', null],
    ['-Infinity', -Infinity],
    ['+Infinity', Infinity],
    ['infinity', null],
    ['1e3', 1000],
    ['-2.5E-1', -0.25],
    ['.5', 0.5],
    ['5.', 5],
    ['  7  ', 7],
    ['\t\n', 0],
    ['1e', null],
    ['1,234', null],
    ['12abc', null],
    ['１２', null],
  ])('%j → %s', (value, number) => {
    expect(cellNumber(value)).toBe(number);
  });

  it('formats a whole number grouped and any other with two decimals', () => {
    expect(formatSummaryNumber(1234567)).toBe('1,234,567');
    expect(formatSummaryNumber(-1234.5)).toBe('-1234.50');
    expect(formatSummaryNumber(Infinity)).toBe('Infinity');
  });
});
