import {
  CompactSelection,
  DataEditor,
  GridCellKind,
  getDefaultTheme,
  type DataEditorRef,
  type EditableGridCell,
  type GetCellsThunk,
  type GridCell,
  type GridColumn,
  type GridSelection,
  type Item,
  type Rectangle,
} from '@glideapps/glide-data-grid';
import '@glideapps/glide-data-grid/dist/index.css';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useColorScheme } from '../common/use-color-scheme';
import { editKey, nextSort, type ConsoleResult, type ResultSort } from '../lib/console-results';
import { gridTheme } from '../grid/grid-theme';
import { useResultCopy } from './use-result-copy';
import { useResultRows } from './use-result-rows';

interface ShownColumn {
  /** The column's place in the result's rows. */
  source: number;
  title: string;
  width: number;
}

const LOADING: GridCell = { kind: GridCellKind.Loading, allowOverlay: false };

const textCell = (text: string): GridCell => ({
  kind: GridCellKind.Text,
  data: text,
  displayData: text,
  allowOverlay: true,
});

/**
 * One result in a grid: column names as headers, 150 px columns that can be resized and moved,
 * a header click sorts every row of a complete result (in the backend). The rows are read a
 * block at a time as they come into view. Cells can be edited, but only here: nothing is written.
 */
export function ResultGrid({ result }: { result: ConsoleResult }) {
  const scheme = useColorScheme();
  const theme = useMemo(() => ({ ...getDefaultTheme(), ...gridTheme(scheme) }), [scheme]);
  const [columns, setColumns] = useState<ShownColumn[]>(() =>
    result.names.map((title, source) => ({ source, title, width: 150 })),
  );
  const [sort, setSort] = useState<ResultSort | null>(null);
  const { blocks, version, showRows, readRows } = useResultRows(result, sort);
  const editor = useRef<DataEditorRef>(null);
  const container = useRef<HTMLDivElement>(null);
  const [selection, setSelection] = useState<GridSelection>({
    columns: CompactSelection.empty(),
    rows: CompactSelection.empty(),
  });
  const edits = useRef(new Map<string, string>());
  const [editVersion, setEditVersion] = useState(0);

  const gridColumns = useMemo<GridColumn[]>(
    () =>
      columns.map((column) => ({
        id: String(column.source),
        title:
          sort?.column === column.source
            ? `${column.title} ${sort.direction === 'asc' ? '▲' : '▼'}`
            : column.title,
        width: column.width,
      })),
    [columns, sort],
  );

  const textOf = useCallback(
    (id: number, cells: readonly string[], source: number) =>
      edits.current.get(editKey(id, source)) ?? cells[source] ?? '',
    [],
  );

  const getCellContent = useCallback(
    ([column, row]: Item): GridCell => {
      const held = blocks.row(row);
      const source = columns[column]?.source;
      if (!held || source === undefined) return LOADING;
      return textCell(textOf(held.id, held.cells, source));
    },
    // The version and the edits' version make the grid ask again once rows or edits changed.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [blocks, columns, textOf, version, editVersion],
  );

  // The cells of a selection, for the grid's fill and copy; rows not held are read first.
  const getCellsForSelection = useCallback(
    (rect: Rectangle): GridCell[][] | GetCellsThunk => {
      const shown = columns.slice(rect.x, rect.x + rect.width);
      const build = (row: (index: number) => { cells: readonly string[]; id: number } | null) =>
        Array.from({ length: rect.height }, (_, index) => {
          const held = row(index);
          return shown.map((column) =>
            held ? textCell(textOf(held.id, held.cells, column.source)) : textCell(''),
          );
        });
      let allHeld = true;
      for (let index = 0; index < rect.height && allHeld; index++) {
        allHeld = blocks.row(rect.y + index) !== null;
      }
      if (allHeld) return build((index) => blocks.row(rect.y + index));
      return async () => {
        const answer = await readRows(rect.y, rect.height);
        return build((index) =>
          index < answer.ids.length ? { cells: answer.data[index], id: answer.ids[index] } : null,
        );
      };
    },
    [blocks, columns, readRows, textOf],
  );

  const onCellEdited = useCallback(
    ([column, row]: Item, value: EditableGridCell) => {
      if (value.kind !== GridCellKind.Text) return;
      const held = blocks.row(row);
      const source = columns[column]?.source;
      if (!held || source === undefined) return;
      edits.current.set(editKey(held.id, source), value.data);
      setEditVersion((current) => current + 1);
    },
    [blocks, columns],
  );

  useResultCopy({
    container,
    selection,
    rows: result.rows,
    sources: columns.map((column) => column.source),
    blocks,
    readRows,
    textOf,
  });

  const onVisibleRegionChanged = useCallback(
    (range: Rectangle) => showRows(range.y, range.y + range.height),
    [showRows],
  );

  // Under WebDriver the rows held are published for the tests, which cannot see into the canvas.
  useEffect(() => {
    if (!navigator.webdriver) return;
    const probe = {
      result: result.id,
      cell: (row: number, column: number) => {
        const held = blocks.row(row);
        return held ? textOf(held.id, held.cells, column) : null;
      },
      bounds: (column: number, row: number) => editor.current?.getBounds(column, row) ?? null,
    };
    Object.assign(window, { __tabvistaResult: probe });
    return () => {
      Object.assign(window, { __tabvistaResult: undefined });
    };
  }, [blocks, textOf, result.id]);

  return (
    <div
      ref={container}
      className="tv-result-grid"
      data-testid="result-grid"
      data-result={result.id}
      data-rows={result.rows}
      data-done={result.done}
      data-version={version}
    >
      <DataEditor
        ref={editor}
        width="100%"
        height="100%"
        theme={theme}
        columns={gridColumns}
        rows={result.rows}
        getCellContent={getCellContent}
        onCellEdited={onCellEdited}
        onVisibleRegionChanged={onVisibleRegionChanged}
        gridSelection={selection}
        onGridSelectionChange={setSelection}
        rowMarkers="number"
        rowHeight={30}
        headerHeight={34}
        onColumnResize={(_column, width, index) =>
          setColumns((current) =>
            current.map((column, at) => (at === index ? { ...column, width } : column)),
          )
        }
        onColumnMoved={(from, to) =>
          setColumns((current) => {
            const next = [...current];
            const [moved] = next.splice(from, 1);
            next.splice(to, 0, moved);
            return next;
          })
        }
        onHeaderClicked={(column) => {
          const source = columns[column]?.source;
          // Only a complete result can be sorted: rows still coming have no place yet.
          if (source === undefined || !result.done) return;
          setSort((current) => nextSort(current, source));
        }}
        getCellsForSelection={getCellsForSelection}
        onPaste
        fillHandle
        rangeSelect="multi-rect"
        smoothScrollX
        smoothScrollY
      />
    </div>
  );
}
