import { useCallback, useRef, useState } from 'react';
import { invoke } from '../bridge';
import { copyText } from '../common/copy-text';
import { useConsoleRun } from './use-console-run';
import { useResultTabs } from './use-result-tabs';
import { useRunNotice } from './use-run-notice';
import { useRunShortcut } from './use-run-shortcut';

export type { ConsoleTab } from './use-result-tabs';
export type { ConsoleNotice } from './use-run-notice';

/**
 * The console's runs: one result tab per successful run, the time of the last one, a run that
 * can be stopped, and a refused query told instead of passed over in silence. A result's first
 * rows show as soon as the backend has them; while the rest come the tab's counts grow, and a
 * statement that fails or is stopped on the way takes its tab with it and says why.
 */
export function useConsole(onRun?: () => void) {
  const [query, setQuery] = useState('');
  const runHeard = useRef(onRun);
  runHeard.current = onRun;
  const queryRef = useRef(query);
  queryRef.current = query;
  const tabs = useResultTabs();
  const notice = useRunNotice();
  const runs = useConsoleRun(tabs, notice);
  const { run: runText, reset, stop } = runs;
  const { settle } = notice;
  const { clear } = tabs;

  // `onRun` hears every run asked, by the button or a key, before it starts.
  const run = useCallback(() => {
    runHeard.current?.();
    void runText(queryRef.current);
  }, [runText]);
  useRunShortcut(run);

  // The backend lets go of every result, and stops a read still filling one.
  const clearResults = useCallback(() => {
    void invoke('invoke_console_drop', { all: true }).catch((error: unknown) =>
      console.error('結果の破棄エラー:', error),
    );
    reset();
    settle();
    clear();
  }, [reset, settle, clear]);

  return {
    query,
    setQuery,
    results: tabs.results,
    selected: tabs.selected,
    setSelected: tabs.setSelected,
    running: runs.running,
    /** A result's statement still runs. */
    reading: runs.reading,
    elapsed: runs.elapsed,
    notice: notice.notice,
    dismissNotice: notice.dismiss,
    run,
    stop,
    copyQuery: () => void copyText(queryRef.current),
    clearResults,
  };
}
