import { useCallback, useRef, type MutableRefObject } from 'react';
import type { WithRows } from '../lib/block-fetcher';
import type { ColumnEntry } from '../lib/column-list';
import { NoRoomError, type CellWrite, type PageModel } from '../lib/page-model';
import { writeSpan } from '../lib/write-span';

/**
 * Records cell writes as one change of the edit buffer once their rows are fetched; rows past
 * the end also need the last row, whose ordinal the appended ones follow, and the row after it
 * in the sheet, which they precede.
 */
export function useFetchedWrite(
  modelRef: MutableRefObject<PageModel | null>,
  shownRef: MutableRefObject<ColumnEntry[]>,
  bump: () => void,
  withRows: WithRows,
  /** The rows a write touches could not be read: the write was not recorded. */
  onWriteLost: () => void,
  /** Rows the write would append have no room before the sheet's next row: nothing was recorded. */
  onNoRoom: (message: string) => void,
) {
  const lost = useRef(onWriteLost);
  lost.current = onWriteLost;
  const noRoom = useRef(onNoRoom);
  noRoom.current = onNoRoom;

  return useCallback(
    (writes: CellWrite[]) => {
      const page = modelRef.current;
      if (!page || writes.length === 0) return;
      const shown = shownRef.current.map((entry) => entry.origin);
      const { first, last, appends } = writeSpan(
        writes.map(({ row }) => row),
        page.length,
      );
      void withRows(
        first,
        last,
        (current) => {
          try {
            if (current.writeCells(writes, shown)) bump();
          } catch (error) {
            if (!(error instanceof NoRoomError)) throw error;
            noRoom.current(error.message);
          }
        },
        appends ? (current) => current.neighbourPositions(current.length - 1, 'below') : undefined,
      ).then((done) => {
        if (!done && modelRef.current === page) lost.current();
      });
    },
    [bump, modelRef, shownRef, withRows],
  );
}
