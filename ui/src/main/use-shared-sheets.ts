import { useCallback, useEffect, useRef } from 'react';
import { EMIT_SHEETS_WANTED, invoke, listen } from '../bridge';
import { buildColumnList, type ColumnEntry } from '../lib/column-list';
import { sharedSheets } from '../lib/console-sheets';
import type { SheetEntry } from '../lib/sheet-list';
import { cachedColumns, watchColumns } from '../grid/column-cache';

// Many changes come together (a grid's column list is rebuilt every second while its sheet
// loads, a resize changes it at every step): the list is sent once they settle.
const SETTLE_MS = 150;

/**
 * Shares the open sheets with the SQL console: their tab names, files, tables and columns (with
 * the names the user gave them), through the backend, which sends them on to every window. They
 * are sent whenever they change, and again whenever a console asks (one that has just opened).
 * A sheet whose grid has not been shown yet has no column list here: its columns are asked of
 * the backend.
 */
export function useSharedSheets(sheets: readonly SheetEntry[]): void {
  const sheetsRef = useRef(sheets);
  sheetsRef.current = sheets;
  /** Column lists of sheets never shown, by table, as the backend named their columns. */
  const asked = useRef(new Map<string, ColumnEntry[]>());
  /** Each sheet's state when its columns were last asked for: loading, loaded, being created. */
  const askedIn = useRef(new Map<string, string>());
  const lastSent = useRef<string | null>(null);
  const timer = useRef<number | undefined>(undefined);

  const send = useCallback((always: boolean) => {
    const list = sharedSheets(sheetsRef.current, (table) => {
      const kept = cachedColumns(table);
      return kept.length > 0 ? kept : (asked.current.get(table) ?? []);
    });
    const text = JSON.stringify(list);
    if (!always && text === lastSent.current) return;
    lastSent.current = text;
    void invoke('invoke_share_sheets', { sheets: list }).catch((error: unknown) => {
      lastSent.current = null;
      console.error('シート一覧の共有エラー:', error);
    });
  }, []);

  const soon = useCallback(() => {
    window.clearTimeout(timer.current);
    timer.current = window.setTimeout(() => send(false), SETTLE_MS);
  }, [send]);

  useEffect(() => {
    for (const sheet of sheets) {
      const state = `${sheet.status}${sheet.creating ? '+creating' : ''}`;
      if (askedIn.current.get(sheet.table) === state || cachedColumns(sheet.table).length > 0) {
        continue;
      }
      askedIn.current.set(sheet.table, state);
      const table = sheet.table;
      invoke('invoke_info', { table })
        .then((info) => {
          asked.current.set(table, buildColumnList([], info.columns));
          soon();
        })
        .catch(() => {
          // A table not there yet (a sheet being created) is asked again when its state changes.
        });
    }
    soon();
  }, [sheets, soon]);

  useEffect(() => watchColumns(soon), [soon]);
  useEffect(() => listen(EMIT_SHEETS_WANTED, () => send(true)), [send]);
  useEffect(() => () => window.clearTimeout(timer.current), []);
}
