import {
  DataEditor,
  GridCellKind,
  getDefaultTheme,
  type EditableGridCell,
  type GridCell,
  type GridColumn,
  type Item,
} from '@glideapps/glide-data-grid';
import '@glideapps/glide-data-grid/dist/index.css';
import { useCallback, useMemo, useState } from 'react';
import { useColorScheme } from '../common/use-color-scheme';
import { sortRows, type ConsoleResult } from '../lib/console-results';
import { gridTheme } from '../grid/grid-theme';

interface ShownColumn {
  /** The column's place in the result's rows. */
  source: number;
  title: string;
  width: number;
}

/**
 * One result in a grid: column names as headers, 150 px columns that can be resized and moved,
 * a header click sorts the rows shown. Cells can be edited, but only here: nothing is written.
 */
export function ResultGrid({ result }: { result: ConsoleResult }) {
  const scheme = useColorScheme();
  const theme = useMemo(() => ({ ...getDefaultTheme(), ...gridTheme(scheme) }), [scheme]);
  const [rows, setRows] = useState(result.rows);
  const [columns, setColumns] = useState<ShownColumn[]>(() =>
    result.names.map((title, source) => ({ source, title, width: 150 })),
  );
  const [sort, setSort] = useState<{ source: number; direction: 'asc' | 'desc' } | null>(null);

  const shownRows = useMemo(
    () => (sort ? sortRows(rows, sort.source, sort.direction) : rows),
    [rows, sort],
  );
  const gridColumns = useMemo<GridColumn[]>(
    () =>
      columns.map((column) => ({
        id: String(column.source),
        title:
          sort?.source === column.source
            ? `${column.title} ${sort.direction === 'asc' ? '▲' : '▼'}`
            : column.title,
        width: column.width,
      })),
    [columns, sort],
  );

  const getCellContent = useCallback(
    ([column, row]: Item): GridCell => {
      const text = shownRows[row]?.[columns[column]?.source ?? -1] ?? '';
      return { kind: GridCellKind.Text, data: text, displayData: text, allowOverlay: true };
    },
    [shownRows, columns],
  );

  const onCellEdited = useCallback(
    ([column, row]: Item, value: EditableGridCell) => {
      if (value.kind !== GridCellKind.Text) return;
      const target = shownRows[row];
      const source = columns[column]?.source;
      if (!target || source === undefined) return;
      setRows((current) =>
        current.map((candidate) => {
          if (candidate !== target) return candidate;
          const copy = [...candidate];
          copy[source] = value.data;
          return copy;
        }),
      );
    },
    [shownRows, columns],
  );

  return (
    <div className="tv-result-grid" data-testid="result-grid" data-rows={shownRows.length}>
      <DataEditor
        width="100%"
        height="100%"
        theme={theme}
        columns={gridColumns}
        rows={shownRows.length}
        getCellContent={getCellContent}
        onCellEdited={onCellEdited}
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
          if (source === undefined) return;
          setSort((current) =>
            current?.source === source && current.direction === 'asc'
              ? { source, direction: 'desc' }
              : { source, direction: 'asc' },
          );
        }}
        getCellsForSelection
        onPaste
        fillHandle
        rangeSelect="multi-rect"
        smoothScrollX
        smoothScrollY
      />
    </div>
  );
}
