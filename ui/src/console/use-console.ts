import { useCallback, useEffect, useRef, useState } from 'react';
import { errorText, invoke } from '../bridge';
import {
  canRun,
  consoleQueryArgs,
  consoleResult,
  wasStopped,
  type ConsoleResult,
} from '../lib/console-results';

export type ConsoleTab = 'editor' | number;

/** What the console says about the last run that gave no result. */
export type ConsoleNotice = { kind: 'stopped' } | { kind: 'failed'; message: string } | null;

/**
 * The console's runs: one result tab per successful run, the time of the last one, a run that
 * can be stopped, and a refused query told instead of passed over in silence.
 */
export function useConsole() {
  const [query, setQuery] = useState('');
  const [results, setResults] = useState<ConsoleResult[]>([]);
  const [selected, setSelected] = useState<ConsoleTab>('editor');
  const [running, setRunning] = useState(false);
  const [elapsed, setElapsed] = useState(0);
  const [notice, setNotice] = useState<ConsoleNotice>(null);
  const stopping = useRef(false);
  const state = useRef({ query, running, results });
  state.current = { query, running, results };

  const run = useCallback(async () => {
    const { query: text, running: busy } = state.current;
    if (!canRun(text, busy)) return;
    state.current.running = true;
    setRunning(true);
    setNotice(null);
    stopping.current = false;
    const start = performance.now();
    try {
      const answer = await invoke<string[][]>('invoke_query_console', consoleQueryArgs(text));
      const result = consoleResult(answer);
      // The new tab's place: after the results there are now (they may have been cleared meanwhile).
      setSelected(state.current.results.length);
      setResults((current) => [...current, result]);
      setElapsed(Math.max(1, Math.round(performance.now() - start)));
    } catch (error) {
      const message = errorText(error);
      setNotice(stopping.current && wasStopped(message) ? { kind: 'stopped' } : { kind: 'failed', message });
    } finally {
      stopping.current = false;
      setRunning(false);
    }
  }, []);

  const stop = useCallback(() => {
    if (!state.current.running) return;
    stopping.current = true;
    void invoke<boolean>('invoke_interrupt_console', {}).catch(() => undefined);
  }, []);

  // Control+Enter runs from anywhere in the window (Command+Enter only inside the editor).
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (!event.isTrusted || !event.ctrlKey || event.key !== 'Enter' || event.isComposing) return;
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

  const clearResults = useCallback(() => {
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
    elapsed,
    notice,
    dismissNotice: () => setNotice(null),
    run: () => void run(),
    stop,
    copyQuery: () => void copyQuery(),
    clearResults,
  };
}
