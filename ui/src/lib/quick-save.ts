import type { ExportArgs } from '../bridge/commands';
import { SYSTEM_COLUMNS } from './column-list';

export const CSV_FILTERS = [{ name: 'CSVファイル', extensions: ['csv'] }];

/** The file name offered in the save dialog: the sheet's name, as a .csv file. */
export function csvFileName(sheetName: string): string {
  return sheetName.endsWith('.csv') ? sheetName : `${sheetName}.csv`;
}

/** The data columns of a sheet, in table order, without the bookkeeping ones a CSV never holds. */
export function dataColumns(columns: readonly string[]): string[] {
  return columns.filter((column) => !SYSTEM_COLUMNS.has(column));
}

/** Where the save dialog starts: the file name inside the user's Documents folder. */
export function defaultSavePath(documentsDir: string, sheetName: string): string {
  return `${documentsDir}/${csvFileName(sheetName)}`;
}

/**
 * The export request of a quick save: the whole sheet as UTF-8 with a byte-order mark (so that
 * spreadsheet programs detect the encoding), CRLF line ends and every field quoted.
 */
export function quickSaveExportArgs(
  filename: string,
  table: string,
  columns: string[],
): ExportArgs {
  return {
    filename,
    table,
    columns,
    limit: 1000,
    offset: 0,
    encoding: 'UTF-8',
    // The backend takes the line ending as its escaped spelling, four characters long.
    lineEnding: '\\r\\n',
    quoteMode: 'all',
    bom: true,
    all: true,
  };
}
