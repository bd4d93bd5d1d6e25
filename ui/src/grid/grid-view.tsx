import {
  CompactSelection,
  DataEditorCore,
  GridCellKind,
  ImageWindowLoaderImpl,
  getDefaultTheme,
  textCellRenderer,
  type DataEditorRef,
  type EditListItem,
  type GridCell,
  type GridColumn,
  type GridKeyEventArgs,
  type GridSelection,
  type HeaderClickedEventArgs,
  type CellClickedEventArgs,
  type Highlight,
  type Item,
  type Rectangle,
} from '@glideapps/glide-data-grid';
import '@glideapps/glide-data-grid/dist/index.css';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import type { KeyboardEvent as ReactKeyboardEvent } from 'react';
import { EMIT_FIRST, clipboardText, invoke, listen } from '../bridge';
import { useBusy } from '../common/use-busy';
import { UnappliedEditsDialog } from '../dialogs/unapplied-edits-dialog';
import { useColorScheme } from '../common/use-color-scheme';
import { parseClipboardText, pasteBlock } from '../lib/clipboard-text';
import {
  filtersArgument,
  moveColumn,
  orderArgument,
  resizeColumn,
  setColumnWidths,
  toggleHeaderSort,
  visibleColumns,
  type ColumnEntry,
} from '../lib/column-list';
import { unixSeconds } from '../lib/edit-statements';
import { headerButtonAt } from '../lib/header-buttons';
import { firstRowSpan, selectedValues, selectionContains } from '../lib/grid-selection';
import { PageModel, type CellWrite, type PageData } from '../lib/page-model';
import { lastOffset, nextOffset, previousOffset, rowHeaderText } from '../lib/paging';
import type { SheetEntry } from '../lib/sheet-list';
import { useStorageStatus } from '../status/use-storage-status';
import { CellInput, type CellInputHandle, type Movement } from './cell-input';
import { cachedColumns } from './column-cache';
import { GridContextMenu, type MenuAction } from './grid-context-menu';
import { SEARCH_HIGHLIGHT, gridTheme } from './grid-theme';
import { makeHeaderDrawer } from './header-drawing';
import { openConsoleWindow } from './open-console';
import { rowMarkerRenderer, type GridRenderer } from './row-marker-renderer';
import { SheetToolbar } from './sheet-toolbar';
import { TextMeasure } from './text-measure';
import { useColumnList } from './use-column-list';
import { useRowHeights } from './use-row-heights';

const ROW_HEIGHT = 30;
const HEADER_HEIGHT = 36;
const ROW_MARKER_WIDTH = 100;
const MAX_AUTO_WIDTH = 300;
const AUTO_SIZE_SAMPLE = 500;
const EMPTY_SELECTION: GridSelection = {
  columns: CompactSelection.empty(),
  rows: CompactSelection.empty(),
};

interface SelectReply extends PageData {
  total: number;
}

export interface GridViewProps {
  sheet: SheetEntry;
  /** Told whenever the edit buffer turns empty or not empty. */
  onUnsavedChange: (table: string, hasUnsavedChanges: boolean) => void;
  /** Cells of the loaded page to tint as search matches, as [column, row]. */
  highlights?: readonly Item[];
  /** Opens the sheet's advanced settings. */
  onAdvanced?: () => void;
  /** Opens the export settings; edits not yet applied are asked about first. */
  onExport?: () => void;
}

/** The cell being edited and the page it belongs to. */
interface EditTarget {
  cell: Item;
  page: PageModel | null;
}

/**
 * The active sheet's page in a spreadsheet grid with its toolbar: paging, edits kept until the
 * user applies them, row insertion and deletion, undo and redo.
 */
export function GridView({
  sheet,
  onUnsavedChange,
  highlights,
  onAdvanced,
  onExport,
}: GridViewProps) {
  const table = sheet.table;
  const busy = useBusy();
  const { setStatus } = useStorageStatus();
  const scheme = useColorScheme();
  const theme = useMemo(() => ({ ...getDefaultTheme(), ...gridTheme(scheme) }), [scheme]);
  const measure = useMemo(() => new TextMeasure(theme), [theme]);

  const editor = useRef<DataEditorRef>(null);
  const container = useRef<HTMLDivElement>(null);
  const alive = useRef(true);
  const [model, setModel] = useState<PageModel | null>(null);
  const modelRef = useRef<PageModel | null>(null);
  const [version, setVersion] = useState(0);
  const bump = useCallback(() => setVersion((value) => value + 1), []);
  const [paging, setPaging] = useState({ offset: 0, pageSize: 1000 });
  const pagingRef = useRef(paging);
  const [selection, setSelection] = useState<GridSelection>(EMPTY_SELECTION);
  const selectionRef = useRef(selection);
  const previousSelection = useRef(selection);
  const lastSelection = useRef<GridSelection | null>(null);
  const autoSizePending = useRef(cachedColumns(table).length === 0);
  /** Columns are about to take their measured widths. */
  const [sizing, setSizing] = useState(false);
  const [menu, setMenu] = useState<{ x: number; y: number } | null>(null);
  const [confirmingExport, setConfirmingExport] = useState(false);
  const cellInput = useRef<CellInputHandle>(null);
  const editTarget = useRef<EditTarget | null>(null);
  const [scrollerElement, setScrollerElement] = useState<HTMLElement | null>(null);
  /** When the grid's context menu was last asked for. */
  const lastContextMenu = useRef(-Infinity);

  const columnList = useColumnList(sheet, () => {
    setTimeout(() => void loadPage(), 100);
  });
  const columnsRef = useRef(columnList.columns);
  columnsRef.current = columnList.columns;

  // --- The edit buffer's flag on the sheet list -------------------------------------------------
  const reportedUnsaved = useRef(false);
  const hasEdits = model?.hasEdits ?? false;
  useEffect(() => {
    if (reportedUnsaved.current === hasEdits) return;
    reportedUnsaved.current = hasEdits;
    onUnsavedChange(table, hasEdits);
  }, [hasEdits, version, table, onUnsavedChange]);
  useEffect(
    () => () => {
      alive.current = false;
      if (reportedUnsaved.current) onUnsavedChange(table, false);
    },
    [table, onUnsavedChange],
  );

  // --- Columns shown ------------------------------------------------------------------------------
  // Only columns the page was loaded with are shown: a column the import added since has no values
  // here, and an edit must not write it as empty.
  const shownEntries = useMemo(() => {
    const visible = visibleColumns(columnList.columns);
    return model ? visible.filter((entry) => model.columns.includes(entry.origin)) : visible;
  }, [columnList.columns, model]);
  const shownRef = useRef(shownEntries);
  shownRef.current = shownEntries;
  const gridColumns = useMemo<GridColumn[]>(
    () =>
      shownEntries.length > 0
        ? shownEntries.map((entry) => ({ id: entry.origin, title: entry.name, width: entry.width }))
        : [{ id: '', title: '', width: 150 }],
    [shownEntries],
  );
  const drawHeader = useMemo(() => makeHeaderDrawer(shownEntries), [shownEntries]);
  const rowCount = model?.rows.length ?? 0;

  // --- Loading the page ---------------------------------------------------------------------------
  const scroller = () => container.current?.querySelector<HTMLElement>('.dvn-scroller') ?? null;

  /** The table, sort and filters every page request of this view carries. */
  const selectArguments = (list: ColumnEntry[]) => ({
    table,
    order: orderArgument(list),
    filters: filtersArgument(list),
  });

  const loadPage = useCallback(async () => {
    const list = columnsRef.current;
    const visible = visibleColumns(list);
    if (visible.length === 0) return;
    const end = busy.begin();
    const scroll = scroller();
    const position = scroll ? { left: scroll.scrollLeft, top: scroll.scrollTop } : null;
    const { offset, pageSize } = pagingRef.current;
    try {
      const reply = await invoke<SelectReply>('invoke_select', {
        ...selectArguments(list),
        columns: visible.map((entry) => entry.origin),
        offset,
        limit: pageSize,
      });
      if (!alive.current) return;
      const next = new PageModel(
        table,
        visible.map((entry) => entry.origin),
        reply,
      );
      modelRef.current = next;
      setModel(next);
      bump();
      if (autoSizePending.current) {
        setSizing(true);
        setTimeout(() => autoSize(next), 100);
      } else if (lastSelection.current) {
        changeSelection(clampSelection(lastSelection.current, Math.max(1, next.rows.length)));
      }
      requestAnimationFrame(() => {
        const element = scroller();
        if (element && position) {
          element.scrollLeft = position.left;
          element.scrollTop = position.top;
        }
      });
      if (offset > 0 && pageSize > 0) void fetchOrdinalBefore(next, list, offset);
    } catch (error) {
      // The grid keeps what it showed.
      console.error('ページ取得エラー:', error);
    } finally {
      end();
    }
    // Everything read here comes from refs; the callback stays the same for the view's life.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [table]);

  /** The stored ordinal of the row just before the page, which rows inserted above it need. */
  const fetchOrdinalBefore = async (page: PageModel, list: ColumnEntry[], offset: number) => {
    try {
      const reply = await invoke<SelectReply>('invoke_select', {
        ...selectArguments(list),
        columns: [page.columns[0]],
        offset: offset - 1,
        limit: 1,
      });
      const ordinal = reply.storedOrdinals[0] ?? reply.ordinals[0];
      if (typeof ordinal === 'number') page.ordinalBeforePage = ordinal;
    } catch {
      // Rows inserted above the first row then go between 0 and that row.
    }
  };

  const autoSize = (page: PageModel) => {
    if (!alive.current) return;
    const widths = new Map<string, number>();
    const list = columnsRef.current;
    for (const entry of visibleColumns(list)) {
      let width = measure.headerWidth(entry.name) + 40;
      const column = page.columns.indexOf(entry.origin);
      const sample = Math.min(page.rows.length, AUTO_SIZE_SAMPLE);
      for (let row = 0; row < sample && column >= 0; row++) {
        width = Math.max(width, measure.cellWidth(page.rows[row].cells[column] ?? ''));
      }
      widths.set(entry.origin, Math.min(MAX_AUTO_WIDTH, Math.max(width, 50)));
    }
    autoSizePending.current = false;
    setSizing(false);
    columnList.setColumns(setColumnWidths(list, widths));
  };

  useEffect(() => listen(EMIT_FIRST, () => void loadPage()), [loadPage]);

  const goTo = (offset: number, pageSize = pagingRef.current.pageSize) => {
    pagingRef.current = { offset, pageSize };
    setPaging(pagingRef.current);
    void loadPage();
  };

  // --- Row heights that follow wrapped text ---------------------------------------------------------
  const { rowHeight, onVisibleRegionChanged } = useRowHeights(
    model,
    shownEntries,
    measure,
    version,
    ROW_HEIGHT,
  );

  // --- Cells ------------------------------------------------------------------------------------
  const getCellContent = useCallback(
    ([column, row]: Item): GridCell => {
      const page = modelRef.current;
      const origin = shownRef.current[column]?.origin;
      const text = page && origin !== undefined ? (page.cell(row, origin) ?? '') : '';
      return {
        kind: GridCellKind.Text,
        data: text,
        displayData: text,
        // Editing goes through the cell input, never the grid's own overlay.
        allowOverlay: false,
        allowWrapping: true,
        readonly: origin === undefined,
      };
    },
    // The grid asks again when `version` changes.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [model, version, shownEntries],
  );

  const rowLabel = useCallback((row: number) => {
    const entry = modelRef.current?.rows[row];
    return rowHeaderText(entry && entry.id > 0 ? entry.position : null);
  }, []);
  const renderers = useMemo(
    () => [textCellRenderer as unknown as GridRenderer, rowMarkerRenderer(rowLabel)],
    [rowLabel],
  );
  const imageWindowLoader = useMemo(() => new ImageWindowLoaderImpl(), []);

  const write = useCallback(
    (writes: CellWrite[]) => {
      const page = modelRef.current;
      if (!page) return;
      const shown = shownRef.current.map((entry) => entry.origin);
      if (page.writeCells(writes, shown)) bump();
    },
    [bump],
  );

  const onCellsEdited = useCallback(
    (items: readonly EditListItem[]) => {
      write(
        items.flatMap(({ location: [column, row], value }) => {
          const origin = shownRef.current[column]?.origin;
          if (origin === undefined || value.kind !== GridCellKind.Text) return [];
          return [{ row, column: origin, value: value.data }];
        }),
      );
      return true;
    },
    [write],
  );

  const pasteAt = useCallback(
    (start: Item, block: string[][]) => {
      const page = modelRef.current;
      if (!page || block.length === 0) return;
      const shown = shownRef.current;
      const { writes } = pasteBlock(page.rows.length, shown.length, start[1], start[0], block);
      write(writes.map(({ row, column, value }) => ({ row, column: shown[column].origin, value })));
    },
    [write],
  );

  /** Pastes the clipboard's text where the last selected range begins. */
  const pasteFromClipboard = async () => {
    const text = await clipboardText().catch(() => null);
    const current = selectionRef.current.current;
    if (!current || text === null) return;
    pasteAt([current.range.x, current.range.y], parseClipboardText(text));
  };

  const onPaste = useCallback(
    (target: Item, values: readonly (readonly string[])[]) => {
      pasteAt(
        target,
        values.map((line) => [...line]),
      );
      return false;
    },
    [pasteAt],
  );

  // --- Selection ----------------------------------------------------------------------------------
  const changeSelection = (next: GridSelection) => {
    previousSelection.current = selectionRef.current;
    selectionRef.current = next;
    setSelection(next);
    if (next.current || next.rows.length > 0) lastSelection.current = next;
  };

  // The status bar reports the selected values once the selection settles.
  useEffect(() => {
    const timer = setTimeout(() => {
      const page = modelRef.current;
      const shown = shownRef.current;
      const values = page
        ? selectedValues(selection, page.rows.length, shown.length, (row, column) =>
            page.cell(row, shown[column].origin),
          )
        : [];
      setStatus((status) => ({ ...status, selected: values }));
    }, 120);
    return () => clearTimeout(timer);
  }, [selection, version, setStatus]);

  const onHeaderClicked = useCallback(
    (column: number, event: HeaderClickedEventArgs) => {
      const button = headerButtonAt(
        event.bounds.width,
        event.bounds.height,
        event.localEventX,
        event.localEventY,
      );
      if (!button) return;
      event.preventDefault();
      // A press on a button is not a column selection.
      changeSelection(previousSelection.current);
      if (button === 'filter') return;
      const position = visiblePosition(column);
      if (position < 0) return;
      const next = toggleHeaderSort(
        columnsRef.current,
        position,
        button === 'sortUp' ? 'asc' : 'desc',
      );
      columnsRef.current = next;
      columnList.setColumns(next);
      void loadPage();
    },
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [loadPage],
  );

  const visiblePosition = (gridColumn: number) => {
    const origin = shownRef.current[gridColumn]?.origin;
    return visibleColumns(columnsRef.current).findIndex((entry) => entry.origin === origin);
  };

  const onColumnMoved = (from: number, to: number) => {
    const start = visiblePosition(from);
    const end = visiblePosition(to);
    if (start < 0 || end < 0) return;
    columnList.setColumns(moveColumn(columnsRef.current, start, end));
  };

  const onColumnResize = (_column: GridColumn, width: number, index: number) => {
    const position = visiblePosition(index);
    if (position >= 0) columnList.setColumns(resizeColumn(columnsRef.current, position, width));
  };

  // --- Row actions, undo and redo -------------------------------------------------------------------
  const undo = () => {
    if (modelRef.current?.undo()) afterRowChange();
  };
  const redo = () => {
    if (modelRef.current?.redo()) afterRowChange();
  };
  const afterRowChange = () => {
    const rows = Math.max(1, modelRef.current?.rows.length ?? 0);
    changeSelection(clampSelection(selectionRef.current, rows));
    bump();
  };

  const insertRows = (where: 'above' | 'below') => {
    const span = firstRowSpan(selectionRef.current);
    if (!span || !modelRef.current) return;
    modelRef.current.insertRows(span.top, span.bottom, where);
    afterRowChange();
  };

  const deleteRows = () => {
    const span = firstRowSpan(selectionRef.current);
    if (!span || !modelRef.current) return;
    modelRef.current.deleteRows(span.top, span.bottom, unixSeconds());
    afterRowChange();
  };

  const apply = async () => {
    const page = modelRef.current;
    if (!page || !page.hasEdits) return;
    const end = busy.begin();
    try {
      await invoke('invoke_update', { table, list: page.statements() });
    } catch (error) {
      // The backend applied none of the list; the buffer stays for another try.
      console.error('反映エラー:', error);
      end();
      return;
    }
    // The table holds the edits now, whether or not the page can be read again: they must never
    // be sent twice.
    page.forgetEdits();
    bump();
    end();
    await loadPage();
  };

  const onKeyDown = (event: GridKeyEventArgs) => {
    const key = event.key.toLowerCase();
    if (event.ctrlKey && !event.altKey && !event.shiftKey && key === 'v') {
      // Pasted text comes from the desktop clipboard through the shell, as from the menu.
      event.cancel();
      event.preventDefault();
      void pasteFromClipboard();
      return;
    }
    if (event.ctrlKey && !event.altKey && (key === 'z' || key === 'y')) {
      event.cancel();
      event.preventDefault();
      if (key === 'z' && !event.shiftKey) undo();
      else redo();
      return;
    }
    startEditingWithText(event);
  };

  // Typing goes to the cell input, which holds the focus while the grid is in use; keys that
  // reach the canvas itself (before the input has taken the focus) are passed on to it.
  const startEditingWithText = (event: GridKeyEventArgs) => {
    if (event.ctrlKey || event.metaKey || event.altKey) return;
    if ([...event.key].length !== 1 || !selectionRef.current.current) return;
    event.cancel();
    event.preventDefault();
    cellInput.current?.edit(event.key);
  };

  const onCellActivated = (cell: Item) => {
    const origin = shownRef.current[cell[0]]?.origin;
    if (origin === undefined || cellInput.current?.editing()) return;
    // The grid counts a right click followed by a left click as a double click.
    if (performance.now() - lastContextMenu.current < 1000) return;
    cellInput.current?.edit(modelRef.current?.cell(cell[1], origin) ?? '');
  };

  const onEditBegin = () => {
    const current = selectionRef.current.current;
    editTarget.current = current ? { cell: current.cell, page: modelRef.current } : null;
  };

  const onEditFinish = (text: string | undefined, movement: Movement) => {
    const target = editTarget.current;
    editTarget.current = null;
    // An edit begun on a page that has since been replaced has nothing left to change.
    if (!target || target.page !== modelRef.current) return;
    const [column, row] = target.cell;
    const origin = shownRef.current[column]?.origin;
    if (text !== undefined && origin !== undefined) write([{ row, column: origin, value: text }]);
    if (movement[0] === 0 && movement[1] === 0) return;
    const rows = Math.max(1, modelRef.current?.rows.length ?? 0);
    const next: Item = [
      Math.max(0, Math.min(shownRef.current.length - 1, column + movement[0])),
      Math.max(0, Math.min(rows - 1, row + movement[1])),
    ];
    changeSelection(cellSelection(next));
  };

  /** Keys from the cell input that are not text: our shortcuts, or the grid's own keys. */
  const onGridKey = (event: ReactKeyboardEvent<HTMLTextAreaElement>) => {
    const key = event.key.toLowerCase();
    if (event.ctrlKey && !event.altKey && (key === 'z' || key === 'y' || key === 'v')) {
      event.preventDefault();
      if (key === 'v') void pasteFromClipboard();
      else if (key === 'z' && !event.shiftKey) undo();
      else redo();
      return;
    }
    if (key === 'enter' || key === 'f2') {
      event.preventDefault();
      const current = selectionRef.current.current;
      if (current) onCellActivated(current.cell);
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

  // The cell input lives inside the grid's scroll area: the grid then counts it as focused for
  // copy and cut, whose clipboard events it handles.
  useEffect(() => {
    let frame = 0;
    const find = () => {
      const element = container.current?.querySelector<HTMLElement>('.dvn-scroller');
      if (element) setScrollerElement(element);
      else frame = requestAnimationFrame(find);
    };
    find();
    return () => cancelAnimationFrame(frame);
  }, []);

  const locateCurrentCell = () => {
    const current = selectionRef.current.current;
    if (!current || shownRef.current[current.cell[0]] === undefined) return null;
    return editor.current?.getBounds(current.cell[0], current.cell[1]) ?? null;
  };

  // --- Context menu ---------------------------------------------------------------------------------
  const onCellContextMenu = (cell: Item, event: CellClickedEventArgs) => {
    event.preventDefault();
    lastContextMenu.current = performance.now();
    if (!selectionContains(selectionRef.current, cell)) changeSelection(cellSelection(cell));
    setMenu({ x: event.bounds.x + event.localEventX, y: event.bounds.y + event.localEventY });
  };

  const menuEnabled = (): Record<MenuAction, boolean> => {
    const current = selectionRef.current;
    const single = (current.current?.rangeStack.length ?? 0) === 0;
    const span = firstRowSpan(current);
    return {
      cut: single,
      copy: single,
      paste: true,
      insertAbove: span !== null,
      insertBelow: span !== null,
      deleteRows: span !== null && current.columns.length === 0 && (model?.rows.length ?? 0) > 0,
      undo: model?.canUndo ?? false,
      redo: model?.canRedo ?? false,
    };
  };

  const onMenuAction = async (action: MenuAction) => {
    switch (action) {
      case 'cut':
      case 'copy':
        cellInput.current?.clipboard(action);
        break;
      case 'paste':
        await pasteFromClipboard();
        break;
      case 'insertAbove':
      case 'insertBelow':
        insertRows(action === 'insertAbove' ? 'above' : 'below');
        break;
      case 'deleteRows':
        deleteRows();
        break;
      case 'undo':
        undo();
        break;
      case 'redo':
        redo();
        break;
    }
    cellInput.current?.focus();
  };

  // Search matches, tinted over the cell so that its text stays readable.
  const highlightRegions = useMemo<Highlight[] | undefined>(
    () =>
      highlights?.map(([x, y]) => ({
        color: SEARCH_HIGHLIGHT[scheme],
        range: { x, y, width: 1, height: 1 },
        style: 'no-outline' as const,
      })),
    [highlights, scheme],
  );

  // Under WebDriver the canvas's geometry and row headers are published for the tests, which
  // cannot see into the canvas; a user's window never has this.
  useEffect(() => {
    if (!navigator.webdriver) return;
    const probe = {
      bounds: (column: number, row: number) => editor.current?.getBounds(column, row) ?? null,
      rowHeader: (row: number) => rowLabel(row),
    };
    Object.assign(window, { __tabvistaGrid: probe });
    return () => {
      Object.assign(window, { __tabvistaGrid: undefined });
    };
  }, [rowLabel]);

  return (
    <div className="tv-grid-area" data-testid="grid-area" data-table={table}>
      <SheetToolbar
        offset={paging.offset}
        pageSize={paging.pageSize}
        total={columnList.total}
        rows={rowCount}
        hasEdits={hasEdits}
        onFirst={() => goTo(0)}
        onPrevious={() => goTo(previousOffset(paging.offset, paging.pageSize))}
        onNext={() => goTo(nextOffset(paging.offset, paging.pageSize, columnList.total))}
        onLast={() => goTo(lastOffset(paging.pageSize, columnList.total))}
        onPageSize={(size) => goTo(0, size)}
        onReload={() => void loadPage()}
        onApply={() => void apply()}
        onConsole={() => void openConsoleWindow().catch(() => undefined)}
        onAdvanced={onAdvanced}
        onExport={
          onExport && (() => (modelRef.current?.hasEdits ? setConfirmingExport(true) : onExport()))
        }
      />
      <UnappliedEditsDialog
        action="export"
        show={confirmingExport}
        onCancel={() => setConfirmingExport(false)}
        onContinue={() => {
          setConfirmingExport(false);
          onExport?.();
        }}
      />
      <div
        className="tv-grid"
        ref={container}
        data-testid="grid"
        data-rows={rowCount}
        data-version={version}
        data-sizing={sizing}
        onMouseDownCapture={(event) => {
          // A press on the grid must not take the focus from the cell input (the grid counts
          // it as focused); while editing, the press ends the edit and the focus comes back.
          if ((event.target as HTMLElement).closest?.('.tv-cell-input')) return;
          if (cellInput.current?.editing()) cellInput.current.commit();
          else event.preventDefault();
          setTimeout(() => cellInput.current?.focus(), 0);
        }}
        onFocusCapture={(event) => {
          // The grid focuses its canvas on clicks; the keyboard belongs to the cell input.
          const canvas = (event.target as HTMLElement).closest?.('canvas');
          if (canvas) queueMicrotask(() => cellInput.current?.focus());
        }}
        data-column-widths={gridColumns
          .map((column) => ('width' in column ? column.width : 0))
          .join(',')}
      >
        <DataEditorCore
          ref={editor}
          width="100%"
          height="100%"
          columns={gridColumns}
          rows={Math.max(1, rowCount)}
          getCellContent={getCellContent}
          renderers={renderers}
          imageWindowLoader={imageWindowLoader}
          theme={theme}
          rowMarkers={{ kind: 'clickable-number', width: ROW_MARKER_WIDTH, startIndex: 0 }}
          rowHeight={rowHeight}
          headerHeight={HEADER_HEIGHT}
          drawHeader={drawHeader}
          onHeaderClicked={onHeaderClicked}
          onColumnMoved={onColumnMoved}
          onColumnResize={onColumnResize}
          minColumnWidth={40}
          maxColumnWidth={2000}
          gridSelection={selection}
          onGridSelectionChange={changeSelection}
          rangeSelect="multi-rect"
          columnSelect="multi"
          rowSelect="multi"
          onCellsEdited={onCellsEdited}
          onPaste={onPaste}
          fillHandle
          onCellActivated={onCellActivated}
          cellActivationBehavior="double-click"
          onKeyDown={onKeyDown}
          onCellContextMenu={onCellContextMenu}
          onVisibleRegionChanged={onVisibleRegionChanged}
          highlightRegions={highlightRegions}
          getCellsForSelection
          smoothScrollX
          smoothScrollY
        />
      </div>
      {menu && (
        <GridContextMenu
          x={menu.x}
          y={menu.y}
          enabled={menuEnabled()}
          onAction={(action) => void onMenuAction(action)}
          onClose={() => setMenu(null)}
        />
      )}
      {scrollerElement &&
        createPortal(
          <CellInput
            ref={cellInput}
            locate={locateCurrentCell}
            onGridKey={onGridKey}
            onBegin={onEditBegin}
            onFinish={onEditFinish}
          />,
          scrollerElement,
        )}
    </div>
  );
}

function cellSelection(cell: Item): GridSelection {
  return {
    columns: CompactSelection.empty(),
    rows: CompactSelection.empty(),
    current: {
      cell,
      range: { x: cell[0], y: cell[1], width: 1, height: 1 },
      rangeStack: [],
    },
  };
}

/** Keeps a selection inside a grid that has lost rows. */
function clampSelection(selection: GridSelection, rows: number): GridSelection {
  const current = selection.current;
  if (!current) return selection;
  const clampRange = (range: Rectangle): Rectangle => {
    const y = Math.min(range.y, rows - 1);
    return { ...range, y, height: Math.max(1, Math.min(range.height, rows - y)) };
  };
  return {
    ...selection,
    current: {
      cell: [current.cell[0], Math.min(current.cell[1], rows - 1)],
      range: clampRange(current.range),
      rangeStack: current.rangeStack.map(clampRange),
    },
  };
}
