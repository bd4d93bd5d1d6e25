import { useCallback, useEffect, useRef, useState } from 'react';
import { errorText, invoke } from '../bridge';
import { canRun, resultFromRun, wasStopped, type ConsoleResult } from '../lib/console-results';
import { isComposingKey } from '../lib/keyboard-rules';

export type ConsoleTab = 'editor' | number;

/** What the console says about the last run that gave no result. */
export type ConsoleNotice = { kind: 'stopped' } | { kind: 'failed'; message: string } | null;

/** How often a result whose statement still runs is asked how far it has come. */
const READING_POLL_MS = 100;

/** The run whose statement goes on after its first rows are shown. */
interface Reading {
  id: number;
  start: number;
}

/**
 * The console's runs: one result tab per successful run, the time of the last one, a run that
 * can be stopped, and a refused query told instead of passed over in silence. A result's first
 * rows show as soon as the backend has them; while the rest come the tab's counts grow, and a
 * statement that fails or is stopped on the way takes its tab with it and says why.
 */
export function useConsole() {
  const [query, setQuery] = useState('');
  const [results, setResults] = useState<ConsoleResult[]>([]);
  const [selected, setSelected] = useState<ConsoleTab>('editor');
  /** Waiting for the run's first rows: the window is covered. */
  const [running, setRunning] = useState(false);
  /** The statement of the newest result still runs: its rows keep coming. */
  const [reading, setReading] = useState<Reading | null>(null);
  const [elapsed, setElapsed] = useState(0);
  const [notice, setNotice] = useState<ConsoleNotice>(null);
  const stopping = useRef(false);
  const state = useRef({ query, running, reading, results });
  state.current = { query, running, reading, results };

  const failed = useCallback((message: string) => {
    setNotice(
      stopping.current && wasStopped(message) ? { kind: 'stopped' } : { kind: 'failed', message },
    );
    stopping.current = false;
  }, []);

  const run = useCallback(async () => {
    const { query: text, running: waiting, reading: busy } = state.current;
    if (!canRun(text, waiting || busy !== null)) return;
    state.current.running = true;
    setRunning(true);
    setNotice(null);
    stopping.current = false;
    const start = performance.now();
    try {
      const answer = await invoke('invoke_console_run', { query: text });
      const result = resultFromRun(answer);
      // The new tab's place: after the results there are now (they may have been cleared meanwhile).
      setSelected(state.current.results.length);
      setResults((current) => [...current, result]);
      if (answer.done) {
        setElapsed(Math.max(1, Math.round(performance.now() - start)));
        stopping.current = false;
      } else {
        const next = { id: result.id, start };
        state.current.reading = next;
        setReading(next);
      }
    } catch (error) {
      failed(errorText(error));
    } finally {
      state.current.running = false;
      setRunning(false);
    }
  }, [failed]);

  // The newest result's statement still runs: its count grows until it ends or fails.
  useEffect(() => {
    if (!reading) return;
    let asking = false;
    const ask = async () => {
      if (asking) return;
      asking = true;
      try {
        const answer = await invoke('invoke_console_rows', {
          result: reading.id,
          offset: 0,
          limit: 0,
        });
        if (state.current.reading !== reading) return;
        if (answer.error !== null) {
          // A statement that did not end well gives no result, as one refused at once.
          const index = state.current.results.findIndex((result) => result.id === reading.id);
          setResults((current) => current.filter((result) => result.id !== reading.id));
          setSelected((current) =>
            current === index
              ? 'editor'
              : typeof current === 'number' && current > index
                ? current - 1
                : current,
          );
          void invoke('invoke_console_drop', { results: [reading.id] }).catch(() => undefined);
          failed(answer.error);
          setReading(null);
          return;
        }
        setResults((current) =>
          current.map((result) =>
            result.id === reading.id ? { ...result, rows: answer.rows, done: answer.done } : result,
          ),
        );
        if (answer.done) {
          setElapsed(Math.max(1, Math.round(performance.now() - reading.start)));
          stopping.current = false;
          setReading(null);
        }
      } catch (error) {
        // The result was dropped meanwhile (the results were cleared): nothing is left to follow.
        console.error('結果の状態の取得エラー:', error);
        if (state.current.reading === reading) setReading(null);
      } finally {
        asking = false;
      }
    };
    const timer = setInterval(() => void ask(), READING_POLL_MS);
    return () => clearInterval(timer);
  }, [reading, failed]);

  const stop = useCallback(() => {
    if (!state.current.running && !state.current.reading) return;
    stopping.current = true;
    void invoke('invoke_interrupt_console', {}).catch(() => undefined);
  }, []);

  // Control+Enter runs from anywhere in the window (Command+Enter only inside the editor).
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (!event.isTrusted || !event.ctrlKey || event.key !== 'Enter' || isComposingKey(event)) {
        return;
      }
      event.preventDefault();
      // The editor would otherwise take it as a line of its own.
      event.stopPropagation();
      void run();
    };
    window.addEventListener('keydown', onKeyDown, true);
    return () => window.removeEventListener('keydown', onKeyDown, true);
  }, [run]);

  const copyQuery = useCallback(async () => {
    const text = state.current.query;
    try {
      await navigator.clipboard.writeText(text);
    } catch {
      // Without the asynchronous clipboard: through a selected hidden field.
      const field = document.createElement('textarea');
      field.value = text;
      document.body.append(field);
      field.select();
      document.execCommand('copy');
      field.remove();
    }
  }, []);

  // The backend lets go of every result, and stops a read still filling one.
  const clearResults = useCallback(() => {
    void invoke('invoke_console_drop', { all: true }).catch((error: unknown) =>
      console.error('結果の破棄エラー:', error),
    );
    state.current.reading = null;
    setReading(null);
    stopping.current = false;
    setResults([]);
    setSelected('editor');
    setElapsed(0);
  }, []);

  return {
    query,
    setQuery,
    results,
    selected,
    setSelected,
    running,
    /** A result's statement still runs. */
    reading: reading !== null,
    elapsed,
    notice,
    dismissNotice: () => setNotice(null),
    run: () => void run(),
    stop,
    copyQuery: () => void copyQuery(),
    clearResults,
  };
}
