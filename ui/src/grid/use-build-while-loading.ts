import { useEffect, type MutableRefObject } from 'react';
import type { SheetStatus } from '../lib/sheet-list';

/**
 * Runs `build` when the view appears, and again every second while the sheet is still loading.
 * `alive` is true from then until the view goes, so that an answer arriving later is dropped.
 */
export function useBuildWhileLoading(
  build: () => Promise<void>,
  status: MutableRefObject<SheetStatus>,
  alive: MutableRefObject<boolean>,
) {
  useEffect(() => {
    alive.current = true;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const repeat = async () => {
      await build();
      if (alive.current && status.current === 'loading') timer = setTimeout(repeat, 1000);
    };
    void repeat();
    return () => {
      alive.current = false;
      clearTimeout(timer);
    };
  }, [build, status, alive]);
}
