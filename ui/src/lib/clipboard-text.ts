/**
 * Clipboard text as rows of cells: lines end at LF or CR LF, cells are separated by tabs. Empty
 * lines are dropped (a copied block ends with a line break, which must not paste an extra row);
 * cells are kept as they are, spaces included, and a lone CR stays inside its cell.
 */
export function parseClipboardText(text: string): string[][] {
  return text
    .split(/\r?\n/)
    .filter((line) => line !== '')
    .map((line) => line.split('\t'));
}

/** One cell a paste writes. */
export interface CellWrite {
  row: number;
  column: number;
  value: string;
}

/** What a paste does to a grid: the cells it writes and how many rows must be added first. */
export interface PastePlan {
  writes: CellWrite[];
  addedRows: number;
}

/**
 * The cells a pasted block writes into a grid of `rows` × `columns`, starting at its top left
 * cell (startRow, startColumn). Cells past the last column are cut off, since the grid does not
 * grow sideways; rows past the last row are kept (their row index is `rows` or more) and counted
 * in `addedRows`, the rows to add at the end before writing. A paste may start on the row just
 * after the last one (an empty grid has only that); a start further out pastes nothing.
 */
export function pasteBlock(
  rows: number,
  columns: number,
  startRow: number,
  startColumn: number,
  block: readonly (readonly string[])[],
): PastePlan {
  if (startRow < 0 || startRow > rows || startColumn < 0 || startColumn >= columns) {
    return { writes: [], addedRows: 0 };
  }
  const writes: CellWrite[] = [];
  block.forEach((cells, r) => {
    cells.slice(0, columns - startColumn).forEach((value, c) => {
      writes.push({ row: startRow + r, column: startColumn + c, value });
    });
  });
  return { writes, addedRows: Math.max(0, startRow + block.length - rows) };
}

/**
 * Cells as the grid's own copy writes them: a tab between cells, a line break between rows, and
 * a value holding a tab, a line break or a double quote in double quotes, its quotes doubled.
 */
export function clipboardTable(rows: readonly (readonly string[])[]): string {
  const escape = (text: string) => (/[\t\n"]/.test(text) ? `"${text.replace(/"/g, '""')}"` : text);
  return rows.map((row) => row.map(escape).join('\t')).join('\n');
}
