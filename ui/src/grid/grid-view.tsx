import {
  DataEditorCore,
  ImageWindowLoaderImpl,
  getDefaultTheme,
  loadingCellRenderer,
  type DataEditorRef,
  type GridColumn,
} from '@glideapps/glide-data-grid';
import '@glideapps/glide-data-grid/dist/index.css';
import { useCallback, useMemo, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import { clipboardText, errorText } from '../bridge';
import { useColorScheme } from '../common/use-color-scheme';
import { AdvancedSettingsDialog } from '../dialogs/advanced-settings-dialog';
import { SortFilterDialog } from '../dialogs/sort-filter-dialog';
import { UnappliedEditsDialog } from '../dialogs/unapplied-edits-dialog';
import { useUnappliedGuard } from '../dialogs/use-unapplied-guard';
import { parseClipboardText } from '../lib/clipboard-text';
import { visibleColumns, type ColumnEntry } from '../lib/column-list';
import { unixSeconds } from '../lib/edit-statements';
import { exportSource, type ExportSource } from '../lib/export-options';
import { firstRowSpan } from '../lib/grid-selection';
import { rowsAround } from '../lib/page-blocks';
import { NoRoomError, type PageModel } from '../lib/page-model';
import { groupDigits, pagedRows, rowHeaderText } from '../lib/paging';
import type { GridFailureKind, SheetEntry } from '../lib/sheet-list';
import { applySortFilter, type SortFilterDraft } from '../lib/sort-filter';
import { CellInput, type CellInputHandle } from './cell-input';
import { cachedColumns } from './column-cache';
import { GridContextMenu } from './grid-context-menu';
import { gridTheme, searchHighlights } from './grid-theme';
import { makeHeaderDrawer } from './header-drawing';
import { openConsoleWindow } from './open-console';
import { renameTable } from './rename-table';
import { rowMarkerRenderer, type GridRenderer } from './row-marker-renderer';
import { SearchBar } from './search-bar';
import { SheetToolbar } from './sheet-toolbar';
import { topAlignedTextRenderer } from './text-cell-renderer';
import { TextMeasure } from './text-measure';
import { useApplyEdits } from './use-apply-edits';
import { useCellEditing } from './use-cell-editing';
import { useCellWrites } from './use-cell-writes';
import { useCopyNotHeld } from './use-copy-not-held';
import { useColumnHandlers } from './use-column-handlers';
import { useColumnList } from './use-column-list';
import { useFirstRows } from './use-first-rows';
import { useGridActions } from './use-grid-actions';
import { useGridMenu } from './use-grid-menu';
import { useGridSelection } from './use-grid-selection';
import { usePageLoading } from './use-page-loading';
import { usePagingActions } from './use-paging-actions';
import { useRowHeights } from './use-row-heights';
import { useScrollerElement } from './use-scroller-element';
import { findOnPage } from './find-on-page';
import { useRevealCell } from './use-reveal-cell';
import { useSearch } from './use-search';
import { useTestProbe } from './use-test-probe';

const ROW_HEIGHT = 30;
const HEADER_HEIGHT = 36;
const ROW_MARKER_WIDTH = 100;

/** A failure the user is told of, in Japanese, with the backend's own text as detail. */
export interface GridFailure {
  kind: GridFailureKind;
  message: string;
  detail: string;
}

export interface GridViewProps {
  sheet: SheetEntry;
  /** Told whenever the edit buffer turns empty or not empty. */
  onUnsavedChange: (table: string, hasUnsavedChanges: boolean) => void;
  /** Told when applying the edits, loading a page or renaming the table failed. */
  onFailure?: (failure: GridFailure) => void;
  /** Told when the sheet's table got a new name; the view is then built afresh for it. */
  onRenamed?: (table: string, to: string) => void;
  /** Opens the export settings for the page shown; edits not yet applied are asked about first. */
  onExport?: (source: ExportSource) => void;
}

/**
 * The active sheet's page in a spreadsheet grid with its toolbar: paging, edits kept until the
 * user applies them, row insertion and deletion, undo and redo.
 */
export function GridView({
  sheet,
  onUnsavedChange,
  onFailure,
  onRenamed,
  onExport,
}: GridViewProps) {
  const table = sheet.table;
  const scheme = useColorScheme();
  const theme = useMemo(() => ({ ...getDefaultTheme(), ...gridTheme(scheme) }), [scheme]);
  const measure = useMemo(() => new TextMeasure(theme), [theme]);

  const editor = useRef<DataEditorRef>(null);
  const container = useRef<HTMLDivElement>(null);
  const cellInput = useRef<CellInputHandle>(null);

  /** The grid's scrolling element, whose position reloads keep and row heights adjust. */
  const scroller = () => container.current?.querySelector<HTMLElement>('.dvn-scroller') ?? null;

  const columnList = useColumnList(sheet, (total) => {
    // A sheet with rows shows them at once: its first rows may well have come ("emit-first")
    // before this view was there to hear of it. A loading sheet without rows yet waits for
    // them; its first rows may bring a page meanwhile, and a second load of the same page would
    // only hold the first paint up.
    if (total > 0) {
      if (!pages.requested()) void pages.loadPage();
      return;
    }
    setTimeout(() => {
      if (!pages.requested()) void pages.loadPage();
    }, 100);
  });
  const columnsRef = columnList.ref;
  const shownRef = useRef(columnList.columns);

  const pages = usePageLoading({
    table,
    columnsRef,
    setColumns: columnList.setColumns,
    measure,
    scroller,
    autoSizePending: cachedColumns(table).length === 0,
    onLoaded: (page) => selection.restore(page.length),
    onFailed: (detail) =>
      onFailure?.({
        kind: 'load',
        message: 'ページを読み込めませんでした。表示中の行はそのままです。',
        detail,
      }),
  });
  const { model, modelRef, version, fetched, bump, paging, loadPage, goTo, withRows } = pages;
  const selection = useGridSelection(pages.sourceRef, shownRef, version);
  const { selectionRef, changeSelection } = selection;
  const hasEditsNow = () => modelRef.current?.hasEdits ?? false;
  const discard = useUnappliedGuard(hasEditsNow);
  const [filterColumn, setFilterColumn] = useState<ColumnEntry | null>(null);
  const [advancedOpen, setAdvancedOpen] = useState(false);
  const beforeExport = useUnappliedGuard(hasEditsNow);

  // --- Columns shown ------------------------------------------------------------------------------
  // Only columns the page was loaded with are shown: a column the import added since has no values
  // here, and an edit must not write it as empty.
  const shownEntries = useMemo(() => {
    const visible = visibleColumns(columnList.columns);
    return model ? visible.filter((entry) => model.columns.includes(entry.origin)) : visible;
  }, [columnList.columns, model]);
  shownRef.current = shownEntries;
  const gridColumns = useMemo<GridColumn[]>(
    () =>
      shownEntries.length > 0
        ? shownEntries.map((entry) => ({ id: entry.origin, title: entry.name, width: entry.width }))
        : [{ id: '', title: '', width: 150 }],
    [shownEntries],
  );
  const drawHeader = useMemo(() => makeHeaderDrawer(shownEntries), [shownEntries]);
  const rowCount = model?.length ?? 0;

  useFirstRows(modelRef, sheet.status === 'loading', loadPage, columnList.refresh);

  const { rowHeight, onVisibleRegionChanged } = useRowHeights({
    model,
    shown: shownEntries,
    measure,
    version: version + fetched,
    baseHeight: ROW_HEIGHT,
    scroller,
    onRowsShown: (first, last) => {
      const [from, to] = rowsAround(first, last, modelRef.current?.length ?? 0);
      pages.showRows(from, to);
    },
  });

  const rowHeightRef = useRef(rowHeight);
  rowHeightRef.current = rowHeight;

  // A new token whenever what the cells show may have changed.
  const cellsChanged = useMemo(
    () => ({ model, version, fetched, shownEntries }),
    [model, version, fetched, shownEntries],
  );
  const noRoom = (message: string) => onFailure?.({ kind: 'insert', message, detail: '' });
  const cells = useCellWrites(
    modelRef,
    shownRef,
    bump,
    withRows,
    cellsChanged,
    () =>
      onFailure?.({
        kind: 'load',
        message: '行を読み込めなかったため、入力を記録できませんでした。もう一度入力してください。',
        detail: '',
      }),
    noRoom,
  );
  const { write, pasteAt, clearCells } = cells;

  /** A row whose block is on its way: only its place on the page is known yet. */
  const onItsWay = useCallback(
    (row: number) => {
      const page = modelRef.current;
      return !!page && row < page.length && !page.row(row);
    },
    [modelRef],
  );
  const rowLabel = useCallback(
    (row: number) => {
      const page = modelRef.current;
      // A row on its way is numbered by its place on the page, drawn faint: its own position in
      // the sheet comes with its values (it differs on a sorted or filtered page, and after rows
      // were inserted). An empty page's blank row reads "[new]".
      if (page && onItsWay(row)) {
        const base = page.baseAt(row);
        return base === null ? '' : groupDigits((pages.sourceRef.current?.offset ?? 0) + base + 1);
      }
      const entry = page?.row(row);
      return rowHeaderText(entry && entry.id > 0 ? entry.position : null);
    },
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [modelRef, onItsWay],
  );
  const renderers = useMemo(
    () => [
      topAlignedTextRenderer(measure, ROW_HEIGHT),
      rowMarkerRenderer(rowLabel, onItsWay),
      // Draws the grey bar of the cells of rows on their way; without it they would be blank.
      loadingCellRenderer as unknown as GridRenderer,
    ],
    [measure, rowLabel, onItsWay],
  );
  const imageWindowLoader = useMemo(() => new ImageWindowLoaderImpl(), []);

  // --- Row actions, undo and redo -------------------------------------------------------------------
  const afterRowChange = () => {
    selection.clampTo(modelRef.current?.length ?? 0);
    bump();
  };
  /**
   * Runs a row action once the rows it touches and their neighbours are fetched; an insertion
   * also waits for the rows next to its place in the sheet that the page does not hold.
   */
  const changeRows = (
    change: (page: PageModel, top: number, bottom: number) => void,
    insert?: 'above' | 'below',
  ) => {
    const span = firstRowSpan(selectionRef.current);
    if (!span || !modelRef.current) return;
    const anchor = insert === 'above' ? span.top : span.bottom;
    void withRows(
      span.top - 1,
      span.bottom + 1,
      (page) => {
        try {
          change(page, span.top, span.bottom);
        } catch (error) {
          if (!(error instanceof NoRoomError)) throw error;
          noRoom(error.message);
          return;
        }
        afterRowChange();
      },
      insert && ((page) => page.neighbourPositions(anchor, insert)),
    );
  };

  const actions = useGridActions({
    selection: () => selectionRef.current,
    rows: () => modelRef.current?.length ?? 0,
    canUndo: () => modelRef.current?.canUndo ?? false,
    canRedo: () => modelRef.current?.canRedo ?? false,
    runners: {
      cut: () => cellInput.current?.clipboard('cut'),
      copy: () => cellInput.current?.clipboard('copy'),
      paste: async () => {
        const text = await clipboardText().catch(() => null);
        const current = selectionRef.current.current;
        if (!current || text === null) return;
        pasteAt([current.range.x, current.range.y], parseClipboardText(text));
      },
      clear: () => clearCells(selectionRef.current),
      insertAbove: () =>
        changeRows((page, top, bottom) => page.insertRows(top, bottom, 'above'), 'above'),
      insertBelow: () =>
        changeRows((page, top, bottom) => page.insertRows(top, bottom, 'below'), 'below'),
      deleteRows: () =>
        changeRows((page, top, bottom) => page.deleteRows(top, bottom, unixSeconds())),
      undo: () => {
        if (modelRef.current?.undo()) afterRowChange();
      },
      redo: () => {
        if (modelRef.current?.redo()) afterRowChange();
      },
    },
  });

  const menu = useGridMenu(selectionRef, selection.selectCell, actions.run, () =>
    cellInput.current?.focus(),
  );

  const editing = useCellEditing({
    editor,
    container,
    cellInput,
    modelRef,
    shownRef,
    selectionRef,
    lastContextMenu: menu.lastOpened,
    actions,
    write,
    select: selection.selectCell,
  });

  const columnHandlers = useColumnHandlers({
    columnsRef,
    shownRef,
    setColumns: columnList.setColumns,
    undoHeaderPress: selection.undoHeaderPress,
    guard: discard.guard,
    loadPage,
    openFilter: setFilterColumn,
  });

  // --- Sort and filter, search, advanced settings -------------------------------------------------
  const applySortAndFilters = (origin: string, draft: SortFilterDraft) => {
    setFilterColumn(null);
    // The new sort and conditions take effect only once the user agreed to lose edits not applied.
    discard.guard(() => {
      columnList.setColumns(applySortFilter(columnsRef.current, origin, draft));
      void loadPage();
    });
  };

  useCopyNotHeld({
    container,
    modelRef,
    shownRef,
    selectionRef,
    readCells: pages.readCells,
    clearCells,
    onFailed: () =>
      onFailure?.({
        kind: 'copy',
        message: '行を読み込めなかったため、コピーできませんでした。',
        detail: '',
      }),
  });

  const reveal = useRevealCell({
    scroller,
    rowHeight: () => rowHeightRef.current,
    columnWidths: () => gridColumns.map((column) => ('width' in column ? column.width : 0)),
    headerHeight: HEADER_HEIGHT,
    markerWidth: ROW_MARKER_WIDTH,
  });
  const search = useSearch(
    async (query) => {
      const found = await findOnPage(pages.sourceRef.current, shownRef.current, query);
      if (!found.ok) {
        onFailure?.({
          kind: 'search',
          message: '検索できませんでした。',
          detail: found.detail,
        });
        return null;
      }
      return found.matches;
    },
    selection.selectCell,
    reveal,
  );

  const applyAdvanced = (name: string, columns: ColumnEntry[]) => {
    setAdvancedOpen(false);
    discard.guard(() => {
      columnList.setColumns(columns);
      if (name === table) {
        void loadPage();
        return;
      }
      void renameTable(table, name).then(
        () => onRenamed?.(table, name),
        (error: unknown) => {
          onFailure?.({
            kind: 'rename',
            message: 'テーブル名を変更できませんでした。カラムの設定は反映されています。',
            detail: errorText(error),
          });
          void loadPage();
        },
      );
    });
  };

  const { hasEdits, apply } = useApplyEdits({
    table,
    model,
    modelRef,
    version,
    bump,
    onUnsavedChange,
    onFailure,
    reload: async () => {
      // Rows added or deleted change the total, and with it the pages the user can reach.
      await columnList.refreshTotal();
      await loadPage();
    },
  });

  const scrollerElement = useScrollerElement(container);

  const pagingActions = usePagingActions(
    paging,
    pagedRows(columnList.total, pages.matched),
    goTo,
    loadPage,
    discard.guard,
  );

  const highlightRegions = useMemo(
    () => searchHighlights(search.highlights, scheme),
    [search.highlights, scheme],
  );

  useTestProbe(editor, rowLabel);

  return (
    <div className="tv-grid-area" data-testid="grid-area" data-table={table}>
      <SheetToolbar
        offset={paging.offset}
        pageSize={paging.pageSize}
        total={columnList.total}
        matched={pages.matched}
        rows={rowCount}
        hasEdits={hasEdits}
        {...pagingActions}
        onApply={() => void apply()}
        onConsole={() => void openConsoleWindow().catch(() => undefined)}
        onAdvanced={() => setAdvancedOpen(true)}
        onExport={
          onExport &&
          (() =>
            beforeExport.guard(() =>
              onExport(exportSource(table, columnsRef.current, paging, pages.sourceRef.current)),
            ))
        }
      />
      <UnappliedEditsDialog action="discard" {...discard.dialog} />
      <SortFilterDialog
        entry={filterColumn}
        onCancel={() => setFilterColumn(null)}
        onApply={applySortAndFilters}
      />
      <AdvancedSettingsDialog
        show={advancedOpen}
        table={table}
        columns={columnList.columns}
        firstRow={() => {
          const page = modelRef.current;
          return shownRef.current.map((entry) => page?.cell(0, entry.origin) ?? null);
        }}
        onCancel={() => setAdvancedOpen(false)}
        onApply={applyAdvanced}
      />
      <SearchBar search={search} />
      <UnappliedEditsDialog action="export" {...beforeExport.dialog} />
      <div
        className="tv-grid"
        ref={container}
        data-testid="grid"
        data-rows={rowCount}
        data-version={version}
        data-sizing={pages.sizing}
        data-highlights={search.highlights
          ?.slice(0, 1000)
          .map(([column, row]) => `${column}:${row}`)
          .join(' ')}
        data-current-cell={
          selection.selection.current
            ? `${selection.selection.current.cell[0]}:${selection.selection.current.cell[1]}`
            : undefined
        }
        onMouseDownCapture={editing.onMouseDownCapture}
        onFocusCapture={editing.onFocusCapture}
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
          getCellContent={cells.getCellContent}
          renderers={renderers}
          imageWindowLoader={imageWindowLoader}
          theme={theme}
          rowMarkers={{ kind: 'clickable-number', width: ROW_MARKER_WIDTH, startIndex: 0 }}
          rowHeight={rowHeight}
          headerHeight={HEADER_HEIGHT}
          drawHeader={drawHeader}
          onHeaderClicked={columnHandlers.onHeaderClicked}
          onColumnMoved={columnHandlers.onColumnMoved}
          onColumnResize={columnHandlers.onColumnResize}
          minColumnWidth={40}
          maxColumnWidth={2000}
          gridSelection={selection.selection}
          onGridSelectionChange={changeSelection}
          rangeSelect="multi-rect"
          columnSelect="multi"
          rowSelect="multi"
          onCellsEdited={cells.onCellsEdited}
          onPaste={(target, values) => {
            pasteAt(
              target,
              values.map((line) => [...line]),
            );
            return false;
          }}
          onDelete={(cut) => {
            // The grid's cut empties the cut range through here; its own clearing skips cells
            // without its editor, which ours all are.
            clearCells(cut);
            return false;
          }}
          fillHandle
          onCellActivated={editing.onCellActivated}
          cellActivationBehavior="double-click"
          onKeyDown={editing.onKeyDown}
          onCellContextMenu={menu.onCellContextMenu}
          onVisibleRegionChanged={onVisibleRegionChanged}
          highlightRegions={highlightRegions}
          // Rows not fetched read as loading cells here; a copy that reaches them is taken
          // over by useCopyNotHeld before the grid sees it.
          getCellsForSelection
          // No cell spans several columns: a selection never needs widening, and checking would
          // read every cell of its edge columns on each change.
          spanRangeBehavior="allowPartial"
          smoothScrollX
          smoothScrollY
        />
      </div>
      {menu.position && (
        <GridContextMenu
          x={menu.position.x}
          y={menu.position.y}
          enabled={actions.enabled()}
          onAction={(action) => void menu.onAction(action)}
          onClose={menu.close}
        />
      )}
      {scrollerElement &&
        createPortal(
          <CellInput
            ref={cellInput}
            locate={editing.locateCurrentCell}
            onGridKey={editing.onGridKey}
            onBegin={editing.onEditBegin}
            onFinish={editing.onEditFinish}
          />,
          scrollerElement,
        )}
    </div>
  );
}
