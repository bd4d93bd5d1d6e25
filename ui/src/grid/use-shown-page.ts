import { useCallback, useRef, useState, type MutableRefObject } from 'react';
import { errorText, invoke } from '../bridge';
import { useAlive } from '../common/use-alive';
import { useBusy } from '../common/use-busy';
import { BlockFetcher, type PageSource, type WithRows } from '../lib/block-fetcher';
import type { PageModel } from '../lib/page-model';

export interface ShownPage {
  model: PageModel | null;
  /** The model as of now, for callbacks that outlive a render. */
  modelRef: MutableRefObject<PageModel | null>;
  /** How the page shown was read, for a search over it. */
  sourceRef: MutableRefObject<PageSource | null>;
  /** Changes whenever the rows of the model change: a new page, an edit. */
  version: number;
  /** Changes whenever fetched rows came in (what was shown as loading now has its text). */
  fetched: number;
  /** Tells the grid that the model's rows changed. */
  bump: () => void;
  /** Shows another page: the grid, the fetcher and every reader see it from now on. */
  show: (source: PageSource) => void;
  /** The grid shows the rows [first, last]: fetches what they lack. */
  showRows: (first: number, last: number) => void;
  withRows: WithRows;
  /** See BlockFetcher.readCells. */
  readCells: BlockFetcher['readCells'];
}

/**
 * The page the grid shows and the fetching of its stored rows (a BlockFetcher on the backend's
 * page query), waiting for them behind the busy overlay when an action needs them.
 */
export function useShownPage(onFailed: (detail: string) => void): ShownPage {
  const alive = useAlive();
  const { begin } = useBusy();
  const latest = useRef({ onFailed, begin });
  latest.current = { onFailed, begin };
  const [model, setModel] = useState<PageModel | null>(null);
  const modelRef = useRef<PageModel | null>(null);
  const sourceRef = useRef<PageSource | null>(null);
  const [version, setVersion] = useState(0);
  const bump = useCallback(() => setVersion((value) => value + 1), []);
  const [fetched, setFetched] = useState(0);
  const [fetcher] = useState(
    () =>
      new BlockFetcher({
        select: (args) => invoke('invoke_select', args),
        onFetched: () => alive.current && setFetched((value) => value + 1),
        onFailed: (error) => alive.current && latest.current.onFailed(errorText(error)),
        busy: () => latest.current.begin(),
      }),
  );

  const show = useCallback(
    (source: PageSource) => {
      fetcher.setSource(source);
      sourceRef.current = source;
      modelRef.current = source.model;
      setModel(source.model);
      bump();
    },
    [fetcher, bump],
  );
  const showRows = useCallback(
    (first: number, last: number) => fetcher.show(first, last),
    [fetcher],
  );
  const withRows = useCallback<WithRows>((...args) => fetcher.withRows(...args), [fetcher]);
  const readCells = useCallback<ShownPage['readCells']>(
    (...args) => fetcher.readCells(...args),
    [fetcher],
  );

  return {
    model,
    modelRef,
    sourceRef,
    version,
    fetched,
    bump,
    show,
    showRows,
    withRows,
    readCells,
  };
}
