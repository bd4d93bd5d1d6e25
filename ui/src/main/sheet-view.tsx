import type { SheetEntry } from '../lib/sheet-list';

export interface SheetViewProps {
  sheet: SheetEntry;
}

/**
 * The active sheet's toolbar and grid. The parent keys it by table, so switching tabs mounts a
 * fresh view instead of carrying one sheet's state over to another.
 */
export function SheetView({ sheet }: SheetViewProps) {
  return <div className="tv-grid-area" data-testid="grid-area" data-table={sheet.table} />;
}
