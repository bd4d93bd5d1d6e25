import { createContext, useEffect, useMemo, useReducer, type ReactNode } from 'react';
import {
  EMIT_ERROR,
  EMIT_EXPORT_REPORT,
  EMIT_FINISH,
  failureOf,
  listen,
  type ErrorPayload,
  type ExportReportPayload,
} from '../bridge';
import { exportToastReducer, hiddenExportToast, type ExportToastState } from '../lib/export-toast';

export interface ExportToast {
  state: ExportToastState;
  /**
   * Shows "エクスポート中です..." until the backend reports the export of `file` written or
   * failed; characters `encoding` could not hold are then told. With `done`, the toast ends
   * with that word instead of going away.
   */
  startExportToast: (file?: string, encoding?: string, done?: string) => void;
  /** Tells of a request the backend turned down, in place of whatever the toast shows. */
  refuseExportToast: (failure: { message: string; detail?: string; saveBack?: boolean }) => void;
  closeExportToast: () => void;
}

export const ExportToastContext = createContext<ExportToast | null>(null);

export function ExportToastProvider({ children }: { children: ReactNode }) {
  const [state, dispatch] = useReducer(exportToastReducer, hiddenExportToast);

  useEffect(() => {
    const stopFinish = listen(EMIT_FINISH, () => dispatch({ type: 'finished' }));
    const stopReport = listen<ExportReportPayload>(EMIT_EXPORT_REPORT, ({ payload }) => {
      if (payload) dispatch({ type: 'reported', report: payload });
    });
    const stopError = listen<ErrorPayload>(EMIT_ERROR, ({ payload }) => {
      if (payload?.kind === 'export') dispatch({ type: 'failed', ...failureOf(payload) });
    });
    return () => {
      stopFinish();
      stopReport();
      stopError();
    };
  }, []);

  const value = useMemo(
    () => ({
      state,
      startExportToast: (file?: string, encoding?: string, done?: string) =>
        dispatch({ type: 'started', file, encoding, done }),
      refuseExportToast: (failure: { message: string; detail?: string; saveBack?: boolean }) =>
        dispatch({ type: 'refused', ...failure }),
      closeExportToast: () => dispatch({ type: 'closed' }),
    }),
    [state],
  );
  return <ExportToastContext.Provider value={value}>{children}</ExportToastContext.Provider>;
}
