import { useCallback, useRef, useState } from 'react';
import { errorText, invoke } from '../bridge';
import { canRun, elapsedSince, resultFromRun } from '../lib/console-results';
import { useResultReading, type Reading } from './use-result-reading';
import type { ResultTabs } from './use-result-tabs';
import type { RunNotice } from './use-run-notice';

/**
 * Running the console's statements: one at a time, the window covered until the first rows
 * come, the rest followed while the statement goes on, and a run that can be stopped.
 */
export function useConsoleRun(tabs: ResultTabs, notice: RunNotice) {
  /** Waiting for the run's first rows: the window is covered. */
  const [running, setRunning] = useState(false);
  /** The statement of the newest result still runs: its rows keep coming. */
  const [reading, setReading] = useState<Reading | null>(null);
  const [elapsed, setElapsed] = useState(0);
  const live = useRef({ running, reading });
  live.current = { running, reading };
  const { add } = tabs;
  const { restart, settle, failed, stop: askStop } = notice;

  const run = useCallback(
    async (text: string) => {
      if (!canRun(text, live.current.running || live.current.reading !== null)) return;
      live.current.running = true;
      setRunning(true);
      restart();
      const start = performance.now();
      try {
        const answer = await invoke('invoke_console_run', { query: text });
        add(resultFromRun(answer));
        if (answer.done) {
          setElapsed(elapsedSince(start, performance.now()));
          settle();
        } else {
          const next = { id: answer.result, start };
          live.current.reading = next;
          setReading(next);
        }
      } catch (error) {
        failed(errorText(error));
      } finally {
        live.current.running = false;
        setRunning(false);
      }
    },
    [add, restart, settle, failed],
  );

  useResultReading(reading, {
    isFollowed: (followed) => live.current.reading === followed,
    tabs,
    notice,
    onDone: setElapsed,
    onEnd: () => setReading(null),
  });

  const stop = useCallback(() => {
    if (!live.current.running && !live.current.reading) return;
    askStop();
    void invoke('invoke_interrupt_console', {}).catch(() => undefined);
  }, [askStop]);

  /** The results went: no statement is followed any more and no run time is shown. */
  const reset = useCallback(() => {
    live.current.reading = null;
    setReading(null);
    setElapsed(0);
  }, []);

  return { running, reading: reading !== null, elapsed, run, stop, reset };
}
