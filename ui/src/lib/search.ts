import type { SearchReply } from '../bridge/commands';
import type { GridRow, PageModel } from './page-model';
import { groupDigits } from './paging';

/** A cell of the page as [row, column] in grid positions. */
export type Match = readonly [number, number];

/** At most this many matches are listed: enough to step through, cheap to highlight. */
export const MATCH_CAP = 100_000;

/** The matches of a search; `capped` when the page holds more than are listed. */
export interface Matches {
  matches: Match[];
  capped: boolean;
}

/** The cells of a page, as the grid shows them (a missing value reads as empty). */
export interface SearchablePage {
  rows: number;
  columns: number;
  text: (row: number, column: number) => string | null;
}

/** Whether a search for `query` looks for anything: white space only finds nothing. */
export function isSearchable(query: string): boolean {
  return query.trim() !== '';
}

/** Whether a cell's text (missing reads as empty) contains the lower-cased query. */
function holds(text: string | null | undefined, needle: string): boolean {
  return (text ?? '').toLowerCase().includes(needle);
}

/**
 * Every cell of the page whose text contains `query`, both lower-cased, row by row and left to
 * right, at most `cap` of them. The query is used as typed, spaces included; a query of white
 * space only finds nothing.
 */
export function findMatches(page: SearchablePage, query: string, cap = MATCH_CAP): Matches {
  const matches: Match[] = [];
  if (!isSearchable(query)) return { matches, capped: false };
  const needle = query.toLowerCase();
  for (let row = 0; row < page.rows; row++) {
    for (let column = 0; column < page.columns; column++) {
      if (holds(page.text(row, column), needle)) {
        if (matches.length === cap) return { matches, capped: true };
        matches.push([row, column]);
      }
    }
  }
  return { matches, capped: false };
}

/**
 * The backend's matches among a page's stored rows as it was read: base row indexes and column
 * indexes (into the shown columns), in page order, and whether it stopped at its cap.
 */
export type StoredMatches = SearchReply;

/**
 * The matches of a page of which only some rows are held, as if every row were: the backend's
 * matches among the stored rows, placed where those rows are shown, with the rows the grid holds
 * itself (inserted, appended, edited) searched here instead and deleted rows left out. When the
 * backend stopped at its cap nothing after its last match can be placed, so the list ends there.
 */
export function mergeMatches(
  page: PageModel,
  stored: StoredMatches,
  shown: readonly string[],
  query: string,
  cap = MATCH_CAP,
): Matches {
  const matches: Match[] = [];
  if (!isSearchable(query)) return { matches, capped: false };
  const needle = query.toLowerCase();
  const indexes = shown.map((origin) => page.columns.indexOf(origin));
  const lastKnown = stored.capped ? (stored.rows[stored.rows.length - 1] ?? -1) : Infinity;
  const edited = page.editedBases();
  let full = false;
  let beyond = false;

  const add = (row: number, column: number) => {
    if (matches.length === cap) full = true;
    else matches.push([row, column]);
  };
  const searchRow = (row: GridRow, index: number) => {
    indexes.forEach((cell, column) => {
      if (cell >= 0 && holds(row.cells[cell], needle)) add(index, column);
    });
  };

  let next = 0; // the next stored match
  let nextEdited = 0;
  page.forEachRun((run, first) => {
    if (full || beyond) return;
    if (run.kind === 'rows') {
      run.rows.forEach((row, i) => searchRow(row, first + i));
      return;
    }
    const end = run.start + run.count;
    // Matches and edits of rows deleted here, before this run, are passed over.
    while (next < stored.rows.length && stored.rows[next] < run.start) next++;
    while (nextEdited < edited.length && edited[nextEdited] < run.start) nextEdited++;
    while (!full) {
      const storedBase = next < stored.rows.length ? stored.rows[next] : Infinity;
      const editedBase = nextEdited < edited.length ? edited[nextEdited] : Infinity;
      const base = Math.min(storedBase, editedBase);
      if (base >= end) break;
      if (base > lastKnown) {
        beyond = true;
        break;
      }
      const index = first + base - run.start;
      if (base === editedBase) {
        while (next < stored.rows.length && stored.rows[next] === base) next++;
        nextEdited++;
        const row = page.storedRow(base);
        if (row) searchRow(row, index);
      } else {
        add(index, stored.columns[next]);
        next++;
      }
    }
  });
  return { matches, capped: full || stored.capped };
}

/** The match after (`step` 1) or before (`step` -1) the current one, wrapping at either end. */
export function stepMatch(current: number, count: number, step: 1 | -1): number {
  if (count === 0) return 0;
  return (((current + step) % count) + count) % count;
}

/**
 * The counter beside the field, its figures grouped like the toolbar's: "3/1,234", or "0件" when
 * nothing matched; "3/100,000+" when the page holds more matches than are listed.
 */
export function matchCounter(current: number, count: number, capped = false): string {
  if (count === 0) return '0件';
  return `${groupDigits(current + 1)}/${groupDigits(count)}${capped ? '+' : ''}`;
}
