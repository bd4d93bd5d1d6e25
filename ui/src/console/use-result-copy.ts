import { useEffect, useRef, type RefObject } from 'react';
import type { ConsoleRowsReply } from '../bridge';
import { clipboardTable } from '../lib/clipboard-text';
import type { ResultBlocks } from '../lib/console-results';
import { copiedCells, type Selection } from '../lib/grid-selection';

export interface ResultCopyOptions {
  container: RefObject<HTMLElement>;
  selection: Selection;
  rows: number;
  /** The result's column shown at each grid column. */
  sources: readonly number[];
  blocks: ResultBlocks;
  readRows: (first: number, count: number) => Promise<ConsoleRowsReply>;
  /** A cell's text as the grid shows it (edits included). */
  textOf: (id: number, cells: readonly string[], source: number) => string;
}

/**
 * A copy of a selection that reaches rows the window does not hold (a whole column of a million
 * rows). The grid's own copy would read them first and write the clipboard afterwards, which the
 * web view no longer allows by then; here the clipboard is handed the promise of the text in the
 * copy event itself, and the rows are read meanwhile. Selections of rows held are left to the
 * grid.
 */
export function useResultCopy(options: ResultCopyOptions) {
  const latest = useRef(options);
  latest.current = options;
  useEffect(() => {
    const onCopy = (event: ClipboardEvent) => {
      const { container, selection, rows, sources, blocks, readRows, textOf } = latest.current;
      if (!container.current?.contains(document.activeElement)) return;
      const cells = copiedCells(selection, rows, sources.length);
      if (cells.length === 0) return;
      const first = cells[0][0]?.[0] ?? 0;
      const last = cells[cells.length - 1][0]?.[0] ?? first;
      let held = true;
      for (let row = first; row <= last && held; row++) held = blocks.row(row) !== null;
      if (held) return;
      event.preventDefault();
      event.stopImmediatePropagation();
      const text = readRows(first, last - first + 1).then((answer) => {
        const table = cells.map((line) =>
          line.map(([row, column]) => {
            const at = row - first;
            const source = sources[column];
            if (at >= answer.ids.length || source === undefined) return '';
            return textOf(answer.ids[at], answer.data[at], source);
          }),
        );
        return new Blob([clipboardTable(table)], { type: 'text/plain' });
      });
      navigator.clipboard
        .write([new ClipboardItem({ 'text/plain': text })])
        .catch((error: unknown) => console.error('結果のコピーエラー:', error));
    };
    // Captured, ahead of the grid's own handler, which must not also write the clipboard.
    document.addEventListener('copy', onCopy, true);
    return () => document.removeEventListener('copy', onCopy, true);
  }, []);
}
