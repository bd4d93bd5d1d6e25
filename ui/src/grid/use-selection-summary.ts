import type { GridSelection } from '@glideapps/glide-data-grid';
import { useEffect, type MutableRefObject } from 'react';
import { invoke } from '../bridge';
import type { PageSource } from '../lib/block-fetcher';
import type { ColumnEntry } from '../lib/column-list';
import { selectedValues, selectionBounds } from '../lib/grid-selection';
import {
  EMPTY_FOOTER,
  combineFigures,
  figuresOf,
  summarize,
  type SelectionFooter,
  type SummaryFigures,
} from '../lib/selection-summary';
import { planSummary, type SummaryRequest } from '../lib/summary-plan';
import { useStorageStatus } from '../status/use-storage-status';

/**
 * Writes the status bar's summary of the selection once it settles. When the page holds every
 * selected row it sums them itself; otherwise (a whole column of a page of a million rows) the
 * backend sums the stored rows where they are and the page adds the rows it holds itself, so no
 * row is fetched for it. A newer selection wins over an older answer.
 */
export function useSelectionSummary(
  selection: GridSelection,
  version: number,
  sourceRef: MutableRefObject<PageSource | null>,
  shownRef: MutableRefObject<ColumnEntry[]>,
) {
  const { setStatus } = useStorageStatus();

  useEffect(() => {
    let current = true;
    const show = (footer: SelectionFooter) => setStatus((status) => ({ ...status, footer }));
    const timer = setTimeout(() => {
      const source = sourceRef.current;
      const page = source?.model;
      const shown = shownRef.current.map((entry) => entry.origin);
      const bounds = page ? selectionBounds(selection, page.length, shown.length) : null;
      if (!source || !page || !bounds) {
        show(EMPTY_FOOTER);
        return;
      }
      if (page.missingBlocks(bounds.top, bounds.bottom).length === 0) {
        const values = selectedValues(selection, page.length, shown.length, (row, column) =>
          page.cell(row, shown[column]),
        );
        show({ state: 'ready', summary: summarize(values) });
        return;
      }
      const plan = planSummary(page, selection, shown);
      show({ state: 'pending', count: plan.count });
      summarizeStored(source, plan.requests).then(
        (parts) => {
          if (!current || sourceRef.current !== source) return;
          show({
            state: 'ready',
            summary: combineFigures(plan.count, [...parts, figuresOf(plan.held)]),
          });
        },
        (error: unknown) => {
          console.error('集計エラー:', error);
          if (current) show({ state: 'failed', count: plan.count });
        },
      );
    }, 120);
    return () => {
      current = false;
      clearTimeout(timer);
    };
  }, [selection, version, setStatus, sourceRef, shownRef]);
}

/**
 * The backend's figures of the stored rows of each request, where they are: nothing is fetched.
 * The page as loaded is what it sums: the ranges count from the page's first stored row.
 */
async function summarizeStored(
  source: PageSource,
  requests: readonly SummaryRequest[],
): Promise<SummaryFigures[]> {
  const page = source.model;
  const replies = await Promise.all(
    requests.map((request) =>
      invoke('invoke_summarize', {
        table: source.table,
        columns: request.columns,
        offset: source.offset,
        limit: page.baseCount,
        order: source.order,
        filters: source.filters,
        ranges: request.ranges,
      }),
    ),
  );
  return replies.map(({ converted, sum }) => ({ converted, sum: Number(sum) }));
}
