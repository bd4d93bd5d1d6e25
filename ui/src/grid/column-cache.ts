import type { ColumnEntry } from '../lib/column-list';

/**
 * Column settings by table name, kept for the life of the page: a sheet's widths, order, sort and
 * filters survive switching tabs, while everything else about its grid starts afresh.
 */
const cache = new Map<string, ColumnEntry[]>();

/** Who hears of every change to the kept lists (the sheets shared with the console). */
const watchers = new Set<() => void>();

/** Calls `changed` after every change to a kept list, until the returned function is called. */
export function watchColumns(changed: () => void): () => void {
  watchers.add(changed);
  return () => {
    watchers.delete(changed);
  };
}

function tellWatchers(): void {
  for (const changed of watchers) changed();
}

export function cachedColumns(table: string): ColumnEntry[] {
  return cache.get(table) ?? [];
}

export function cacheColumns(table: string, columns: ColumnEntry[]): void {
  cache.set(table, columns);
  tellWatchers();
}

/** Tables whose kept list came over from their old name and has not been built on since. */
const carried = new Set<string>();

/**
 * Hands what was kept for a table on to its new name, and drops it under the old one so that a
 * later table of that name does not inherit it. The display names, hidden columns, order and
 * widths are the user's and outlive the rename; the sort and filters do not, as the renamed
 * sheet's page starts afresh.
 */
export function carryColumns(from: string, to: string): void {
  const kept = cache.get(from);
  cache.delete(from);
  if (!kept) return;
  cache.set(
    to,
    kept.map(({ sorting: _sorting, ...entry }) => ({ ...entry, filters: [] })),
  );
  carried.add(to);
  tellWatchers();
}

/** Whether the list kept for `table` came over from its old name; true once only. */
export function takeCarried(table: string): boolean {
  return carried.delete(table);
}
