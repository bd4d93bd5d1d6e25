/** A cell of the loaded page as [row, column] in grid positions. */
export type Match = readonly [number, number];

/** The cells of the loaded page, as the grid shows them (a missing value reads as empty). */
export interface SearchablePage {
  rows: number;
  columns: number;
  text: (row: number, column: number) => string | null;
}

/**
 * Every cell of the page whose text contains `query`, both lower-cased, row by row and left to
 * right. The query is used as typed, spaces included; a query of white space only finds nothing.
 */
export function findMatches(page: SearchablePage, query: string): Match[] {
  if (query.trim() === '') return [];
  const needle = query.toLowerCase();
  const matches: Match[] = [];
  for (let row = 0; row < page.rows; row++) {
    for (let column = 0; column < page.columns; column++) {
      if ((page.text(row, column) ?? '').toLowerCase().includes(needle)) {
        matches.push([row, column]);
      }
    }
  }
  return matches;
}

/** The match after (`step` 1) or before (`step` -1) the current one, wrapping at either end. */
export function stepMatch(current: number, count: number, step: 1 | -1): number {
  if (count === 0) return 0;
  return (((current + step) % count) + count) % count;
}

/** The counter beside the field: "3/12", or "0件" when nothing matched. */
export function matchCounter(current: number, count: number): string {
  return count === 0 ? '0件' : `${current + 1}/${count}`;
}
