import { useCallback, useRef, useState } from 'react';

export interface Paging {
  offset: number;
  pageSize: number;
}

/** Which page of the sheet is shown: for rendering, and as of now for a load under way. */
export function usePaging() {
  const [paging, setState] = useState<Paging>({ offset: 0, pageSize: 1000 });
  const pagingRef = useRef(paging);
  const setPaging = useCallback((next: Paging) => {
    pagingRef.current = next;
    setState(next);
  }, []);
  return { paging, pagingRef, setPaging };
}
