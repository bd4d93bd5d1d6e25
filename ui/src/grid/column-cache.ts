import type { ColumnEntry } from '../lib/column-list';

/**
 * Column settings by table name, kept for the life of the page: a sheet's widths, order, sort and
 * filters survive switching tabs, while everything else about its grid starts afresh.
 */
const cache = new Map<string, ColumnEntry[]>();

export function cachedColumns(table: string): ColumnEntry[] {
  return cache.get(table) ?? [];
}

export function cacheColumns(table: string, columns: ColumnEntry[]): void {
  cache.set(table, columns);
}

/** Drops what was kept for a table that no longer goes by that name. */
export function forgetColumns(table: string): void {
  cache.delete(table);
}
