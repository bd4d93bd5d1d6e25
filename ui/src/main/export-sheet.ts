import { documentsDir, invoke, saveFileDialog } from '../bridge';
import {
  exportArgs,
  exportSaveDialogOptions,
  type ExportOptions,
  type ExportSource,
} from '../lib/export-options';

/** The export toast, as the export drives it. */
export interface ExportToastControl {
  /** The toast of an export into `file`, written in `encoding`. */
  start: (file: string, encoding: string) => void;
  close: () => void;
}

/**
 * Asks where to write the export, then starts it; a cancelled save dialog sends nothing.
 * Answers whether the backend took the request.
 *
 * The toast is shown as the request goes out, not when its answer comes back: the backend's
 * "emit-finish" may arrive before that answer, and a toast started after it would never be
 * taken down. A refused request takes the toast down again at once. Failures of the steps are
 * not shown (a failed write arrives as the backend's failure event and turns the toast into an
 * error); each is logged with its own text so it can be traced.
 */
export async function exportThroughSaveDialog(
  source: ExportSource,
  options: ExportOptions,
  toast: ExportToastControl,
): Promise<boolean> {
  let documents: string;
  try {
    documents = await documentsDir();
  } catch (error) {
    console.error('ディレクトリ取得エラー:', error);
    return false;
  }

  let path: string | null;
  try {
    path = await saveFileDialog(exportSaveDialogOptions(documents));
  } catch (error) {
    console.error('ファイルダイアログエラー:', error);
    return false;
  }
  if (path === null) return false;

  toast.start(path, options.encoding);
  try {
    await invoke('invoke_export', exportArgs(path, source, options));
    return true;
  } catch (error) {
    toast.close();
    console.error('CSVエクスポートエラー:', error);
    return false;
  }
}
