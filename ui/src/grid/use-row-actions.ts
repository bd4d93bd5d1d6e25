import type { GridSelection } from '@glideapps/glide-data-grid';
import type { MutableRefObject, RefObject } from 'react';
import { clipboardText } from '../bridge';
import type { WithRows } from '../lib/block-fetcher';
import { parseClipboardText } from '../lib/clipboard-text';
import { unixSeconds } from '../lib/edit-statements';
import { firstRowSpan, type Selection } from '../lib/grid-selection';
import { NoRoomError, type PageModel } from '../lib/page-model';
import type { CellInputHandle } from './cell-input';
import { useGridActions, type GridActions } from './use-grid-actions';

export interface RowActionsOptions {
  modelRef: MutableRefObject<PageModel | null>;
  selectionRef: MutableRefObject<GridSelection>;
  cellInput: RefObject<CellInputHandle>;
  withRows: WithRows;
  /** The rows changed: the selection is kept inside the page and the grid draws again. */
  clampSelection: (rows: number) => void;
  bump: () => void;
  pasteAt: (target: readonly [number, number], block: string[][]) => void;
  clearCells: (selection: Selection) => void;
  /** The rows' neighbours leave no room for an insertion: nothing was recorded. */
  onNoRoom: (message: string) => void;
}

/**
 * The grid's actions (context menu and keys) carried out on the page: the clipboard through the
 * cell input and the shell, rows inserted and deleted once the rows they touch and their
 * neighbours are fetched, undo and redo.
 */
export function useRowActions(options: RowActionsOptions): GridActions {
  const { modelRef, selectionRef, cellInput } = options;
  const changeRows = (
    change: (page: PageModel, top: number, bottom: number) => void,
    insert?: 'above' | 'below',
  ) => changeSelectedRows(options, change, insert);

  return useGridActions({
    selection: () => selectionRef.current,
    rows: () => modelRef.current?.length ?? 0,
    canUndo: () => modelRef.current?.canUndo ?? false,
    canRedo: () => modelRef.current?.canRedo ?? false,
    runners: {
      cut: () => cellInput.current?.clipboard('cut'),
      copy: () => cellInput.current?.clipboard('copy'),
      paste: () => pasteClipboard(options),
      clear: () => options.clearCells(selectionRef.current),
      insertAbove: () =>
        changeRows((page, top, bottom) => page.insertRows(top, bottom, 'above'), 'above'),
      insertBelow: () =>
        changeRows((page, top, bottom) => page.insertRows(top, bottom, 'below'), 'below'),
      deleteRows: () =>
        changeRows((page, top, bottom) => page.deleteRows(top, bottom, unixSeconds())),
      undo: () => {
        if (modelRef.current?.undo()) afterRowChange(options);
      },
      redo: () => {
        if (modelRef.current?.redo()) afterRowChange(options);
      },
    },
  });
}

/** The rows changed: the selection is kept inside the page and the grid draws again. */
function afterRowChange(options: RowActionsOptions) {
  options.clampSelection(options.modelRef.current?.length ?? 0);
  options.bump();
}

/**
 * Runs a row action on the selection's first rows once they and their neighbours are fetched;
 * an insertion also waits for the rows next to its place in the sheet that the page does not hold.
 */
function changeSelectedRows(
  options: RowActionsOptions,
  change: (page: PageModel, top: number, bottom: number) => void,
  insert?: 'above' | 'below',
) {
  const span = firstRowSpan(options.selectionRef.current);
  if (!span || !options.modelRef.current) return;
  const anchor = insert === 'above' ? span.top : span.bottom;
  void options.withRows(
    span.top - 1,
    span.bottom + 1,
    (page) => {
      try {
        change(page, span.top, span.bottom);
      } catch (error) {
        if (!(error instanceof NoRoomError)) throw error;
        options.onNoRoom(error.message);
        return;
      }
      afterRowChange(options);
    },
    insert && ((page) => page.neighbourPositions(anchor, insert)),
  );
}

/** Pastes the clipboard's text as a block at the current cell. */
async function pasteClipboard(options: RowActionsOptions) {
  const text = await clipboardText().catch(() => null);
  const current = options.selectionRef.current.current;
  if (!current || text === null) return;
  options.pasteAt([current.range.x, current.range.y], parseClipboardText(text));
}
