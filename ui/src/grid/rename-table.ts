import { invoke } from '../bridge';
import { carryColumns } from './column-cache';

/**
 * Gives a sheet's table a new name. The sheet's view starts afresh under it, with the column
 * names and hidden columns the user set carried over to the new name; nothing stays under the old
 * name, so that a later table of that name does not inherit it.
 */
export async function renameTable(table: string, to: string): Promise<void> {
  await invoke('invoke_table_name_change', { old: table, new: to });
  carryColumns(table, to);
}
