import { useEffect } from 'react';

/**
 * The view's first page, once the column list was first built with the sheet's total. A sheet
 * with rows shows them at once: its first rows may well have come ("emit-first") before this
 * view was there to hear of it. A loading sheet without rows yet waits for them; its first rows
 * may bring a page meanwhile, and a second load of the same page would only hold the first paint
 * up.
 */
export function useFirstPage(
  /** The sheet's total as the first build found it; null until then. */
  firstTotal: number | null,
  requested: () => boolean,
  loadPage: () => Promise<void>,
) {
  useEffect(() => {
    if (firstTotal === null) return;
    if (firstTotal > 0) {
      if (!requested()) void loadPage();
      return;
    }
    const timer = setTimeout(() => {
      if (!requested()) void loadPage();
    }, 100);
    return () => clearTimeout(timer);
  }, [firstTotal, requested, loadPage]);
}
