import type { SharedColumn, SharedSheet } from '../bridge/commands';
import { columnLetter } from './column-letters';
import { SYSTEM_COLUMNS, type ColumnEntry } from './column-list';
import { baseName } from './file-path';
import type { SheetEntry } from './sheet-list';
import { sqlName } from './sql-name';

/**
 * A column's own letter: the one the grid gives it by its place among the table's data columns
 * (`col_3` is C). Null for a column of another name (one the console added): its place is not
 * known here.
 */
function defaultLetter(origin: string): string | null {
  const match = /^col_([1-9][0-9]*)$/.exec(origin);
  return match ? columnLetter(Number(match[1]) - 1) : null;
}

/**
 * The columns of a sheet as the console lists them: the table's data columns, each with the name
 * the user gave it, or null where it still shows its letter.
 */
export function sharedColumns(entries: readonly ColumnEntry[]): SharedColumn[] {
  return entries
    .filter((entry) => !SYSTEM_COLUMNS.has(entry.origin))
    .map((entry) => ({
      column: entry.origin,
      name: entry.name !== '' && entry.name !== defaultLetter(entry.origin) ? entry.name : null,
    }));
}

/**
 * The open sheets, in tab order, as the main window hands them to the console: each one's tab
 * name, file, table and columns. `columnsOf` gives a table's column list, empty while it is not
 * known yet.
 */
export function sharedSheets(
  sheets: readonly SheetEntry[],
  columnsOf: (table: string) => readonly ColumnEntry[],
): SharedSheet[] {
  return sheets.map((sheet) => ({
    table: sheet.table,
    label: sheet.name,
    file: sheet.path,
    columns: sharedColumns(columnsOf(sheet.table)),
  }));
}

/** The file's name and the folder it lies in, as the list shows them; both "" for no file. */
export function fileParts(path: string): { name: string; folder: string } {
  if (path === '') return { name: '', folder: '' };
  const name = baseName(path);
  return { name, folder: path.slice(0, path.length - name.length).replace(/[\\/]+$/, '') || '/' };
}

/** One completion: the name the list shows, the text written for it, and a note beside it. */
export interface NameCompletion {
  label: string;
  type: string;
  apply: string;
  detail?: string;
}

/** The SQL editor's completion schema: each table with its columns, written as typed names. */
export type CompletionSchema = Record<
  string,
  { self: NameCompletion; children: readonly NameCompletion[] }
>;

/**
 * The schema the SQL editor completes names from: every sheet's table (noted with its tab name),
 * and after a table's name and a dot its columns (noted with the names the user gave them). The
 * text written is quoted as `sqlName` quotes it. Dots in a table name are escaped, since the
 * editor reads a dot in a key as a schema's separator.
 */
export function completionSchema(sheets: readonly SharedSheet[]): CompletionSchema {
  const schema: CompletionSchema = {};
  for (const sheet of sheets) {
    schema[sheet.table.replaceAll('.', '\\.')] = {
      self: { label: sheet.table, type: 'type', apply: sqlName(sheet.table), detail: sheet.label },
      children: sheet.columns.map((column) => ({
        label: column.column,
        type: 'property',
        apply: sqlName(column.column),
        ...(column.name !== null ? { detail: column.name } : {}),
      })),
    };
  }
  return schema;
}
