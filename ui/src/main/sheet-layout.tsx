import type { GridFailure } from '../grid/grid-view';
import type { SheetEntry } from '../lib/sheet-list';
import { StatusBar } from '../status/status-bar';
import type { SheetFileActions } from './sheet-menu';
import { SheetView } from './sheet-view';
import { TabBar } from './tab-bar';

export interface SheetLayoutProps extends SheetFileActions {
  sheets: readonly SheetEntry[];
  active: SheetEntry;
  onUnsavedChange: (table: string, hasUnsavedChanges: boolean) => void;
  onApplied: (table: string) => void;
  onFailure: (table: string, failure: GridFailure) => void;
  onRenamed: (table: string, to: string) => void;
  onSwitchFailed: (detail: string) => void;
  onAdd: () => void;
  onActivate: (table: string) => void;
  onClose: (table: string) => void;
}

/**
 * What the main window shows while sheets are open: the active sheet's view, the tabs and the
 * status bar. Loaded apart from the start screen (see load-sheet-layout.ts).
 */
export function SheetLayout(props: SheetLayoutProps) {
  const { sheets, active } = props;
  return (
    <div className="tv-sheet-layout" data-testid="sheet-view">
      <SheetView
        key={active.table}
        sheet={active}
        onUnsavedChange={props.onUnsavedChange}
        onApplied={props.onApplied}
        onFailure={props.onFailure}
        onRenamed={props.onRenamed}
      />
      <TabBar
        sheets={sheets}
        active={active.table}
        onAdd={props.onAdd}
        onActivate={props.onActivate}
        onClose={props.onClose}
        onReopen={props.onReopen}
        onSaveOriginal={props.onSaveOriginal}
      />
      <StatusBar sheets={sheets} onSwitchFailed={props.onSwitchFailed} />
    </div>
  );
}
