import { ExportDialog } from '../dialogs/export-dialog';
import { useExportDialog } from '../dialogs/use-export-dialog';
import { GridView, type GridFailure } from '../grid/grid-view';
import type { SheetEntry } from '../lib/sheet-list';
import { exportThroughSaveDialog } from './export-sheet';
import { useExportToast } from './use-export-toast';

export interface SheetViewProps {
  sheet: SheetEntry;
  onUnsavedChange: (table: string, hasUnsavedChanges: boolean) => void;
  onApplied: (table: string) => void;
  onFailure: (table: string, failure: GridFailure) => void;
  onRenamed: (table: string, to: string) => void;
}

/**
 * The active sheet's toolbar and grid. The parent keys it by table, so switching tabs mounts a
 * fresh view instead of carrying one sheet's state over to another.
 */
export function SheetView({
  sheet,
  onUnsavedChange,
  onApplied,
  onFailure,
  onRenamed,
}: SheetViewProps) {
  const { startExportToast, closeExportToast } = useExportToast();
  const exporting = useExportDialog((source, options) => {
    void exportThroughSaveDialog(source, options, {
      start: startExportToast,
      close: closeExportToast,
    });
  });

  return (
    <>
      <GridView
        sheet={sheet}
        onUnsavedChange={onUnsavedChange}
        onApplied={onApplied}
        onFailure={(failure) => onFailure(sheet.table, failure)}
        onRenamed={onRenamed}
        onExport={exporting.open}
      />
      <ExportDialog {...exporting.dialog} />
    </>
  );
}
