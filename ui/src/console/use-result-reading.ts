import { useEffect, useRef } from 'react';
import { invoke } from '../bridge';
import { elapsedSince } from '../lib/console-results';
import type { ResultTabs } from './use-result-tabs';
import type { RunNotice } from './use-run-notice';

/** How often a result whose statement still runs is asked how far it has come. */
const READING_POLL_MS = 100;

/** The run whose statement goes on after its first rows are shown. */
export interface Reading {
  id: number;
  start: number;
}

export interface ReadingHandlers {
  /** Whether `reading` is still the one followed (not cleared or replaced meanwhile). */
  isFollowed: (reading: Reading) => boolean;
  tabs: ResultTabs;
  notice: RunNotice;
  /** The statement ended well after `elapsed` milliseconds (a stop asked now comes too late). */
  onDone: (elapsed: number) => void;
  /** Nothing is left to follow. */
  onEnd: () => void;
}

/**
 * Follows the newest result's statement while it still runs: its count grows until it ends, and
 * one that fails takes its tab with it and says why.
 */
export function useResultReading(reading: Reading | null, handlers: ReadingHandlers) {
  const latest = useRef(handlers);
  latest.current = handlers;

  useEffect(() => {
    if (!reading) return;
    let asking = false;
    const ask = async () => {
      if (asking) return;
      asking = true;
      const { isFollowed, tabs, notice, onDone, onEnd } = latest.current;
      try {
        const answer = await invoke('invoke_console_rows', {
          result: reading.id,
          offset: 0,
          limit: 0,
        });
        if (!isFollowed(reading)) return;
        if (answer.error !== null) {
          // A statement that did not end well gives no result, as one refused at once.
          tabs.remove(reading.id);
          void invoke('invoke_console_drop', { results: [reading.id] }).catch(() => undefined);
          notice.failed(answer.error);
          onEnd();
          return;
        }
        tabs.update(reading.id, answer.rows, answer.done);
        if (answer.done) {
          onDone(elapsedSince(reading.start, performance.now()));
          notice.settle();
          onEnd();
        }
      } catch (error) {
        // The result was dropped meanwhile (the results were cleared): nothing is left to follow.
        console.error('結果の状態の取得エラー:', error);
        if (isFollowed(reading)) onEnd();
      } finally {
        asking = false;
      }
    };
    const timer = setInterval(() => void ask(), READING_POLL_MS);
    return () => clearInterval(timer);
  }, [reading]);
}
