import type { ExportReportPayload } from '../bridge/events';
import { blankRowsMessage, exportReportMessage } from './export-report';

/**
 * The toast that follows a dialog-driven export, or a save over a sheet's own file, from start to
 * end. A save carries the word it ends with (`done`), naming the file written.
 */
export type ExportToastState =
  | { phase: 'hidden' }
  | {
      phase: 'running';
      file?: string;
      encoding?: string;
      warning?: string;
      done?: string;
      /** The report of this toast's own file has come. */
      reported?: true;
    }
  | { phase: 'warned'; message: string }
  | { phase: 'done'; message: string; warning?: string }
  | { phase: 'failed'; message: string; detail?: string; saveBack?: true };

export type ExportToastAction =
  | { type: 'started'; file?: string; encoding?: string; done?: string }
  | { type: 'reported'; report: ExportReportPayload }
  | { type: 'finished' }
  | { type: 'failed'; message: string; detail?: string }
  /** The request itself was turned down: told whatever the toast shows. */
  | { type: 'refused'; message: string; detail?: string; saveBack?: boolean }
  | { type: 'closed' };

export const hiddenExportToast: ExportToastState = { phase: 'hidden' };

export function exportToastReducer(
  state: ExportToastState,
  action: ExportToastAction,
): ExportToastState {
  switch (action.type) {
    case 'started': {
      const { file, encoding, done } = action;
      return {
        phase: 'running',
        ...(file !== undefined && { file }),
        ...(encoding !== undefined && { encoding }),
        ...(done !== undefined && { done }),
      };
    }
    // Reports, finishes and failures also come from exports that show no toast (quick save);
    // they only matter while the toast's own export runs.
    case 'reported': {
      if (state.phase !== 'running' || action.report.file !== state.file) return state;
      const notes = [
        exportReportMessage(action.report, state.encoding ?? 'UTF-8'),
        blankRowsMessage(action.report),
      ].filter((note) => note !== null);
      const reported = { ...state, reported: true as const };
      return notes.length === 0 ? reported : { ...reported, warning: notes.join('\n') };
    }
    case 'finished':
      if (state.phase !== 'running') return state;
      // The finish names no file, and another export may end meanwhile: a save says it wrote
      // its file only once that file's own report, which comes just before its finish, is in.
      if (state.done !== undefined && !state.reported) return state;
      if (state.done !== undefined)
        return {
          phase: 'done',
          message: state.done,
          ...(state.warning !== undefined && { warning: state.warning }),
        };
      // Characters the encoding could not hold stay on screen until the user closes the note.
      return state.warning ? { phase: 'warned', message: state.warning } : hiddenExportToast;
    case 'failed':
      return state.phase === 'running'
        ? {
            phase: 'failed',
            message: action.message,
            detail: action.detail,
            ...(state.done !== undefined && { saveBack: true }),
          }
        : state;
    case 'refused':
      return {
        phase: 'failed',
        message: action.message,
        detail: action.detail,
        ...(action.saveBack && { saveBack: true }),
      };
    case 'closed':
      return hiddenExportToast;
  }
}
