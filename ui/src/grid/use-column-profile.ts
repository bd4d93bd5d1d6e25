import { useEffect, useMemo, useRef, useState, type MutableRefObject } from 'react';
import { errorText, invoke, type ProfileArgs, type ProfileReply } from '../bridge';
import { filtersArgument, type ColumnEntry, type ColumnFilter } from '../lib/column-list';
import { narrowFilters } from '../lib/column-profile';
import { newestAnswer } from '../lib/newest-answer';

export interface ColumnProfileOptions {
  table: string;
  columns: ColumnEntry[];
  columnsRef: MutableRefObject<ColumnEntry[]>;
  setColumns: (columns: ColumnEntry[]) => void;
  /** Runs an action that drops the page's edits, asking first while there are any. */
  guard: (action: () => void) => void;
  loadPage: () => Promise<void>;
}

export interface ColumnProfile {
  /** The column whose panel is open, or null. */
  origin: string | null;
  /** The profile of that column under the current filters; null while it is computed. */
  reply: ProfileReply | null;
  /** Why the backend could not compute it. */
  error: string | null;
  /** Some column has a filter: the figures count only the rows it lets through. */
  filtered: boolean;
  open: (origin: string) => void;
  close: () => void;
  /** Asks again over the stored rows (after edits reached them). */
  refresh: () => void;
  /** A click on a bar or a common value: the page shows only the rows it counted. */
  narrow: (conditions: readonly ColumnFilter[]) => void;
}

/**
 * The profile panel's column and what the backend found in it. It is asked again whenever the
 * column or the filters change; only the newest answer is shown, so a slow answer for a column
 * left behind (or a filter since changed) never replaces the one asked for last.
 */
export function useColumnProfile(options: ColumnProfileOptions): ColumnProfile {
  const { table, columns } = options;
  const latest = useRef(options);
  latest.current = options;
  const [origin, setOrigin] = useState<string | null>(null);
  const [asked, setAsked] = useState(0);
  const [answers] = useState(() =>
    newestAnswer((args: ProfileArgs) => invoke('invoke_profile', args)),
  );

  const filters = useMemo(() => filtersArgument(columns), [columns]);
  // The list is rebuilt every second while a sheet loads; the same filters must not ask again.
  const filterKey = JSON.stringify(filters);
  // What is asked for now. An answer is kept with the question it answers and shown only while
  // that is still the question: the render that switches the column comes before any effect
  // could clear the old answer, and must not show it under the new column's name.
  const question = JSON.stringify([table, origin, filterKey, asked]);
  const [answer, setAnswer] = useState<{
    question: string;
    reply: ProfileReply | null;
    error: string | null;
  } | null>(null);

  useEffect(() => {
    if (origin === null) {
      answers.drop();
      return;
    }
    const args: ProfileArgs = { table, column: origin, filters: JSON.parse(filterKey) };
    answers.ask(args, (result) => {
      if (result.ok) setAnswer({ question, reply: result.value, error: null });
      else setAnswer({ question, reply: null, error: errorText(result.error) });
    });
  }, [answers, table, origin, filterKey, question]);

  const current = answer?.question === question ? answer : null;
  const reply = current?.reply ?? null;
  const error = current?.error ?? null;

  // Answers arriving after the view went away are dropped with it.
  useEffect(() => () => answers.drop(), [answers]);

  return {
    origin,
    reply,
    error,
    filtered: filters.length > 0,
    open: setOrigin,
    close: () => {
      setOrigin(null);
      setAnswer(null);
    },
    refresh: () => setAsked((n) => n + 1),
    narrow: (conditions) => {
      const { guard, setColumns, columnsRef, loadPage } = latest.current;
      if (origin === null || conditions.length === 0) return;
      guard(() => {
        setColumns(narrowFilters(columnsRef.current, origin, conditions));
        void loadPage();
      });
    },
  };
}
