import type { FilterCondition } from '../bridge/commands';
import { columnLetter } from './column-letters';
import { dateValue, sqlString } from './sql-text';

/** How a column is sorted: the direction and whether its text, number or date is compared. */
export interface ColumnSorting {
  sortOrder: 'asc' | 'desc';
  sortType: 'string' | 'real' | 'date';
}

/**
 * One filter condition on a column; `compareType` only matters for '>' and '<'. A date comparison
 * keeps the date as typed (YYYY-MM-DD or YYYY-MM-DD HH:MM:SS), so the dialog shows it as such.
 */
export interface ColumnFilter {
  operator: '=' | '<>' | 'LIKE' | '>' | '<';
  value: string;
  compareType?: 'real' | 'string' | 'date';
}

/** A column of a sheet as the grid shows it: `origin` is its table column, `name` its letter. */
export interface ColumnEntry {
  origin: string;
  name: string;
  index: number;
  enable: boolean;
  width: number;
  /** The user set the width by hand: it is not measured again. */
  resized?: boolean;
  sorting?: ColumnSorting;
  filters: ColumnFilter[];
}

export const DEFAULT_COLUMN_WIDTH = 150;

/** Bookkeeping columns of a sheet table; the user never sees them. */
export const SYSTEM_COLUMNS: ReadonlySet<string> = new Set(['id', 'ordinal', 'deleted_at']);

function copyEntry(entry: ColumnEntry): ColumnEntry {
  const copy = { ...entry, filters: entry.filters.map((filter) => ({ ...filter })) };
  if (entry.sorting) copy.sorting = { ...entry.sorting };
  return copy;
}

// Every function hands back fresh entries whose `index` is their place in the list, so callers may
// keep the old list (for undo, or React's change detection) without it ever changing under them.
function renumber(list: readonly ColumnEntry[]): ColumnEntry[] {
  return list.map((entry, index) => ({ ...copyEntry(entry), index }));
}

// List positions of the visible entries, in order.
function visibleSlots(list: readonly ColumnEntry[]): number[] {
  const slots: number[] = [];
  list.forEach((entry, at) => {
    if (entry.enable) slots.push(at);
  });
  return slots;
}

/**
 * The column list for a table's column names, carried over from the list shown before. Columns
 * the user already had keep their place, width, sort and filters, so reloading a sheet does not
 * undo a move or a resize; they get the letter of their place among the received names and are
 * shown again. New columns are added at the end, as wide as the column shown at that place before
 * (the default width when there is none). Entries whose column is gone stay where they are.
 */
export function buildColumnList(
  previous: readonly ColumnEntry[],
  names: readonly string[],
  /** Columns the user already had keep their display name and visibility too (a renamed table). */
  keepNames = false,
): ColumnEntry[] {
  const letters = new Map<string, string>();
  for (const name of names) {
    if (!SYSTEM_COLUMNS.has(name) && !letters.has(name)) {
      letters.set(name, columnLetter(letters.size));
    }
  }

  const shownBefore = previous.filter((entry) => entry.enable);
  const result = previous.map((entry) => {
    const letter = letters.get(entry.origin);
    return letter === undefined || keepNames
      ? copyEntry(entry)
      : { ...copyEntry(entry), name: letter, enable: true };
  });

  const known = new Set(previous.map((entry) => entry.origin));
  let position = 0;
  for (const [origin, letter] of letters) {
    if (!known.has(origin)) {
      result.push({
        origin,
        name: letter,
        index: 0,
        enable: true,
        width: shownBefore[position]?.width ?? DEFAULT_COLUMN_WIDTH,
        filters: [],
      });
    }
    position++;
  }
  return renumber(result);
}

/** The entries the grid shows, in display order. */
export function visibleColumns(list: readonly ColumnEntry[]): ColumnEntry[] {
  return list.filter((entry) => entry.enable);
}

/**
 * The list after the grid moved the visible column at `from` to visible position `to`. Hidden
 * entries stay exactly where they are: only the visible entries trade places among the slots they
 * occupy. Positions outside the visible columns change nothing.
 */
export function moveColumn(list: readonly ColumnEntry[], from: number, to: number): ColumnEntry[] {
  const slots = visibleSlots(list);
  const isSlot = (position: number) =>
    Number.isInteger(position) && position >= 0 && position < slots.length;
  if (!isSlot(from) || !isSlot(to)) return renumber(list);

  const shown = slots.map((at) => list[at]);
  const [moved] = shown.splice(from, 1);
  shown.splice(to, 0, moved);
  const result = [...list];
  slots.forEach((at, position) => {
    result[at] = shown[position];
  });
  return renumber(result);
}

// A copy of the list with one visible entry changed; an unknown position changes nothing.
function changeVisible(
  list: readonly ColumnEntry[],
  visiblePosition: number,
  change: (entry: ColumnEntry) => ColumnEntry,
): ColumnEntry[] {
  const at = visibleSlots(list)[visiblePosition];
  const result = renumber(list);
  if (at !== undefined) result[at] = change(result[at]);
  return result;
}

/** The list after the visible column at `visiblePosition` was given a new width. */
export function resizeColumn(
  list: readonly ColumnEntry[],
  visiblePosition: number,
  width: number,
): ColumnEntry[] {
  return changeVisible(list, visiblePosition, (entry) => ({ ...entry, width, resized: true }));
}

/** The list with the widths of the named columns (by origin, shown or not) replaced. */
export function setColumnWidths(
  list: readonly ColumnEntry[],
  widthsByOrigin: ReadonlyMap<string, number>,
): ColumnEntry[] {
  return renumber(list).map((entry) => ({
    ...entry,
    width: widthsByOrigin.get(entry.origin) ?? entry.width,
  }));
}

/**
 * The list after a header's sort menu was used: choosing the direction the column already sorts
 * by turns its sort off, any other choice sorts it by text in that direction. Only one column
 * sorts at a time, so every other sort is dropped.
 */
export function toggleHeaderSort(
  list: readonly ColumnEntry[],
  visiblePosition: number,
  order: 'asc' | 'desc',
): ColumnEntry[] {
  const at = visibleSlots(list)[visiblePosition];
  if (at === undefined) return renumber(list);
  return renumber(list).map((entry, position) => {
    const { sorting, ...rest } = entry;
    if (position !== at || sorting?.sortOrder === order) return rest;
    return { ...rest, sorting: { sortOrder: order, sortType: 'string' } };
  });
}

const SORT_SUFFIX: Readonly<Record<ColumnSorting['sortType'], string>> = {
  string: '',
  real: '_real',
  date: '_date',
};

/**
 * The sort to ask the backend for: the first shown column with a sort, keyed by the table column
 * it compares (the text, or its number or date companion). A hidden column's sort is not sent:
 * rows would come back in an order the user cannot see the reason for.
 */
export function orderArgument(list: readonly ColumnEntry[]): Record<string, 'asc' | 'desc'> {
  const sorted = list.find((entry) => entry.enable && entry.sorting);
  if (!sorted?.sorting) return {};
  return { [sorted.origin + SORT_SUFFIX[sorted.sorting.sortType]]: sorted.sorting.sortOrder };
}

/**
 * The filter conditions to send, from every column (hidden ones too: hiding a column does not
 * lift its filter) in list order. Text comparisons get a string literal, LIKE matches anywhere in
 * the text, and '>' / '<' compare the number companion unless the filter asks for text or a date.
 * A date is compared as the date companion holds it, in Unix seconds; a text that is no date is
 * sent as typed, which the backend refuses rather than matching nothing.
 */
export function filtersArgument(list: readonly ColumnEntry[]): FilterCondition[] {
  return list.flatMap((entry) =>
    entry.filters.map(({ operator, value, compareType }) => {
      switch (operator) {
        case 'LIKE':
          return { column: entry.origin, operator, value: sqlString('%' + value + '%') };
        case '>':
        case '<':
          if (compareType === 'date') {
            const seconds = dateValue(value);
            return {
              column: entry.origin + '_date',
              operator,
              value: seconds === null ? value : String(seconds),
            };
          }
          if (compareType !== 'string') {
            return { column: entry.origin + '_real', operator, value };
          }
          return { column: entry.origin, operator, value: sqlString(value) };
        default:
          return { column: entry.origin, operator, value: sqlString(value) };
      }
    }),
  );
}
