// What the status bar says about the selected cells: average, count and sum.
import { groupDigits } from './paging';

const DECIMAL = /^[+-]?(?:(?:[0-9]+(?:\.[0-9]*)?|\.[0-9]+)(?:[eE][+-]?[0-9]+)?|Infinity)$/;
const PREFIXED = /^0(?:[xX][0-9a-fA-F]+|[oO][0-7]+|[bB][01]+)$/;

/**
 * A selected value as a number: missing, empty and blank values count as 0; otherwise the
 * trimmed text must be a whole decimal number (sign, fraction, exponent, or Infinity) or an
 * unsigned 0x / 0o / 0b integer. Anything else (1,234 or 12abc) is no number: null.
 */
export function cellNumber(value: string | null | undefined): number | null {
  const text = (value ?? '').trim();
  if (text === '') return 0;
  if (DECIMAL.test(text) || PREFIXED.test(text)) return Number(text);
  return null;
}

export interface SelectionSummary {
  count: number;
  /** Absent when no value was a number. */
  sum?: number;
  /** The sum over every selected value, numbers or not; absent with the sum. */
  average?: number;
}

export function summarize(values: readonly (string | null)[]): SelectionSummary {
  const numbers = values.map(cellNumber).filter((value): value is number => value !== null);
  if (numbers.length === 0) return { count: values.length };
  const sum = numbers.reduce((total, value) => total + value, 0);
  return { count: values.length, sum, average: sum / values.length };
}

/** A whole number with digit grouping (1,234,567); any other with two decimals (1234.50). */
export function formatSummaryNumber(value: number): string {
  return Number.isInteger(value) ? groupDigits(value) : value.toFixed(2);
}

/** The footer's texts in order: "平均: …", "個数: …", "合計: …", each only when it applies. */
export function summaryTexts(values: readonly (string | null)[]): string[] {
  const { count, sum, average } = summarize(values);
  const texts: string[] = [];
  if (average !== undefined) texts.push(`平均: ${formatSummaryNumber(average)}`);
  if (count !== 0) texts.push(`個数: ${groupDigits(count)}`);
  if (sum !== undefined) texts.push(`合計: ${formatSummaryNumber(sum)}`);
  return texts;
}
