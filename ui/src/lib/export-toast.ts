import type { ExportReportPayload } from '../bridge/events';
import { blankRowsMessage, exportReportMessage } from './export-report';

/** The toast that follows a dialog-driven export from start to end. */
export type ExportToastState =
  | { phase: 'hidden' }
  | { phase: 'running'; file?: string; encoding?: string; warning?: string }
  | { phase: 'warned'; message: string }
  | { phase: 'failed'; message: string; detail?: string };

export type ExportToastAction =
  | { type: 'started'; file?: string; encoding?: string }
  | { type: 'reported'; report: ExportReportPayload }
  | { type: 'finished' }
  | { type: 'failed'; message: string; detail?: string }
  | { type: 'closed' };

export const hiddenExportToast: ExportToastState = { phase: 'hidden' };

export function exportToastReducer(
  state: ExportToastState,
  action: ExportToastAction,
): ExportToastState {
  switch (action.type) {
    case 'started': {
      const { file, encoding } = action;
      return {
        phase: 'running',
        ...(file !== undefined && { file }),
        ...(encoding !== undefined && { encoding }),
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
      return notes.length === 0 ? state : { ...state, warning: notes.join('\n') };
    }
    case 'finished':
      if (state.phase !== 'running') return state;
      // Characters the encoding could not hold stay on screen until the user closes the note.
      return state.warning ? { phase: 'warned', message: state.warning } : hiddenExportToast;
    case 'failed':
      return state.phase === 'running'
        ? { phase: 'failed', message: action.message, detail: action.detail }
        : state;
    case 'closed':
      return hiddenExportToast;
  }
}
