import { createContext, useEffect, useMemo, useReducer, type ReactNode } from 'react';
import { EMIT_ERROR, EMIT_FINISH, failureOf, listen, type ErrorPayload } from '../bridge';
import { exportToastReducer, hiddenExportToast, type ExportToastState } from '../lib/export-toast';

export interface ExportToast {
  state: ExportToastState;
  /** Shows "エクスポート中です..." until the backend reports the export written or failed. */
  startExportToast: () => void;
  closeExportToast: () => void;
}

export const ExportToastContext = createContext<ExportToast | null>(null);

export function ExportToastProvider({ children }: { children: ReactNode }) {
  const [state, dispatch] = useReducer(exportToastReducer, hiddenExportToast);

  useEffect(() => {
    const stopFinish = listen(EMIT_FINISH, () => dispatch({ type: 'finished' }));
    const stopError = listen<ErrorPayload>(EMIT_ERROR, ({ payload }) => {
      if (payload?.kind === 'export') dispatch({ type: 'failed', ...failureOf(payload) });
    });
    return () => {
      stopFinish();
      stopError();
    };
  }, []);

  const value = useMemo(
    () => ({
      state,
      startExportToast: () => dispatch({ type: 'started' }),
      closeExportToast: () => dispatch({ type: 'closed' }),
    }),
    [state],
  );
  return <ExportToastContext.Provider value={value}>{children}</ExportToastContext.Provider>;
}
