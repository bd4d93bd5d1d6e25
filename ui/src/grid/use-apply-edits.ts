import { useEffect, useRef, type MutableRefObject } from 'react';
import { invoke } from '../bridge';
import { useBusy } from '../common/use-busy';
import type { PageModel } from '../lib/page-model';

export interface ApplyEditsOptions {
  table: string;
  model: PageModel | null;
  modelRef: MutableRefObject<PageModel | null>;
  version: number;
  bump: () => void;
  onUnsavedChange: (table: string, hasUnsavedChanges: boolean) => void;
  onApplied?: (table: string) => void;
  onFailure?: (failure: { kind: 'apply'; message: string; detail: string }) => void;
  /** Reads the sheet's total again and then its page. */
  reload: () => Promise<void>;
}

/**
 * The edit buffer as the rest of the window sees it: the sheet entry's unsaved flag, which
 * follows the buffer and goes back to false when the view goes away, and applying the buffer.
 */
export function useApplyEdits(options: ApplyEditsOptions) {
  const { table, model, version, onUnsavedChange } = options;
  const { begin } = useBusy();
  const latest = useRef(options);
  latest.current = options;

  const reportedUnsaved = useRef(false);
  const hasEdits = model?.hasEdits ?? false;
  useEffect(() => {
    if (reportedUnsaved.current === hasEdits) return;
    reportedUnsaved.current = hasEdits;
    onUnsavedChange(table, hasEdits);
  }, [hasEdits, version, table, onUnsavedChange]);
  useEffect(
    () => () => {
      if (reportedUnsaved.current) onUnsavedChange(table, false);
    },
    [table, onUnsavedChange],
  );

  const apply = async () => {
    const { modelRef, bump, onApplied, onFailure, reload } = latest.current;
    const page = modelRef.current;
    if (!page || !page.hasEdits) return;
    const end = begin();
    try {
      await invoke('invoke_update', { table, list: page.statements() });
    } catch (error) {
      // The backend applied none of the list; the buffer stays for another try.
      console.error('反映エラー:', error);
      onFailure?.({
        kind: 'apply',
        message: '編集内容を反映できませんでした。編集内容はそのまま残っています。',
        detail: String(error),
      });
      end();
      return;
    }
    // The table holds the edits now, whether or not the page can be read again: they must never
    // be sent twice.
    page.forgetEdits();
    onApplied?.(table);
    bump();
    end();
    await reload();
  };

  return { hasEdits, apply };
}
