/**
 * The rows a write must have fetched before it is recorded: from its first row to its last. Rows
 * past the end of a page of `length` rows are appended; they need the page's last row instead,
 * whose ordinal the appended ones follow (`appends` says so).
 */
export function writeSpan(
  rows: readonly number[],
  length: number,
): { first: number; last: number; appends: boolean } {
  let first = Infinity;
  let last = -1;
  for (const row of rows) {
    first = Math.min(first, row);
    last = Math.max(last, row);
  }
  const appends = last >= length;
  if (appends) last = length - 1;
  first = Math.min(first, last);
  return { first, last, appends };
}
