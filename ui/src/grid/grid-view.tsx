import { getDefaultTheme, type DataEditorRef } from '@glideapps/glide-data-grid';
import '@glideapps/glide-data-grid/dist/index.css';
import { useMemo, useRef } from 'react';
import { useColorScheme } from '../common/use-color-scheme';
import { useUnappliedGuard } from '../dialogs/use-unapplied-guard';
import { exportSource, type ExportSource } from '../lib/export-options';
import { rowsAround } from '../lib/page-blocks';
import type { GridFailureKind, SheetEntry } from '../lib/sheet-list';
import type { CellInputHandle } from './cell-input';
import { GridCanvas, HEADER_HEIGHT, ROW_HEIGHT, ROW_MARKER_WIDTH } from './grid-canvas';
import { GridDialogs } from './grid-dialogs';
import { gridTheme } from './grid-theme';
import { GridToolbar } from './grid-toolbar';
import { ProfileArea } from './profile-area';
import { SearchBar } from './search-bar';
import { TextMeasure } from './text-measure';
import { useApplyEdits } from './use-apply-edits';
import { useColumnDialogs } from './use-column-dialogs';
import { useColumnHandlers } from './use-column-handlers';
import { useColumnProfile } from './use-column-profile';
import { useGridEditing } from './use-grid-editing';
import { useGridRenderers } from './use-grid-renderers';
import { useGridSearch } from './use-grid-search';
import { useHeaderMenu } from './use-header-menu';
import { useHeaderTooltip } from './use-header-tooltip';
import { useRowHeights } from './use-row-heights';
import { useSheetPage } from './use-sheet-page';
import { useTestProbe } from './use-test-probe';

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
  /** Told when edits reached the sheet's table. */
  onApplied?: (table: string) => void;
  /** Told when applying the edits, loading a page or renaming the table failed. */
  onFailure?: (failure: GridFailure) => void;
  /** Told when the sheet's table got a new name; the view is then built afresh for it. */
  onRenamed?: (table: string, to: string) => void;
  /** Opens the export settings for the page shown; edits not yet applied are asked about first. */
  onExport?: (source: ExportSource) => void;
}

/**
 * The active sheet's page in a spreadsheet grid with its toolbar: paging, edits kept until the
 * user applies them, row insertion and deletion, undo and redo. Each part is a hook of its own;
 * this view puts them together, each after the parts it needs.
 */
export function GridView(props: GridViewProps) {
  const { sheet, onFailure } = props;
  const table = sheet.table;
  const scheme = useColorScheme();
  const theme = useMemo(() => ({ ...getDefaultTheme(), ...gridTheme(scheme) }), [scheme]);
  const measure = useMemo(() => new TextMeasure(theme), [theme]);
  const editor = useRef<DataEditorRef>(null);
  const container = useRef<HTMLDivElement>(null);
  const cellInput = useRef<CellInputHandle>(null);
  /** The grid's scrolling element, whose position reloads keep and row heights adjust. */
  const scroller = () => container.current?.querySelector<HTMLElement>('.dvn-scroller') ?? null;
  const fail = (kind: GridFailureKind, message: string, detail = '') =>
    onFailure?.({ kind, message, detail });

  const { columnList, selection, sizing, pages, shown } = useSheetPage(
    sheet,
    measure,
    scroller,
    (detail) => fail('load', 'ページを読み込めませんでした。表示中の行はそのままです。', detail),
  );
  const columnsRef = columnList.ref;
  const { model, modelRef, sourceRef, version, fetched, bump, loadPage } = pages;
  const hasEditsNow = () => modelRef.current?.hasEdits ?? false;
  const discard = useUnappliedGuard(hasEditsNow);
  const beforeExport = useUnappliedGuard(hasEditsNow);

  const heights = useRowHeights({
    model,
    shown: shown.entries,
    measure,
    version: version + fetched,
    baseHeight: ROW_HEIGHT,
    scroller,
    onRowsShown: (first, last) =>
      pages.showRows(...rowsAround(first, last, modelRef.current?.length ?? 0)),
  });
  const drawing = useGridRenderers(measure, ROW_HEIGHT, modelRef, sourceRef);

  const { cells, actions, menu, editing } = useGridEditing({
    editor,
    container,
    cellInput,
    pages,
    shown,
    selection,
    fail,
  });

  const dialogs = useColumnDialogs({
    table,
    columnsRef,
    setColumns: columnList.setColumns,
    guard: discard.guard,
    loadPage,
    onRenamed: props.onRenamed,
    onRenameFailed: (detail) =>
      fail('rename', 'テーブル名を変更できませんでした。カラムの設定は反映されています。', detail),
  });
  const profile = useColumnProfile({
    table,
    columns: columnList.columns,
    columnsRef,
    setColumns: columnList.setColumns,
    guard: discard.guard,
    loadPage,
  });
  const headerMenu = useHeaderMenu(shown.ref);
  const headerTooltip = useHeaderTooltip();
  const columnHandlers = useColumnHandlers({
    columnsRef,
    shownRef: shown.ref,
    setColumns: columnList.setColumns,
    undoHeaderPress: selection.undoHeaderPress,
    guard: discard.guard,
    loadPage,
    openFilter: dialogs.openFilter,
    openProfile: (origin) => {
      headerTooltip.hide();
      profile.open(origin);
    },
  });

  const search = useGridSearch({
    scroller,
    rowHeight: heights.rowHeight,
    headerHeight: HEADER_HEIGHT,
    markerWidth: ROW_MARKER_WIDTH,
    shown,
    sourceRef,
    selectCell: selection.selectCell,
    onFailed: (detail) => fail('search', '検索できませんでした。', detail),
  });

  const { hasEdits, apply } = useApplyEdits({
    table,
    model,
    modelRef,
    version,
    bump,
    onUnsavedChange: props.onUnsavedChange,
    onApplied: props.onApplied,
    onFailure,
    reload: async () => {
      // Rows added or deleted change the total, and with it the pages the user can reach.
      await columnList.refreshTotal();
      await loadPage();
      profile.refresh();
    },
  });
  useTestProbe(editor, drawing.rowLabel);

  const { onExport } = props;
  return (
    <div className="tv-grid-area" data-testid="grid-area" data-table={table}>
      <GridToolbar
        pages={pages}
        columnList={columnList}
        hasEdits={hasEdits}
        onApply={() => void apply()}
        guard={discard.guard}
        onAdvanced={dialogs.openAdvanced}
        onExport={
          onExport &&
          (() =>
            beforeExport.guard(() =>
              onExport(exportSource(table, columnsRef.current, pages.paging, sourceRef.current)),
            ))
        }
      />
      <GridDialogs
        table={table}
        columns={columnList.columns}
        dialogs={dialogs}
        discard={discard.dialog}
        beforeExport={beforeExport.dialog}
        firstRow={() =>
          shown.ref.current.map((entry) => modelRef.current?.cell(0, entry.origin) ?? null)
        }
      />
      <SearchBar search={search} />
      <div className="tv-grid-body">
        <GridCanvas
          editor={editor}
          container={container}
          cellInput={cellInput}
          theme={theme}
          scheme={scheme}
          rows={model?.length ?? 0}
          version={version}
          sizing={sizing.sizing}
          shown={shown}
          selection={selection}
          heights={heights}
          drawing={drawing}
          cells={cells}
          columnHandlers={columnHandlers}
          editing={editing}
          menu={menu}
          actions={actions}
          highlights={search.highlights}
          header={{
            onHeaderContextMenu: headerMenu.onHeaderContextMenu,
            onMouseMove: headerTooltip.onMouseMove,
            onMouseLeave: headerTooltip.hide,
          }}
        />
        <ProfileArea
          columns={columnList.columns}
          profile={profile}
          headerMenu={headerMenu}
          tooltip={headerTooltip.place}
          openFilter={dialogs.openFilter}
        />
      </div>
    </div>
  );
}
