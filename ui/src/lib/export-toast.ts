/** The toast that follows a dialog-driven export from start to end. */
export type ExportToastState =
  | { phase: 'hidden' }
  | { phase: 'running' }
  | { phase: 'failed'; message: string; detail?: string };

export type ExportToastAction =
  | { type: 'started' }
  | { type: 'finished' }
  | { type: 'failed'; message: string; detail?: string }
  | { type: 'closed' };

export const hiddenExportToast: ExportToastState = { phase: 'hidden' };

export function exportToastReducer(
  state: ExportToastState,
  action: ExportToastAction,
): ExportToastState {
  switch (action.type) {
    case 'started':
      return { phase: 'running' };
    // Finish and failure events also come from exports that show no toast (quick save); they
    // only matter while an export toast is running.
    case 'finished':
      return state.phase === 'running' ? hiddenExportToast : state;
    case 'failed':
      return state.phase === 'running'
        ? { phase: 'failed', message: action.message, detail: action.detail }
        : state;
    case 'closed':
      return hiddenExportToast;
  }
}
