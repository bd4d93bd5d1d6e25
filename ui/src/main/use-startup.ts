import { useEffect, type Dispatch } from 'react';
import {
  EMIT_ERROR,
  EMIT_IMPORT_REPORT,
  EMIT_PROGRESS,
  EMIT_OPEN,
  SHELL_DROP,
  SHELL_OPEN,
  appVersion,
  failureOf,
  invoke,
  listen,
  openedPaths,
  setWindowTitle,
  type DropPayload,
  type ErrorPayload,
  type ImportReportPayload,
  type ProgressPayload,
  type OpenPayload,
} from '../bridge';
import { installKeyboardRules } from '../common/keyboard-rules';
import { followSystemTheme } from '../common/theme';
import { useBusy } from '../common/use-busy';
import { importWarning } from '../lib/import-report';
import type { SheetListAction } from '../lib/sheet-list';
import { loadSheetLayout } from './load-sheet-layout';
import { openPaths } from './sheet-operations';

/**
 * Brings the main window up behind the busy overlay: title, theme, drop and backend events, the
 * files named on the command line and those another start handed over, then the key rules.
 * Undone on unmount.
 */
export function useStartup(dispatch: Dispatch<SheetListAction>): void {
  const { begin } = useBusy();

  useEffect(() => {
    const end = begin();
    let disposed = false;
    const cleanups: (() => void)[] = [];
    // Something set up after an unmount is undone at once.
    const keep = (cleanup: () => void) => (disposed ? cleanup() : cleanups.push(cleanup));

    const start = async () => {
      try {
        await setWindowTitle(`Tabvista v${await appVersion()}`);
      } catch (error) {
        console.error('バージョン取得エラー:', error);
      }
      if (disposed) return;

      keep(followSystemTheme());
      keep(
        listen<DropPayload>(SHELL_DROP, ({ payload }) => void openPaths(payload.paths, dispatch)),
      );
      keep(
        listen<DropPayload>(SHELL_OPEN, ({ payload }) => void openPaths(payload.paths, dispatch)),
      );
      // Listened to before any file is opened: a small file's import can finish before the reply
      // to its open request, and an event sent with no listener would be lost.
      keep(
        listen<OpenPayload>(EMIT_OPEN, ({ payload }) => {
          if (typeof payload === 'string') dispatch({ type: 'finished', table: payload });
        }),
      );
      keep(
        listen<ProgressPayload>(EMIT_PROGRESS, ({ payload }) => {
          if (typeof payload?.table === 'string')
            dispatch({
              type: 'progressed',
              table: payload.table,
              bytesRead: payload.bytesRead,
              bytesTotal: payload.bytesTotal,
              rows: payload.rows,
            });
        }),
      );
      keep(
        listen<ImportReportPayload>(EMIT_IMPORT_REPORT, ({ payload }) => {
          if (typeof payload?.table === 'string')
            dispatch({
              type: 'reported',
              table: payload.table,
              encoding: payload.encoding,
              ...(typeof payload.delimiter === 'string' && { delimiter: payload.delimiter }),
              warning: importWarning(payload),
            });
        }),
      );
      keep(
        listen<ErrorPayload>(EMIT_ERROR, ({ payload }) => {
          if (payload?.kind === 'import' || payload?.kind === 'create')
            dispatch({
              type: 'failed',
              table: payload.table,
              kind: payload.kind,
              ...failureOf(payload),
            });
        }),
      );

      try {
        await openPaths(await invoke('invoke_init'), dispatch);
      } catch {
        // No command-line files to show; the start screen stays.
      }
      if (disposed) return;
      // Files another start handed over while this page was loading; later ones come as
      // shell-open, listened to above.
      try {
        await openPaths(await openedPaths(), dispatch);
      } catch (error) {
        console.error('ファイル受け取りエラー:', error);
      }
      if (disposed) return;

      keep(installKeyboardRules());
      // The sheet view's code is fetched once the start screen is up, not with it: a file dropped
      // soon after then shows its first rows without waiting for the grid's code.
      const prefetch = setTimeout(() => void loadSheetLayout(), 0);
      keep(() => clearTimeout(prefetch));
    };

    void start().finally(end);
    return () => {
      disposed = true;
      cleanups.forEach((cleanup) => cleanup());
      end();
    };
  }, [begin, dispatch]);
}
