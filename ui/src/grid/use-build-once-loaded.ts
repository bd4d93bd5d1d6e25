import { useEffect, useRef } from 'react';

/**
 * Runs `build` once more when the import ends, since the last count while it loaded may have
 * missed its last rows, and nothing counts again after it. A sheet loaded from the start is not
 * built again.
 */
export function useBuildOnceLoaded(loaded: boolean, build: () => Promise<void>) {
  const countedWhileLoading = useRef(!loaded);
  useEffect(() => {
    if (!loaded) {
      countedWhileLoading.current = true;
    } else if (countedWhileLoading.current) {
      countedWhileLoading.current = false;
      void build();
    }
  }, [loaded, build]);
}
