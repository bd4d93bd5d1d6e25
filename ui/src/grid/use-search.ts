import type { Item } from '@glideapps/glide-data-grid';
import { useEffect, useMemo, useRef, useState } from 'react';
import { isSearchKey } from '../lib/keyboard-rules';
import { isSearchable, matchCounter, stepMatch, type Match, type Matches } from '../lib/search';

export interface Search {
  shown: boolean;
  text: string;
  setText: (text: string) => void;
  /** "3/12" or "0件"; null while the field is empty. */
  counter: string | null;
  hasMatches: boolean;
  /** True while a search of a large page runs in the backend. */
  searching: boolean;
  /** True when the page holds more matches than are listed. */
  capped: boolean;
  /** Cells to tint, as [column, row]. */
  highlights: readonly Item[] | undefined;
  search: () => void;
  next: () => void;
  previous: () => void;
  close: () => void;
}

/**
 * The search bar's state: Control+F shows and hides it; a search covers every cell of the page
 * shown (rows inserted in the grid included), fetched or not: `find` answers at once from the
 * rows held when it holds them all, and otherwise asks the backend.
 */
export function useSearch(
  find: (query: string) => Promise<Matches | null>,
  select: (cell: Item) => void,
  reveal: (cell: Item) => void,
): Search {
  const [shown, setShown] = useState(false);
  const [text, setText] = useState('');
  const [matches, setMatches] = useState<readonly Match[]>([]);
  const [current, setCurrent] = useState(0);
  const [capped, setCapped] = useState(false);
  const [searching, setSearching] = useState(false);
  const latest = useRef({ find, select, reveal });
  latest.current = { find, select, reveal };
  /** Counts searches, so that an answer to an older one (or after closing) is dropped. */
  const generation = useRef(0);

  const go = (list: readonly Match[], at: number) => {
    setCurrent(at);
    const match = list[at];
    if (!match) return;
    const [row, column] = match;
    latest.current.select([column, row]);
    latest.current.reveal([column, row]);
  };

  const show = (found: Matches) => {
    setMatches(found.matches);
    setCapped(found.capped);
    go(found.matches, 0);
  };
  const search = () => {
    const ticket = ++generation.current;
    if (!isSearchable(text)) {
      setSearching(false);
      show({ matches: [], capped: false });
      return;
    }
    setSearching(true);
    void latest.current.find(text).then((found) => {
      if (ticket !== generation.current) return;
      setSearching(false);
      if (found) show(found);
    });
  };
  const close = () => {
    generation.current++;
    setSearching(false);
    setShown(false);
    setMatches([]);
    setCapped(false);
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
    counter: text === '' ? null : matchCounter(current, matches.length, capped),
    hasMatches: matches.length > 0,
    searching,
    capped,
    highlights,
    search,
    next: () => go(matches, stepMatch(current, matches.length, 1)),
    previous: () => go(matches, stepMatch(current, matches.length, -1)),
    close,
  };
}
