import { invoke } from '../bridge';
import { forgetColumns } from './column-cache';

/**
 * Gives a sheet's table a new name. The sheet starts afresh under it (a new column list from the
 * backend), and the settings kept for the old name are dropped so that a later table of that name
 * does not inherit them.
 */
export async function renameTable(table: string, to: string): Promise<void> {
  await invoke('invoke_table_name_change', { old: table, new: to });
  forgetColumns(table);
}
