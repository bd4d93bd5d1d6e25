import { useContext } from 'react';
import { ExportToastContext, type ExportToast } from './export-toast-context';

export function useExportToast(): ExportToast {
  const value = useContext(ExportToastContext);
  if (!value) throw new Error('useExportToast needs an ExportToastProvider above it');
  return value;
}
