import { Suspense, lazy, useCallback, useReducer, useState } from 'react';
import { BusyProvider } from '../common/busy-context';
import { ShownOnce } from '../common/shown-once';
import { useUnappliedGuard } from '../dialogs/use-unapplied-guard';
import type { GridFailure } from '../grid/grid-view';
import {
  activeSheet,
  canReopen,
  canSaveBack,
  initialSheetList,
  isFilling,
  loadingToastSheets,
  sheetListReducer,
} from '../lib/sheet-list';
import { StorageStatusProvider } from '../status/storage-status-context';
import { ExportToastProvider } from './export-toast-context';
import { LazySheetLayout } from './load-sheet-layout';
import { SheetToasts } from './sheet-toasts';
import { StartScreen } from './start-screen';
import {
  chooseAndOpenFiles,
  closeFillingSheet,
  closeSheet,
  createBlankSheet,
  openPaths,
} from './sheet-operations';
import { useQuickSave } from './use-quick-save';
import { useReopen } from './use-reopen';
import { useSaveOriginal } from './use-save-original';
import { useSharedSheets } from './use-shared-sheets';
import { useStartup } from './use-startup';

// Dialogs the start screen does not show are loaded when first asked for.
const NewSheetDialog = lazy(() =>
  import('../dialogs/new-sheet-dialog').then(({ NewSheetDialog }) => ({ default: NewSheetDialog })),
);
const UnappliedEditsDialog = lazy(() =>
  import('../dialogs/unapplied-edits-dialog').then(({ UnappliedEditsDialog }) => ({
    default: UnappliedEditsDialog,
  })),
);
const ReopenDialog = lazy(() =>
  import('../dialogs/reopen-dialog').then(({ ReopenDialog }) => ({ default: ReopenDialog })),
);
const ConfirmDialog = lazy(() =>
  import('../dialogs/confirm-dialog').then(({ ConfirmDialog }) => ({ default: ConfirmDialog })),
);

/** The main window: the start screen while no sheet is open, else the sheet view. */
export function MainPage() {
  return (
    <BusyProvider>
      <StorageStatusProvider>
        <ExportToastProvider>
          <MainWindow />
        </ExportToastProvider>
      </StorageStatusProvider>
    </BusyProvider>
  );
}

function MainWindow() {
  const [state, dispatch] = useReducer(sheetListReducer, initialSheetList);
  const [newSheetOpen, setNewSheetOpen] = useState(false);
  useStartup(dispatch);
  useSharedSheets(state.sheets);

  const active = activeSheet(state);

  const openNewSheet = useCallback(() => setNewSheetOpen(true), []);
  const openFiles = useCallback(() => void chooseAndOpenFiles(dispatch), []);
  const openPath = useCallback((path: string) => void openPaths([path], dispatch), []);
  // Leaving or closing the shown sheet drops its edits not applied: the user is asked first.
  const leave = useUnappliedGuard(() => active?.hasUnsavedChanges ?? false);
  const quickSave = useQuickSave(active, !newSheetOpen && !leave.dialog.show);
  const reopen = useReopen(dispatch);
  const saveOriginal = useSaveOriginal();
  const activate = (table: string) => {
    if (table !== active?.table) leave.guard(() => dispatch({ type: 'activated', table }));
  };
  const close = (table: string) => {
    const entry = state.sheets.find((sheet) => sheet.table === table);
    if (entry && isFilling(entry)) {
      void closeFillingSheet(table, dispatch);
      return;
    }
    const run = () => void closeSheet(table, dispatch);
    if (table === active?.table) leave.guard(run);
    else run();
  };
  const failure = useCallback(
    (table: string, { kind, message, detail }: GridFailure) =>
      dispatch({ type: 'gridFailed', table, kind, message, detail }),
    [],
  );
  const renamed = useCallback(
    (table: string, to: string) => dispatch({ type: 'renamed', table, to }),
    [],
  );
  const switchFailed = useCallback(
    (detail: string) =>
      dispatch({
        type: 'storageFailed',
        message: 'データベースを移せませんでした。動作モードは変わっていません。',
        detail,
      }),
    [],
  );
  const applied = useCallback((table: string) => dispatch({ type: 'applied', table }), []);
  const unsavedChange = useCallback(
    (table: string, hasUnsavedChanges: boolean) =>
      dispatch({ type: 'unsavedChangesSet', table, hasUnsavedChanges }),
    [],
  );

  return (
    <div className="tv-window">
      {active === null ? (
        <StartScreen onOpenFile={openFiles} onNewSheet={openNewSheet} onOpenPath={openPath} />
      ) : (
        <Suspense fallback={null}>
          <LazySheetLayout
            sheets={state.sheets}
            active={active}
            onUnsavedChange={unsavedChange}
            onApplied={applied}
            onFailure={failure}
            onRenamed={renamed}
            onSwitchFailed={switchFailed}
            onAdd={openNewSheet}
            onActivate={activate}
            onClose={close}
            onReopen={canReopen(active) ? () => reopen.open(active) : undefined}
            onSaveOriginal={canSaveBack(active) ? () => saveOriginal.start(active) : undefined}
          />
        </Suspense>
      )}
      <SheetToasts
        loading={loadingToastSheets(state)}
        notices={state.notices}
        dispatch={dispatch}
      />
      <ShownOnce when={newSheetOpen}>
        <NewSheetDialog
          show={newSheetOpen}
          onCancel={() => setNewSheetOpen(false)}
          onCreate={(columns, records) => {
            setNewSheetOpen(false);
            void createBlankSheet(columns, records, dispatch);
          }}
        />
      </ShownOnce>
      <ShownOnce when={leave.dialog.show}>
        <UnappliedEditsDialog action="discard" {...leave.dialog} />
      </ShownOnce>
      <ShownOnce when={quickSave.confirming}>
        <UnappliedEditsDialog
          action="save"
          show={quickSave.confirming}
          onCancel={quickSave.cancel}
          onContinue={quickSave.proceed}
        />
      </ShownOnce>
      <ShownOnce when={reopen.dialog.show}>
        <ReopenDialog {...reopen.dialog} />
      </ShownOnce>
      <ShownOnce when={reopen.question.show}>
        <ConfirmDialog {...reopen.question} />
      </ShownOnce>
      <ShownOnce when={saveOriginal.unapplied.show}>
        <UnappliedEditsDialog action="save" {...saveOriginal.unapplied} />
      </ShownOnce>
      <ShownOnce when={saveOriginal.question.show}>
        <ConfirmDialog {...saveOriginal.question} />
      </ShownOnce>
    </div>
  );
}
