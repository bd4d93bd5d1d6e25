/** A rectangle of grid cells: columns x … x + width − 1, rows y … y + height − 1. */
export interface CellRange {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** A set of whole columns or rows, as the grid keeps them. */
export interface IndexSet extends Iterable<number> {
  first(): number | undefined;
  hasIndex(index: number): boolean;
}

/** What the grid reports as selected: cell rectangles, whole columns, whole rows. */
export interface Selection {
  current?: { cell: readonly [number, number]; range: CellRange; rangeStack: readonly CellRange[] };
  columns: IndexSet;
  rows: IndexSet;
}

/** A range of rows, inclusive. */
export interface RowSpan {
  top: number;
  bottom: number;
}

/** The selected rectangles in the order the user made them, whole columns and rows included. */
export function selectedRanges(selection: Selection, rows: number, columns: number): CellRange[] {
  const ranges: CellRange[] = [];
  if (selection.current) ranges.push(...selection.current.rangeStack, selection.current.range);
  for (const column of selection.columns) ranges.push({ x: column, y: 0, width: 1, height: rows });
  for (const row of selection.rows) ranges.push({ x: 0, y: row, width: columns, height: 1 });
  return ranges;
}

/**
 * What the grid's copy takes of a selection: the current rectangle; else the selected rows, each
 * whole; else the selected columns, each whole. As rows of cells: [row, column] per cell.
 */
export function copiedCells(
  selection: Selection,
  rows: number,
  columns: number,
): (readonly [number, number])[][] {
  const line = (row: number, from: number, count: number) =>
    Array.from({ length: count }, (_, i) => [row, from + i] as const);
  const current = selection.current;
  if (current) {
    const { x, y, width, height } = current.range;
    return Array.from({ length: Math.min(height, rows - y) }, (_, i) => line(y + i, x, width));
  }
  if (selection.rows.first() !== undefined) {
    return [...selection.rows].filter((row) => row < rows).map((row) => line(row, 0, columns));
  }
  const picked = [...selection.columns];
  if (picked.length === 0) return [];
  return Array.from({ length: rows }, (_, row) => picked.map((column) => [row, column] as const));
}

/** The rows and columns every selected cell lies within, or null when nothing inside the grid is. */
export function selectionBounds(
  selection: Selection,
  rows: number,
  columns: number,
): { top: number; bottom: number; left: number; right: number } | null {
  let top = Infinity;
  let bottom = -1;
  let left = Infinity;
  let right = -1;
  for (const range of selectedRanges(selection, rows, columns)) {
    const y = Math.max(0, range.y);
    const x = Math.max(0, range.x);
    const endY = Math.min(range.y + range.height, rows) - 1;
    const endX = Math.min(range.x + range.width, columns) - 1;
    if (endY < y || endX < x) continue;
    top = Math.min(top, y);
    bottom = Math.max(bottom, endY);
    left = Math.min(left, x);
    right = Math.max(right, endX);
  }
  return bottom < 0 ? null : { top, bottom, left, right };
}

/**
 * The values of the selected cells, range by range, row by row, left to right; a cell in two
 * overlapping ranges counts twice. Cells outside the grid are skipped; a missing value is empty.
 */
export function selectedValues(
  selection: Selection,
  rows: number,
  columns: number,
  value: (row: number, column: number) => string | null,
): string[] {
  const values: string[] = [];
  for (const range of selectedRanges(selection, rows, columns)) {
    const bottom = Math.min(range.y + range.height, rows);
    const right = Math.min(range.x + range.width, columns);
    for (let row = Math.max(0, range.y); row < bottom; row++) {
      for (let column = Math.max(0, range.x); column < right; column++) {
        values.push(value(row, column) ?? '');
      }
    }
  }
  return values;
}

/** Rows of the first selected range: the first run of selected row headers, else the first rectangle. */
export function firstRowSpan(selection: Selection): RowSpan | null {
  const first = selection.rows.first();
  if (first !== undefined) {
    let bottom = first;
    while (selection.rows.hasIndex(bottom + 1)) bottom++;
    return { top: first, bottom };
  }
  const current = selection.current;
  if (!current) return null;
  const range = current.rangeStack[0] ?? current.range;
  return { top: range.y, bottom: range.y + range.height - 1 };
}

export function selectionContains(selection: Selection, [column, row]: readonly [number, number]) {
  if (selection.rows.hasIndex(row) || selection.columns.hasIndex(column)) return true;
  const current = selection.current;
  if (!current) return false;
  return [...current.rangeStack, current.range].some(
    (range) =>
      column >= range.x &&
      column < range.x + range.width &&
      row >= range.y &&
      row < range.y + range.height,
  );
}

/** Just one cell selected, with `empty` as the grid's empty set of whole columns and rows. */
export function cellSelection<S extends IndexSet>(
  cell: readonly [number, number],
  empty: S,
): { columns: S; rows: S; current: NonNullable<Selection['current']> } {
  return {
    columns: empty,
    rows: empty,
    current: {
      cell: [cell[0], cell[1]],
      range: { x: cell[0], y: cell[1], width: 1, height: 1 },
      rangeStack: [],
    },
  };
}

/** Keeps a selection inside a grid that has lost rows. */
export function clampSelection<S extends Selection>(selection: S, rows: number): S {
  const current = selection.current;
  if (!current) return selection;
  const clampRange = (range: CellRange): CellRange => {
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

/** Every selected cell inside the grid, once each, as [column, row]. */
export function selectedCells(
  selection: Selection,
  rows: number,
  columns: number,
): [number, number][] {
  const seen = new Set<number>();
  const cells: [number, number][] = [];
  for (const range of selectedRanges(selection, rows, columns)) {
    const bottom = Math.min(range.y + range.height, rows);
    const right = Math.min(range.x + range.width, columns);
    for (let row = Math.max(0, range.y); row < bottom; row++) {
      for (let column = Math.max(0, range.x); column < right; column++) {
        const key = row * columns + column;
        if (seen.has(key)) continue;
        seen.add(key);
        cells.push([column, row]);
      }
    }
  }
  return cells;
}

/** What the grid actions' enable rules need to know of a selection. */
export function selectionFacts(selection: Selection) {
  const current = selection.current;
  return {
    ranges: current ? current.rangeStack.length + 1 : 0,
    hasRowSpan: firstRowSpan(selection) !== null,
    columnsSelected: selection.columns.first() !== undefined,
    anySelected:
      current !== undefined ||
      selection.columns.first() !== undefined ||
      selection.rows.first() !== undefined,
  };
}
