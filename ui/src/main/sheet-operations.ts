import type { Dispatch } from 'react';
import { invoke, openFileDialog } from '../bridge';
import { reopenArgs, type ReopenOptions } from '../lib/reopen';
import type { SheetEntry, SheetListAction } from '../lib/sheet-list';
import { loadSheetLayout } from './load-sheet-layout';

/** What the open-file dialog offers, in this order. */
export const OPEN_FILTERS = [
  { name: 'CSVファイル', extensions: ['csv'] },
  { name: 'すべてのファイル', extensions: ['*'] },
];

/**
 * Opens files one after another, so that their tabs come in the order given. A file the backend
 * refuses is skipped and never listed; the rest still open.
 */
export async function openPaths(
  paths: readonly string[],
  dispatch: Dispatch<SheetListAction>,
): Promise<void> {
  if (paths.length > 0) void loadSheetLayout();
  for (const path of paths) {
    try {
      const table = await invoke('invoke_open', { file: path });
      dispatch({ type: 'opened', table, path });
    } catch (error) {
      console.error('ファイルオープンエラー:', error);
    }
  }
}

/** Lets the user pick files and opens them; cancelling does nothing. */
export async function chooseAndOpenFiles(dispatch: Dispatch<SheetListAction>): Promise<void> {
  let paths: string[] | null;
  try {
    paths = await openFileDialog({ multiple: true, filters: OPEN_FILTERS });
  } catch (error) {
    console.error('ファイル選択エラー:', error);
    return;
  }
  if (paths) await openPaths(paths, dispatch);
}

export async function createBlankSheet(
  columns: number,
  records: number,
  dispatch: Dispatch<SheetListAction>,
): Promise<void> {
  void loadSheetLayout();
  try {
    const table = await invoke('invoke_create_sheet', { column: columns, record: records });
    dispatch({ type: 'created', table, columns, records });
  } catch (error) {
    console.error('新しいシート作成エラー:', error);
  }
}

/** Drops a sheet's table; the tab goes only once the backend has let it go. */
export async function closeSheet(
  table: string,
  dispatch: Dispatch<SheetListAction>,
): Promise<void> {
  try {
    await invoke('invoke_remove', { table });
    dispatch({ type: 'removed', table });
  } catch (error) {
    console.error('シート削除エラー:', error);
    dispatch({ type: 'closeFailed', table, detail: String(error) });
  }
}

/**
 * Closes a sheet whose table the backend is still filling: the tab goes at once and the backend
 * stops the import (or creation) and drops the table. When the filling had just ended, the
 * backend has nothing to stop and the table is removed as for a loaded sheet.
 */
export async function closeFillingSheet(
  table: string,
  dispatch: Dispatch<SheetListAction>,
): Promise<void> {
  dispatch({ type: 'removed', table });
  try {
    if (await invoke('invoke_cancel_import', { table })) return;
    await invoke('invoke_remove', { table });
  } catch (error) {
    // The tab is gone already; what is left of the table only takes room until the app ends.
    console.error('シート削除エラー:', error);
  }
}

/**
 * Reads a sheet's file again with `options` into a new table that takes the sheet's tab; the old
 * table is dropped once the tab shows the new one. A refused request leaves the sheet as it was
 * and says so.
 */
export async function reopenSheet(
  sheet: SheetEntry,
  options: ReopenOptions,
  dispatch: Dispatch<SheetListAction>,
): Promise<void> {
  let table: string;
  try {
    table = await invoke('invoke_open', reopenArgs(sheet.path, options));
  } catch (error) {
    console.error('ファイルオープンエラー:', error);
    dispatch({
      type: 'reopenFailed',
      table: sheet.table,
      message: 'ファイルを開き直せませんでした。シートはそのままです。',
      detail: String(error),
    });
    return;
  }
  dispatch({ type: 'reopened', table: sheet.table, to: table });
  try {
    await invoke('invoke_remove', { table: sheet.table });
  } catch (error) {
    // The tab shows the new table already; the old one only takes room until the app ends.
    console.error('シート削除エラー:', error);
  }
}
