import { describe, expect, it } from 'vitest';
import {
  cellNumber,
  combineFigures,
  figuresOf,
  footerTexts,
  formatSummaryNumber,
  summaryTexts,
} from '../src/lib/selection-summary';
// The same table is read by the backend's tests: both sides read a cell as the same number.
import numberTable from '../../tests/fixtures/status-bar-numbers.json?raw';

/** "-0", "Infinity" and "-Infinity" stand for the numbers JSON cannot write. */
const numberCases = (
  JSON.parse(numberTable) as { text: string; number: number | string | null }[]
).map(({ text, number }): [string, number | null] => [
  text,
  typeof number === 'string' ? Number(number) : number,
]);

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
    [Array.from({ length: 1500 }, () => 'x'), ['個数: 1,500']],
    [[], []],
  ])('%j → %j', (values, texts) => {
    expect(summaryTexts(values)).toEqual(texts);
  });
});

describe('cellNumber', () => {
  it('reads the shared table of cells as the backend does', () => {
    expect(numberCases.length).toBeGreaterThan(50);
    for (const [text, number] of numberCases) {
      expect([text, cellNumber(text)]).toEqual([text, number]);
      if (number !== null) expect(Object.is(cellNumber(text), number)).toBe(true);
    }
  });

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

describe('figures gathered in parts', () => {
  it('adds the parts as if the values had been summed at once', () => {
    const values = ['10', 'abc', '', '0x10', '1,5', '2.5'];
    const parts = [figuresOf(values.slice(0, 2)), figuresOf(values.slice(2)), figuresOf([])];
    expect(combineFigures(values.length, parts)).toEqual({ count: 6, sum: 28.5, average: 4.75 });
    // A backend's part with no number adds nothing, and no number at all means no sum.
    expect(combineFigures(4, [{ converted: 0, sum: 0 }, figuresOf(['x'])])).toEqual({ count: 4 });
    expect(
      combineFigures(2, [
        { converted: 1, sum: Infinity },
        { converted: 1, sum: -Infinity },
      ]).sum,
    ).toBeNaN();
  });

  it('shows the count alone while the rest is on its way, and a notice when it failed', () => {
    expect(footerTexts({ state: 'pending', count: 1000000 })).toEqual(['個数: 1,000,000']);
    expect(footerTexts({ state: 'failed', count: 3 })).toEqual(['個数: 3', '集計できませんでした']);
    expect(
      footerTexts({ state: 'ready', summary: { count: 2000, sum: 3000, average: 1.5 } }),
    ).toEqual(['平均: 1.50', '個数: 2,000', '合計: 3,000']);
  });
});
