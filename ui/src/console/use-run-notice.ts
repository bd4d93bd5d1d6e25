import { useCallback, useRef, useState } from 'react';
import { wasStopped } from '../lib/console-results';

/** What the console says about the last run that gave no result. */
export type ConsoleNotice = { kind: 'stopped' } | { kind: 'failed'; message: string } | null;

/**
 * The notice of a run that gave no result: a statement the user stopped says so, any other
 * failure gives the backend's reason.
 */
export function useRunNotice() {
  const [notice, setNotice] = useState<ConsoleNotice>(null);
  /** The user asked the running statement to stop. */
  const stopping = useRef(false);

  const failed = useCallback((message: string) => {
    setNotice(
      stopping.current && wasStopped(message) ? { kind: 'stopped' } : { kind: 'failed', message },
    );
    stopping.current = false;
  }, []);

  /** The run ended, or its results went: a later failure is no longer a stop the user asked. */
  const settle = useCallback(() => {
    stopping.current = false;
  }, []);

  /** A new run begins: the last notice goes. */
  const restart = useCallback(() => {
    setNotice(null);
    stopping.current = false;
  }, []);

  const stop = useCallback(() => {
    stopping.current = true;
  }, []);

  const dismiss = useCallback(() => setNotice(null), []);

  return { notice, failed, settle, restart, stop, dismiss };
}

export type RunNotice = ReturnType<typeof useRunNotice>;
