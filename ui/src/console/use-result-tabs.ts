import { useCallback, useRef, useState } from 'react';
import { tabAfterRemoval, type ConsoleResult } from '../lib/console-results';

export type ConsoleTab = 'editor' | number;

/** The console's result tabs and the tab shown (the editor or a result's place). */
export function useResultTabs() {
  const [results, setResults] = useState<ConsoleResult[]>([]);
  const [selected, setSelected] = useState<ConsoleTab>('editor');
  /** The tabs as of the last render, for answers that arrive between renders. */
  const latest = useRef(results);
  latest.current = results;

  /** A new result, shown at once. */
  const add = useCallback((result: ConsoleResult) => {
    // The new tab's place: after the results there are now (they may have been cleared meanwhile).
    setSelected(latest.current.length);
    setResults((current) => [...current, result]);
  }, []);

  /** The result's statement did not end well: its tab goes, as if it had never been made. */
  const remove = useCallback((id: number) => {
    const index = latest.current.findIndex((result) => result.id === id);
    setResults((current) => current.filter((result) => result.id !== id));
    setSelected((current) => tabAfterRemoval(current, index));
  }, []);

  /** The result's statement has stored `rows` so far, and all of them once `done`. */
  const update = useCallback((id: number, rows: number, done: boolean) => {
    setResults((current) =>
      current.map((result) => (result.id === id ? { ...result, rows, done } : result)),
    );
  }, []);

  const clear = useCallback(() => {
    setResults([]);
    setSelected('editor');
  }, []);

  return { results, selected, setSelected, add, remove, update, clear };
}

export type ResultTabs = ReturnType<typeof useResultTabs>;
