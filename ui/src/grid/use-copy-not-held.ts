import { useEffect, useRef, type MutableRefObject, type RefObject } from 'react';
import { setClipboardText } from '../bridge';
import { clipboardTable } from '../lib/clipboard-text';
import type { ColumnEntry } from '../lib/column-list';
import { copiedCells, type Selection } from '../lib/grid-selection';
import type { PageModel } from '../lib/page-model';

export interface CopyNotHeldOptions {
  container: RefObject<HTMLElement>;
  modelRef: MutableRefObject<PageModel | null>;
  shownRef: MutableRefObject<ColumnEntry[]>;
  selectionRef: MutableRefObject<Selection>;
  readCells: (
    first: number,
    last: number,
    origins: readonly string[],
  ) => Promise<((row: number, origin: string) => string | null) | null>;
  /** Empties the cells of a cut once they are on the clipboard. */
  clearCells: (selection: Selection) => void;
  /** The rows could not be read: nothing was copied (or cut). */
  onFailed: () => void;
}

/**
 * A copy or cut of a selection that reaches rows not fetched (a whole column of a page of a
 * million rows): the grid's own copy would write blanks for them, so the event is taken here,
 * the rows are read, and the text goes to the clipboard through the shell once it is complete.
 * A cut empties the cells only after that. Selections of rows held are left to the grid.
 */
export function useCopyNotHeld(options: CopyNotHeldOptions) {
  const latest = useRef(options);
  latest.current = options;
  useEffect(() => {
    const onClipboard = (event: ClipboardEvent) => {
      const { container, modelRef, shownRef, selectionRef, readCells, clearCells, onFailed } =
        latest.current;
      const page = modelRef.current;
      if (!page || !container.current?.contains(document.activeElement)) return;
      const selection = selectionRef.current;
      const shown = shownRef.current;
      const cells = copiedCells(selection, page.length, shown.length);
      if (cells.length === 0) return;
      const first = cells[0][0]?.[0] ?? 0;
      const last = cells[cells.length - 1][0]?.[0] ?? first;
      if (page.missingBlocks(first, last).length === 0) return;
      event.preventDefault();
      event.stopImmediatePropagation();
      const origins = [...new Set(cells[0].map(([, column]) => shown[column]?.origin))].filter(
        (origin): origin is string => origin !== undefined,
      );
      void (async () => {
        const cell = await readCells(first, last, origins);
        if (!cell) {
          onFailed();
          return;
        }
        const text = clipboardTable(
          cells.map((row) =>
            row.map(([index, column]) => {
              const origin = shown[column]?.origin;
              return origin === undefined ? '' : (cell(index, origin) ?? '');
            }),
          ),
        );
        try {
          await setClipboardText(text);
        } catch {
          onFailed();
          return;
        }
        if (event.type === 'cut') clearCells(selection);
      })();
    };
    // Captured, ahead of the grid's own handler, which must not also write the clipboard.
    document.addEventListener('copy', onClipboard, true);
    document.addEventListener('cut', onClipboard, true);
    return () => {
      document.removeEventListener('copy', onClipboard, true);
      document.removeEventListener('cut', onClipboard, true);
    };
  }, []);
}
