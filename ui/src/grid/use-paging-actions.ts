import { lastOffset, nextOffset, previousOffset } from '../lib/paging';
import type { Paging } from './use-page-loading';

/**
 * The toolbar's paging, page-size and reload buttons. Each loads a new page, which drops the
 * edits not applied, so each asks first through `guard` while there are any.
 */
export function usePagingActions(
  paging: Paging,
  /** The rows paged through: those passing the filters while a filter is set. */
  count: number,
  goTo: (offset: number, pageSize?: number) => void,
  loadPage: () => Promise<void>,
  guard: (action: () => void) => void,
) {
  const { offset, pageSize } = paging;
  return {
    onFirst: () => guard(() => goTo(0)),
    onPrevious: () => guard(() => goTo(previousOffset(offset, pageSize))),
    onNext: () => guard(() => goTo(nextOffset(offset, pageSize, count))),
    onLast: () => guard(() => goTo(lastOffset(pageSize, count))),
    onPageSize: (size: number) => guard(() => goTo(0, size)),
    onReload: () => guard(() => void loadPage()),
  };
}
