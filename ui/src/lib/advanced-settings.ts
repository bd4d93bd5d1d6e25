import type { ColumnEntry } from './column-list';

/**
 * The list with display names taken from the grid's first row: the value in grid column p names
 * the p-th visible entry; empty values leave a name as it was, and hidden entries stay untouched.
 * The row itself stays a data row.
 */
export function namesFromFirstRow(
  list: readonly ColumnEntry[],
  firstRow: readonly (string | null)[],
): ColumnEntry[] {
  let position = 0;
  return list.map((entry) => {
    if (!entry.enable) return entry;
    const value = firstRow[position++];
    return value ? { ...entry, name: value } : entry;
  });
}

/** The list with one entry shown or hidden. */
export function setColumnShown(
  list: readonly ColumnEntry[],
  origin: string,
  enable: boolean,
): ColumnEntry[] {
  return list.map((entry) => (entry.origin === origin ? { ...entry, enable } : entry));
}

/** The list with one entry's display name replaced. */
export function setColumnName(
  list: readonly ColumnEntry[],
  origin: string,
  name: string,
): ColumnEntry[] {
  return list.map((entry) => (entry.origin === origin ? { ...entry, name } : entry));
}

/** "3 / 5 列表示中": visible entries of all. */
export function shownCountText(list: readonly ColumnEntry[]): string {
  const shown = list.filter((entry) => entry.enable).length;
  return `${shown} / ${list.length} 列表示中`;
}

/** A table name the backend can be asked to use: not empty, and not only white space. */
export function isUsableTableName(name: string): boolean {
  return name.trim() !== '';
}
