import { documentsDir, invoke, saveFileDialog } from '../bridge';
import { CSV_FILTERS, dataColumns, defaultSavePath, quickSaveExportArgs } from '../lib/quick-save';

export interface QuickSaveSheet {
  table: string;
  name: string;
}

/**
 * Writes a sheet out as CSV after asking only where to. Nothing is shown to the user on success
 * or failure; each failing step is logged with its own text so a failure can be traced.
 */
export async function saveSheetAsCsv(sheet: QuickSaveSheet): Promise<void> {
  let columns: string[];
  try {
    const info = await invoke('invoke_info', { table: sheet.table });
    columns = dataColumns(info.columns);
  } catch (error) {
    console.error('カラム情報取得エラー:', error);
    return;
  }

  let documents: string;
  try {
    documents = await documentsDir();
  } catch (error) {
    console.error('ディレクトリ取得エラー:', error);
    return;
  }

  let path: string | null;
  try {
    path = await saveFileDialog({
      defaultPath: defaultSavePath(documents, sheet.name),
      filters: CSV_FILTERS,
    });
  } catch (error) {
    console.error('ファイルダイアログエラー:', error);
    return;
  }
  if (path === null) return;

  try {
    await invoke('invoke_export', quickSaveExportArgs(path, sheet.table, columns));
    console.log('CSV保存完了:', path);
  } catch (error) {
    console.error('CSV保存エラー:', error);
  }
}
