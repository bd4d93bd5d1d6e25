import {
  DataEditorCore,
  type DataEditorRef,
  type GridMouseEventArgs,
  type GridSelection,
  type HeaderClickedEventArgs,
  type Item,
  type Theme as GlideTheme,
} from '@glideapps/glide-data-grid';
import { useMemo, type RefObject } from 'react';
import { createPortal } from 'react-dom';
import type { Theme } from '../common/theme';
import { CellInput, type CellInputHandle } from './cell-input';
import { GridContextMenu } from './grid-context-menu';
import { searchHighlights } from './grid-theme';
import type { GridActions } from './use-grid-actions';
import type { useCellEditing } from './use-cell-editing';
import type { useCellWrites } from './use-cell-writes';
import type { useColumnHandlers } from './use-column-handlers';
import type { useGridMenu } from './use-grid-menu';
import type { useGridRenderers } from './use-grid-renderers';
import type { useGridSelection } from './use-grid-selection';
import type { RowHeightsView } from './use-row-heights';
import { useScrollerElement } from './use-scroller-element';
import type { ShownColumns } from './use-shown-columns';

export const ROW_HEIGHT = 30;
export const HEADER_HEIGHT = 36;
export const ROW_MARKER_WIDTH = 100;

export interface GridCanvasProps {
  editor: RefObject<DataEditorRef>;
  container: RefObject<HTMLDivElement>;
  cellInput: RefObject<CellInputHandle>;
  theme: Partial<GlideTheme>;
  scheme: Theme;
  /** Rows of the loaded page. */
  rows: number;
  version: number;
  /** The columns are about to take their measured widths. */
  sizing: boolean;
  shown: ShownColumns;
  selection: ReturnType<typeof useGridSelection>;
  heights: RowHeightsView;
  drawing: ReturnType<typeof useGridRenderers>;
  cells: ReturnType<typeof useCellWrites>;
  columnHandlers: ReturnType<typeof useColumnHandlers>;
  editing: ReturnType<typeof useCellEditing>;
  menu: ReturnType<typeof useGridMenu>;
  actions: GridActions;
  /** Search matches to tint, as [column, row]. */
  highlights: readonly Item[] | undefined;
  /** The column headers' context menu and the pointer's moves over the grid. */
  header: {
    onHeaderContextMenu: (column: number, event: HeaderClickedEventArgs) => void;
    onMouseMove: (event: GridMouseEventArgs) => void;
    onMouseLeave: () => void;
  };
}

/**
 * The grid itself: Glide's canvas with the page's cells, the cell input laid over it and the
 * context menu. The data-* attributes tell end-to-end tests what the canvas cannot.
 */
export function GridCanvas(props: GridCanvasProps) {
  const { container, shown, selection, editing, menu, highlights } = props;
  const scrollerElement = useScrollerElement(container);
  const highlightRegions = useMemo(
    () => searchHighlights(highlights, props.scheme),
    [highlights, props.scheme],
  );
  const current = selection.selection.current;
  return (
    <>
      <div
        className="tv-grid"
        ref={container}
        data-testid="grid"
        data-rows={props.rows}
        data-version={props.version}
        data-sizing={props.sizing}
        data-highlights={highlights
          ?.slice(0, 1000)
          .map(([column, row]) => `${column}:${row}`)
          .join(' ')}
        data-current-cell={current ? `${current.cell[0]}:${current.cell[1]}` : undefined}
        onMouseDownCapture={editing.onMouseDownCapture}
        onFocusCapture={editing.onFocusCapture}
        onMouseLeave={props.header.onMouseLeave}
        data-column-widths={shown.widths.join(',')}
      >
        <PageEditor grid={props} highlightRegions={highlightRegions} />
      </div>
      {menu.position && (
        <GridContextMenu
          x={menu.position.x}
          y={menu.position.y}
          enabled={props.actions.enabled()}
          onAction={(action) => void menu.onAction(action)}
          onClose={menu.close}
        />
      )}
      {scrollerElement &&
        createPortal(
          <CellInput
            ref={props.cellInput}
            locate={editing.locateCurrentCell}
            onGridKey={editing.onGridKey}
            onBegin={editing.onEditBegin}
            onFinish={editing.onEditFinish}
          />,
          scrollerElement,
        )}
    </>
  );
}

/** Glide's editor over the page's cells, with our own cell input instead of its editors. */
function PageEditor({
  grid,
  highlightRegions,
}: {
  grid: GridCanvasProps;
  highlightRegions: ReturnType<typeof searchHighlights>;
}) {
  const { shown, selection, cells, editing, menu, columnHandlers, heights, drawing } = grid;
  return (
    <DataEditorCore
      ref={grid.editor}
      width="100%"
      height="100%"
      columns={shown.gridColumns}
      rows={Math.max(1, grid.rows)}
      getCellContent={cells.getCellContent}
      renderers={drawing.renderers}
      imageWindowLoader={drawing.imageWindowLoader}
      theme={grid.theme}
      rowMarkers={{ kind: 'clickable-number', width: ROW_MARKER_WIDTH, startIndex: 0 }}
      rowHeight={heights.rowHeight}
      headerHeight={HEADER_HEIGHT}
      drawHeader={shown.drawHeader}
      onHeaderClicked={columnHandlers.onHeaderClicked}
      onHeaderContextMenu={grid.header.onHeaderContextMenu}
      onMouseMove={grid.header.onMouseMove}
      onColumnMoved={columnHandlers.onColumnMoved}
      onColumnResize={columnHandlers.onColumnResize}
      minColumnWidth={40}
      maxColumnWidth={2000}
      gridSelection={selection.selection}
      onGridSelectionChange={selection.changeSelection}
      rangeSelect="multi-rect"
      columnSelect="multi"
      rowSelect="multi"
      onCellsEdited={cells.onCellsEdited}
      onPaste={(target, values) => pasteValues(cells, target, values)}
      onDelete={(cut) => clearCut(cells, cut)}
      fillHandle
      onCellActivated={editing.onCellActivated}
      cellActivationBehavior="double-click"
      onKeyDown={editing.onKeyDown}
      onCellContextMenu={menu.onCellContextMenu}
      onVisibleRegionChanged={heights.onVisibleRegionChanged}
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
  );
}

/** Glide's paste goes through our block paste, which adds rows past the end; false keeps Glide from
 *  pasting as well. */
function pasteValues(
  cells: GridCanvasProps['cells'],
  target: Item,
  values: readonly (readonly string[])[],
) {
  cells.pasteAt(
    target,
    values.map((line) => [...line]),
  );
  return false;
}

/**
 * The grid's cut empties the cut range through here; its own clearing skips cells without its
 * editor, which ours all are.
 */
function clearCut(cells: GridCanvasProps['cells'], cut: GridSelection) {
  cells.clearCells(cut);
  return false;
}
