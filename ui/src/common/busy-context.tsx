import { createContext, useCallback, useMemo, useState, type ReactNode } from 'react';
import { BusyOverlay } from './busy-overlay';
import { InputGuard } from './input-guard';

export interface Busy {
  /** True while at least one piece of work holds the overlay. */
  busy: boolean;
  /** Shows the overlay until the returned function is called (once). */
  begin(): () => void;
  /** Shows the overlay while the work runs, whatever its outcome. */
  run<T>(work: () => Promise<T>): Promise<T>;
  /**
   * Takes every click and key, without covering the window, until the returned function is
   * called (once): the page shows what it has while the rest of its answer comes.
   */
  guard(): () => void;
}

export const BusyContext = createContext<Busy | null>(null);

/**
 * Counts the pieces of work in progress so that overlapping ones (start-up, an import, a save)
 * keep the overlay up until the last one ends, and renders the overlay.
 */
export function BusyProvider({ children }: { children: ReactNode }) {
  const [count, setCount] = useState(0);
  const [guards, setGuards] = useState(0);

  const begin = useCallback(() => holdWhile(setCount), []);
  const guard = useCallback(() => holdWhile(setGuards), []);

  const run = useCallback(
    async <T,>(work: () => Promise<T>): Promise<T> => {
      const end = begin();
      try {
        return await work();
      } finally {
        end();
      }
    },
    [begin],
  );

  const value = useMemo(() => ({ busy: count > 0, begin, run, guard }), [count, begin, run, guard]);
  return (
    <BusyContext.Provider value={value}>
      {children}
      {value.busy ? <BusyOverlay /> : guards > 0 && <InputGuard />}
    </BusyContext.Provider>
  );
}

/** Counts one more holder in `set` until the returned function is called (once). */
function holdWhile(set: (change: (value: number) => number) => void): () => void {
  set((value) => value + 1);
  let ended = false;
  return () => {
    if (ended) return;
    ended = true;
    set((value) => value - 1);
  };
}
