import { useState } from 'react';
import {
  DEFAULT_EXPORT_OPTIONS,
  type ExportOptions,
  type ExportSource,
} from '../lib/export-options';
import type { ExportDialogProps } from './export-dialog';

export interface ExportDialogControl {
  /** Shows the dialog for an export of `source`, with the choices of the last export. */
  open: (source: ExportSource) => void;
  dialog: ExportDialogProps;
}

/**
 * The export settings dialog's state for the life of one sheet view: the last exported choices
 * are kept, so that a second export starts from them; a new view starts from the defaults.
 * "キャンセル" drops what was changed since the dialog opened.
 */
export function useExportDialog(
  run: (source: ExportSource, options: ExportOptions) => void,
): ExportDialogControl {
  const [kept, setKept] = useState<ExportOptions>(DEFAULT_EXPORT_OPTIONS);
  const [draft, setDraft] = useState<ExportOptions>(DEFAULT_EXPORT_OPTIONS);
  const [source, setSource] = useState<ExportSource | null>(null);

  return {
    open: (next) => {
      setDraft(kept);
      setSource(next);
    },
    dialog: {
      show: source !== null,
      options: draft,
      onChange: setDraft,
      onCancel: () => setSource(null),
      onExport: () => {
        if (!source) return;
        setKept(draft);
        setSource(null);
        run(source, draft);
      },
    },
  };
}
