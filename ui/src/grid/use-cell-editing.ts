import type {
  DataEditorRef,
  GridKeyEventArgs,
  GridSelection,
  Item,
  Rectangle,
} from '@glideapps/glide-data-grid';
import type {
  FocusEvent as ReactFocusEvent,
  KeyboardEvent as ReactKeyboardEvent,
  MouseEvent as ReactMouseEvent,
  MutableRefObject,
  RefObject,
} from 'react';
import { useRef } from 'react';
import type { ColumnEntry } from '../lib/column-list';
import type { CellWrite, PageModel } from '../lib/page-model';
import type { CellInputHandle, Movement } from './cell-input';
import type { GridActions } from './use-grid-actions';

export interface CellEditingOptions {
  editor: RefObject<DataEditorRef>;
  container: RefObject<HTMLDivElement>;
  cellInput: RefObject<CellInputHandle>;
  modelRef: MutableRefObject<PageModel | null>;
  shownRef: MutableRefObject<ColumnEntry[]>;
  selectionRef: MutableRefObject<GridSelection>;
  /** When the grid's context menu was last asked for. */
  lastContextMenu: MutableRefObject<number>;
  actions: GridActions;
  write: (writes: CellWrite[]) => void;
  select: (cell: Item) => void;
}

/** The cell being edited and the page it belongs to. */
interface EditTarget {
  cell: Item;
  page: PageModel | null;
}

/**
 * Editing cells through the cell input: typing, double-click, Enter and F2 open it; keys that are
 * not text go to the grid's actions or to the grid itself.
 */
export function useCellEditing(options: CellEditingOptions) {
  const latest = useRef(options);
  latest.current = options;
  const editTarget = useRef<EditTarget | null>(null);

  const currentCell = () => latest.current.selectionRef.current.current?.cell;

  // Typing goes to the cell input, which holds the focus while the grid is in use. A key can
  // still reach the canvas in the moment the grid has taken the focus back after a click; it is
  // then handed to the input, and into the open editor if a first key already opened it.
  const startEditingWithText = (event: GridKeyEventArgs) => {
    if (event.ctrlKey || event.metaKey || event.altKey) return;
    if ([...event.key].length !== 1 || !currentCell()) return;
    event.cancel();
    event.preventDefault();
    const input = latest.current.cellInput.current;
    if (input?.editing()) input.type(event.key);
    else input?.edit(event.key);
  };

  /** Keys that reach the grid's canvas. */
  const onKeyDown = (event: GridKeyEventArgs) => {
    const handled = latest.current.actions.onKey(event, () => {
      event.cancel();
      event.preventDefault();
    });
    if (!handled) startEditingWithText(event);
  };

  const onCellActivated = (cell: Item) => {
    const { shownRef, cellInput, lastContextMenu, modelRef } = latest.current;
    const origin = shownRef.current[cell[0]]?.origin;
    if (origin === undefined || cellInput.current?.editing()) return;
    // The grid counts a right click followed by a left click as a double click.
    if (performance.now() - lastContextMenu.current < 1000) return;
    cellInput.current?.edit(modelRef.current?.cell(cell[1], origin) ?? '');
  };

  const onEditBegin = () => {
    const cell = currentCell();
    editTarget.current = cell ? { cell, page: latest.current.modelRef.current } : null;
  };

  const onEditFinish = (text: string | undefined, movement: Movement) => {
    const { modelRef, shownRef, write, select } = latest.current;
    const target = editTarget.current;
    editTarget.current = null;
    // An edit begun on a page that has since been replaced has nothing left to change.
    if (!target || target.page !== modelRef.current) return;
    const [column, row] = target.cell;
    const origin = shownRef.current[column]?.origin;
    if (text !== undefined && origin !== undefined) write([{ row, column: origin, value: text }]);
    if (movement[0] === 0 && movement[1] === 0) return;
    const rows = Math.max(1, modelRef.current?.length ?? 0);
    select([
      Math.max(0, Math.min(shownRef.current.length - 1, column + movement[0])),
      Math.max(0, Math.min(rows - 1, row + movement[1])),
    ]);
  };

  /** Keys from the cell input that are not text: the grid's actions, or the grid's own keys. */
  const onGridKey = (event: ReactKeyboardEvent<HTMLTextAreaElement>) => {
    const { actions, container } = latest.current;
    if (actions.onKey(event, () => event.preventDefault())) return;
    const key = event.key.toLowerCase();
    if (key === 'enter' || key === 'f2') {
      event.preventDefault();
      const cell = currentCell();
      if (cell) onCellActivated(cell);
      return;
    }
    const canvas = container.current?.querySelector('canvas[data-testid="data-grid-canvas"]');
    if (!canvas) return;
    event.preventDefault();
    canvas.dispatchEvent(
      new KeyboardEvent('keydown', {
        key: event.key,
        code: event.code,
        ctrlKey: event.ctrlKey,
        shiftKey: event.shiftKey,
        altKey: event.altKey,
        metaKey: event.metaKey,
        bubbles: true,
        cancelable: true,
      }),
    );
  };

  const locateCurrentCell = (): Rectangle | null => {
    const { shownRef, editor } = latest.current;
    const cell = currentCell();
    if (!cell || shownRef.current[cell[0]] === undefined) return null;
    return editor.current?.getBounds(cell[0], cell[1]) ?? null;
  };

  // A press on the grid must not take the focus from the cell input (the grid counts it as
  // focused); while editing, the press ends the edit and the focus comes back.
  const onMouseDownCapture = (event: ReactMouseEvent) => {
    const input = latest.current.cellInput;
    if ((event.target as HTMLElement).closest?.('.tv-cell-input')) return;
    if (input.current?.editing()) input.current.commit();
    else event.preventDefault();
    setTimeout(() => input.current?.focus(), 0);
  };

  // The grid focuses its canvas on clicks; the keyboard belongs to the cell input.
  const onFocusCapture = (event: ReactFocusEvent) => {
    const canvas = (event.target as HTMLElement).closest?.('canvas');
    if (canvas) queueMicrotask(() => latest.current.cellInput.current?.focus());
  };

  return {
    onMouseDownCapture,
    onFocusCapture,
    onKeyDown,
    onCellActivated,
    onEditBegin,
    onEditFinish,
    onGridKey,
    locateCurrentCell,
  };
}
