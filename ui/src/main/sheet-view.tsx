import { GridView, type GridFailure } from '../grid/grid-view';
import type { SheetEntry } from '../lib/sheet-list';

export interface SheetViewProps {
  sheet: SheetEntry;
  onUnsavedChange: (table: string, hasUnsavedChanges: boolean) => void;
  onFailure: (table: string, failure: GridFailure) => void;
  onRenamed: (table: string, to: string) => void;
}

/**
 * The active sheet's toolbar and grid. The parent keys it by table, so switching tabs mounts a
 * fresh view instead of carrying one sheet's state over to another.
 */
export function SheetView({ sheet, onUnsavedChange, onFailure, onRenamed }: SheetViewProps) {
  return (
    <GridView
      sheet={sheet}
      onUnsavedChange={onUnsavedChange}
      onFailure={(failure) => onFailure(sheet.table, failure)}
      onRenamed={onRenamed}
    />
  );
}
