import type { ColumnEntry, ColumnFilter, ColumnSorting } from './column-list';
import { dateValue } from './sql-text';

export type SortChoice = 'none' | ColumnSorting['sortOrder'];

/** What the sort and filter dialog of one column edits before "適用". */
export interface SortFilterDraft {
  order: SortChoice;
  sortType: ColumnSorting['sortType'];
  conditions: ColumnFilter[];
}

export const SORT_ORDERS: readonly { value: SortChoice; label: string }[] = [
  { value: 'none', label: '並べ替えなし' },
  { value: 'asc', label: '昇順 (小→大)' },
  { value: 'desc', label: '降順 (大→小)' },
];

export const SORT_TYPES: readonly { value: ColumnSorting['sortType']; label: string }[] = [
  { value: 'real', label: '数値' },
  { value: 'date', label: '日付' },
  { value: 'string', label: 'テキスト' },
];

/** Operators in the order offered, each with the sign shown before its value. */
export const FILTER_OPERATORS: readonly {
  value: ColumnFilter['operator'];
  label: string;
  /** A bootstrap-icons class, or the sign itself where the icon set has none. */
  icon: { className: string } | { sign: string };
}[] = [
  { value: '=', label: '等しい', icon: { sign: '=' } },
  { value: '<>', label: '等しくない', icon: { sign: '≠' } },
  { value: 'LIKE', label: '含む', icon: { className: 'bi-search' } },
  { value: '>', label: 'より大きい', icon: { sign: '>' } },
  { value: '<', label: 'より小さい', icon: { sign: '<' } },
];

export const COMPARE_TYPES: readonly {
  value: NonNullable<ColumnFilter['compareType']>;
  label: string;
}[] = [
  { value: 'real', label: '数値として比較' },
  { value: 'string', label: '文字として比較' },
  { value: 'date', label: '日付として比較' },
];

/** The condition both add buttons append. */
export function newCondition(): ColumnFilter {
  return { operator: '=', value: '' };
}

/** The dialog opens with the column's own sort and conditions, so applying keeps what it had. */
export function draftFor(entry: ColumnEntry): SortFilterDraft {
  return {
    order: entry.sorting?.sortOrder ?? 'none',
    sortType: entry.sorting?.sortType ?? 'string',
    conditions: entry.filters.map((filter) => ({ ...filter })),
  };
}

// What the backend reads as a number: an optional sign, digits with an optional fraction, an
// optional exponent; nothing around it. The text is sent as typed, so spaces make it unreadable.
const NUMBER = /^[+-]?(?:[0-9]+(?:\.[0-9]*)?|\.[0-9]+)(?:[eE][+-]?[0-9]+)?$/;

/** What '>' and '<' compare: numbers unless the condition asks for text or dates. */
function ordering(condition: ColumnFilter): 'real' | 'string' | 'date' | null {
  if (condition.operator !== '>' && condition.operator !== '<') return null;
  return condition.compareType ?? 'real';
}

/**
 * Why a condition cannot be sent, or null when it can. A numeric comparison needs a value that
 * reads as a number and a date comparison one that is a date; the backend refuses anything else,
 * and the page would not load.
 */
export function conditionProblem(condition: ColumnFilter): string | null {
  const kind = ordering(condition);
  if (kind === 'real' && !NUMBER.test(condition.value)) {
    return '数値として比較するには数値を入力してください';
  }
  if (kind === 'date' && dateValue(condition.value) === null) {
    return '日付として比較するには YYYY-MM-DD か YYYY-MM-DD HH:MM:SS の形で入力してください';
  }
  return null;
}

export function draftIsValid(draft: SortFilterDraft): boolean {
  return draft.conditions.every((condition) => conditionProblem(condition) === null);
}

/**
 * The column list after "適用" in the dialog of the column `origin`: its sort becomes the chosen
 * one (none removes it) and its conditions become the dialog's. The sheet sorts by one column: a
 * sort chosen here replaces another column's, while a dialog that chose no sort (a filter only)
 * leaves another column's sort as it was. Every other column keeps its conditions.
 */
export function applySortFilter(
  list: readonly ColumnEntry[],
  origin: string,
  draft: SortFilterDraft,
): ColumnEntry[] {
  return list.map((entry) => {
    const copy: ColumnEntry = { ...entry, filters: entry.filters.map((filter) => ({ ...filter })) };
    if (entry.origin !== origin) {
      if (draft.order !== 'none') delete copy.sorting;
      return copy;
    }
    delete copy.sorting;
    copy.filters = draft.conditions.map((condition) => ({ ...condition }));
    if (draft.order !== 'none') copy.sorting = { sortOrder: draft.order, sortType: draft.sortType };
    return copy;
  });
}
