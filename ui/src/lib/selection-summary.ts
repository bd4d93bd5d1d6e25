// What the status bar says about the selected cells: average, count and sum.
import { groupDigits } from './paging';

const DECIMAL = /^[+-]?(?:(?:[0-9]+(?:\.[0-9]*)?|\.[0-9]+)(?:[eE][+-]?[0-9]+)?|Infinity)$/;
const PREFIXED = /^0(?:[xX][0-9a-fA-F]+|[oO][0-7]+|[bB][01]+)$/;

/**
 * A selected value as a number: missing, empty and blank values count as 0; otherwise the
 * trimmed text must be a whole decimal number (sign, fraction, exponent, or Infinity) or an
 * unsigned 0x / 0o / 0b integer. Anything else (1,234 or 12abc) is no number: null.
 * The backend's invoke_summarize reads cells by the same rule, for rows the page does not hold.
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

/** How many of some values are numbers, and their total. */
export interface SummaryFigures {
  converted: number;
  sum: number;
}

export function figuresOf(values: readonly (string | null)[]): SummaryFigures {
  let converted = 0;
  let sum = 0;
  for (const value of values) {
    const number = cellNumber(value);
    if (number === null) continue;
    converted++;
    sum += number;
  }
  return { converted, sum };
}

/** The summary of `count` selected cells whose numbers are counted and added in `parts`. */
export function combineFigures(count: number, parts: readonly SummaryFigures[]): SelectionSummary {
  let converted = 0;
  let sum = 0;
  for (const part of parts) {
    converted += part.converted;
    sum += part.sum;
  }
  return converted === 0 ? { count } : { count, sum, average: sum / count };
}

export function summarize(values: readonly (string | null)[]): SelectionSummary {
  return combineFigures(values.length, [figuresOf(values)]);
}

/** A whole number with digit grouping (1,234,567); any other with two decimals (1234.50). */
export function formatSummaryNumber(value: number): string {
  return Number.isInteger(value) ? groupDigits(value) : value.toFixed(2);
}

/** The footer's texts in order: "平均: …", "個数: …", "合計: …", each only when it applies. */
export function summaryTextsOf({ count, sum, average }: SelectionSummary): string[] {
  const texts: string[] = [];
  if (average !== undefined) texts.push(`平均: ${formatSummaryNumber(average)}`);
  if (count !== 0) texts.push(`個数: ${groupDigits(count)}`);
  if (sum !== undefined) texts.push(`合計: ${formatSummaryNumber(sum)}`);
  return texts;
}

export function summaryTexts(values: readonly (string | null)[]): string[] {
  return summaryTextsOf(summarize(values));
}

/**
 * What the footer shows: a summary; or, while the backend sums rows the page does not hold, the
 * count alone; or the count and a notice when that failed.
 */
export type SelectionFooter =
  | { state: 'ready'; summary: SelectionSummary }
  | { state: 'pending'; count: number }
  | { state: 'failed'; count: number };

export const EMPTY_FOOTER: SelectionFooter = { state: 'ready', summary: { count: 0 } };

export const SUMMARY_FAILED_TEXT = '集計できませんでした';

export function footerTexts(footer: SelectionFooter): string[] {
  if (footer.state === 'ready') return summaryTextsOf(footer.summary);
  const texts = summaryTextsOf({ count: footer.count });
  return footer.state === 'failed' ? [...texts, SUMMARY_FAILED_TEXT] : texts;
}
