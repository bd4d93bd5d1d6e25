import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { invoke, type ConsoleRowsReply } from '../bridge';
import { useAlive } from '../common/use-alive';
import {
  HELD_RESULT_BLOCKS,
  ResultBlocks,
  rowsArgs,
  type ConsoleResult,
  type ResultSort,
} from '../lib/console-results';
import { blockRuns, blocksToDrop, rowsAround } from '../lib/page-blocks';

/** One order of a result's rows and what of it is held or on its way. */
interface View {
  id: number;
  sort: ResultSort | null;
  blocks: ResultBlocks;
  inFlight: Set<number>;
}

export interface ResultRows {
  blocks: ResultBlocks;
  /** Changes whenever rows came in. */
  version: number;
  /** The grid shows the rows [first, last]: reads what they and their surroundings lack. */
  showRows: (first: number, last: number) => void;
  /**
   * Reads `count` rows from `first` on, in the order shown, without keeping them (a copy of a
   * selection reaching far beyond the rows held).
   */
  readRows: (first: number, count: number) => Promise<ConsoleRowsReply>;
}

/**
 * The rows of one console result as the grid shows them, in `sort`'s order: read from the
 * backend a block at a time around the rows in view, far blocks let go, so that a result of any
 * size costs the window the same. Rows stored after a block was read (the statement still
 * running) are read when they come into view.
 */
export function useResultRows(result: ConsoleResult, sort: ResultSort | null): ResultRows {
  const { id } = result;
  const view = useMemo<View>(
    // A new order is a new set of blocks; the result's rows growing is not.
    () => ({ id, sort, blocks: new ResultBlocks(), inFlight: new Set() }),
    [id, sort],
  );
  const [version, setVersion] = useState(0);
  const length = useRef(result.rows);
  length.current = result.rows;
  const shown = useRef<[number, number]>([0, 0]);
  const current = useRef(view);
  current.current = view;
  const alive = useAlive();

  const showRows = useCallback(
    (first: number, last: number) => {
      shown.current = [first, last];
      const [from, to] = rowsAround(first, last, length.current);
      const { blocks, inFlight } = view;
      const wanted = blocks.missing(from, to, length.current).filter((b) => !inFlight.has(b));
      for (const run of blockRuns(wanted)) {
        const offset = run.first * blocks.blockSize;
        for (let block = run.first; block < run.first + run.count; block++) inFlight.add(block);
        invoke(
          'invoke_console_rows',
          rowsArgs(view.id, offset, run.count * blocks.blockSize, view.sort),
        )
          .then(
            (answer) => {
              if (current.current !== view || !alive.current) return;
              blocks.put(offset, answer.data, answer.ids);
              const near = blocks.blockOf(shown.current[0]);
              blocks.drop(blocksToDrop(blocks.held(), near, HELD_RESULT_BLOCKS));
              setVersion((value) => value + 1);
              // Rows stored meanwhile may be in view already; a failed result holds none.
              if (answer.error === null) showRows(...shown.current);
            },
            (error: unknown) => console.error('結果の行の取得エラー:', error),
          )
          .finally(() => {
            for (let block = run.first; block < run.first + run.count; block++)
              inFlight.delete(block);
          });
      }
    },
    [view, alive],
  );

  // More rows stored, or another order: the rows in view are read (again).
  useEffect(() => showRows(...shown.current), [result.rows, showRows]);

  const readRows = useCallback(
    (first: number, count: number) =>
      invoke('invoke_console_rows', rowsArgs(view.id, first, count, view.sort)),
    [view],
  );

  return { blocks: view.blocks, version, showRows, readRows };
}
