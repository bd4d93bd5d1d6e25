import type { DataEditorRef } from '@glideapps/glide-data-grid';
import { useMemo, type RefObject } from 'react';
import type { GridFailureKind } from '../lib/sheet-list';
import type { CellInputHandle } from './cell-input';
import { useCellEditing } from './use-cell-editing';
import { useCellWrites } from './use-cell-writes';
import { useCopyNotHeld } from './use-copy-not-held';
import { useGridMenu } from './use-grid-menu';
import type { useGridSelection } from './use-grid-selection';
import type { PageLoading } from './use-page-loading';
import { useRowActions } from './use-row-actions';
import type { ShownColumns } from './use-shown-columns';

export interface GridEditingOptions {
  editor: RefObject<DataEditorRef>;
  container: RefObject<HTMLDivElement>;
  cellInput: RefObject<CellInputHandle>;
  pages: PageLoading;
  shown: ShownColumns;
  selection: ReturnType<typeof useGridSelection>;
  fail: (kind: GridFailureKind, message: string) => void;
}

/**
 * Everything that changes the page's cells and rows in the grid: the cells and their writes,
 * the grid's actions and context menu, the cell input, and copies of rows not fetched.
 */
export function useGridEditing(options: GridEditingOptions) {
  const { editor, container, cellInput, pages, shown, selection, fail } = options;
  const { modelRef, model, version, fetched, bump, withRows } = pages;
  const { selectionRef } = selection;
  // A new token whenever what the cells show may have changed.
  const cellsChanged = useMemo(
    () => ({ model, version, fetched, shownEntries: shown.entries }),
    [model, version, fetched, shown.entries],
  );
  const noRoom = (message: string) => fail('insert', message);
  const lost = () =>
    fail(
      'load',
      '行を読み込めなかったため、入力を記録できませんでした。もう一度入力してください。',
    );
  const cells = useCellWrites(modelRef, shown.ref, bump, withRows, cellsChanged, lost, noRoom);
  const actions = useRowActions({
    modelRef,
    selectionRef,
    cellInput,
    withRows,
    clampSelection: selection.clampTo,
    bump,
    pasteAt: cells.pasteAt,
    clearCells: cells.clearCells,
    onNoRoom: noRoom,
  });
  const menu = useGridMenu(selectionRef, selection.selectCell, actions.run, () =>
    cellInput.current?.focus(),
  );
  const editing = useCellEditing({
    editor,
    container,
    cellInput,
    modelRef,
    shownRef: shown.ref,
    selectionRef,
    lastContextMenu: menu.lastOpened,
    actions,
    write: cells.write,
    select: selection.selectCell,
  });
  useCopyNotHeld({
    container,
    modelRef,
    shownRef: shown.ref,
    selectionRef,
    readCells: pages.readCells,
    clearCells: cells.clearCells,
    onFailed: () => fail('copy', '行を読み込めなかったため、コピーできませんでした。'),
  });
  return { cells, actions, menu, editing };
}
