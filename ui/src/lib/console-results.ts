// The SQL console's bookkeeping of its runs: what is asked of the backend and how results count.

/** The most data rows a result tab shows; more would make the windows slow to move and paint. */
export const CONSOLE_ROW_LIMIT = 100_000;

/** The arguments of a run: column names first, and one row past the limit to tell a cut. */
export function consoleQueryArgs(query: string) {
  return { query, header: true, limit: CONSOLE_ROW_LIMIT + 1 };
}

export interface ConsoleResult {
  /** Column names, from the first row of the answer. */
  names: string[];
  rows: string[][];
  /** More rows came than the tab shows. */
  cut: boolean;
}

/**
 * A run's answer as a result tab: the first row names the columns (a statement without result
 * columns gives an empty answer), at most CONSOLE_ROW_LIMIT data rows follow.
 */
export function consoleResult(answer: readonly (readonly string[])[]): ConsoleResult {
  const [names = [], ...rows] = answer;
  const cut = rows.length > CONSOLE_ROW_LIMIT;
  return {
    names: [...names],
    rows: (cut ? rows.slice(0, CONSOLE_ROW_LIMIT) : rows).map((row) => [...row]),
    cut,
  };
}

/** "3行" and "2列" of a result's badges: data rows, and columns. */
export function resultCounts(result: ConsoleResult): { rows: number; columns: number } {
  return { rows: result.rows.length, columns: result.names.length };
}

/** "実行" runs only real text, and not while a run is waiting. */
export function canRun(query: string, running: boolean): boolean {
  return !running && query.trim() !== '';
}

/** The backend's text for a statement the console stopped. */
export function wasStopped(error: string): boolean {
  return error === 'interrupted';
}

/** Rows sorted by one column as text, numbers by value; a copy, the rows themselves unchanged. */
export function sortRows(
  rows: readonly string[][],
  column: number,
  direction: 'asc' | 'desc',
): string[][] {
  const collator = new Intl.Collator('ja', { numeric: true });
  const sign = direction === 'asc' ? 1 : -1;
  return [...rows].sort((a, b) => sign * collator.compare(a[column] ?? '', b[column] ?? ''));
}
