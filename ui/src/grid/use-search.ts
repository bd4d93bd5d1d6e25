import type { DataEditorRef, Item } from '@glideapps/glide-data-grid';
import { useEffect, useMemo, useRef, useState, type RefObject } from 'react';
import { isSearchKey } from '../lib/keyboard-rules';
import { findMatches, matchCounter, stepMatch, type Match, type SearchablePage } from '../lib/search';

export interface Search {
  shown: boolean;
  text: string;
  setText: (text: string) => void;
  /** "3/12" or "0件"; null while the field is empty. */
  counter: string | null;
  hasMatches: boolean;
  /** Cells to tint, as [column, row]. */
  highlights: readonly Item[] | undefined;
  search: () => void;
  next: () => void;
  previous: () => void;
  close: () => void;
}

/**
 * The search bar's state: Control+F shows and hides it; a search covers the cells of the loaded
 * page only (rows inserted in the grid included), without asking the backend.
 */
export function useSearch(
  page: () => SearchablePage,
  select: (cell: Item) => void,
  editor: RefObject<DataEditorRef>,
): Search {
  const [shown, setShown] = useState(false);
  const [text, setText] = useState('');
  const [matches, setMatches] = useState<readonly Match[]>([]);
  const [current, setCurrent] = useState(0);
  const latest = useRef({ page, select });
  latest.current = { page, select };

  const go = (list: readonly Match[], at: number) => {
    setCurrent(at);
    const match = list[at];
    if (!match) return;
    const [row, column] = match;
    latest.current.select([column, row]);
    editor.current?.scrollTo(column, row, 'both', 0, 0, { vAlign: 'center', hAlign: 'center' });
  };

  const search = () => {
    const found = findMatches(latest.current.page(), text);
    setMatches(found);
    go(found, 0);
  };
  const close = () => {
    setShown(false);
    setMatches([]);
    setCurrent(0);
  };

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      // The cell input hands keys on to the grid as copies of the event: only the press counts.
      if (!isSearchKey(event) || event.repeat || !event.isTrusted) return;
      // A dialog over the grid keeps its keys.
      if (event.target instanceof Element && event.target.closest('.modal')) return;
      event.preventDefault();
      // Hiding with Control+F keeps the text, the matches and their highlights.
      setShown((value) => !value);
    };
    // Captured: the grid and its cell input keep the keys they handle to themselves.
    window.addEventListener('keydown', onKeyDown, true);
    return () => window.removeEventListener('keydown', onKeyDown, true);
  }, []);

  const highlights = useMemo(
    () => (matches.length > 0 ? matches.map(([row, column]): Item => [column, row]) : undefined),
    [matches],
  );

  return {
    shown,
    text,
    setText,
    counter: text === '' ? null : matchCounter(current, matches.length),
    hasMatches: matches.length > 0,
    highlights,
    search,
    next: () => go(matches, stepMatch(current, matches.length, 1)),
    previous: () => go(matches, stepMatch(current, matches.length, -1)),
    close,
  };
}
