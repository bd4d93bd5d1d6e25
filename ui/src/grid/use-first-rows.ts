import { useEffect, useRef, type MutableRefObject } from 'react';
import { EMIT_FIRST, listen } from '../bridge';
import type { PageModel } from '../lib/page-model';

/**
 * The first rows of a loading sheet come with "emit-first", which names no sheet. Only a page of
 * a loading sheet that is still empty waits for them and is loaded again; any other page keeps
 * its rows and the user's edits, and just learns the new total.
 */
export function useFirstRows(
  modelRef: MutableRefObject<PageModel | null>,
  loading: boolean,
  loadPage: () => Promise<void>,
  refreshTotal: () => Promise<void>,
) {
  const isLoading = useRef(loading);
  isLoading.current = loading;
  useEffect(
    () =>
      listen(EMIT_FIRST, () => {
        const page = modelRef.current;
        const waiting = isLoading.current && (page?.length ?? 0) === 0;
        // The columns come with the rows: a sheet shown before its import had any has none yet.
        if (waiting && !page?.hasEdits) void refreshTotal().then(loadPage);
        else void refreshTotal();
      }),
    [modelRef, loadPage, refreshTotal],
  );
}
