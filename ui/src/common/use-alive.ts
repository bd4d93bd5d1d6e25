import { useEffect, useRef, type MutableRefObject } from 'react';

/**
 * Whether the component is still there: work that ends after it went away (an answer from the
 * backend, a timer) must not set its state.
 */
export function useAlive(): MutableRefObject<boolean> {
  const alive = useRef(true);
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);
  return alive;
}
