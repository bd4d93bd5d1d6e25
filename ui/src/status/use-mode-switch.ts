import { useState } from 'react';
import { documentsDir, errorText, invoke, saveFileDialog } from '../bridge';
import { useBusy } from '../common/use-busy';
import { SQLITE_FILTERS, modeOf } from '../lib/storage-mode';
import { useStorageStatus } from './use-storage-status';

/**
 * The status bar's switch between the memory base and a file base: the dialog that explains it,
 * and the move itself behind the busy overlay. The mode changes only when the backend moved the
 * database; a failure is told through `onFailure`.
 */
export function useModeSwitch(onFailure: (detail: string) => void) {
  const { status, setStatus } = useStorageStatus();
  const { begin } = useBusy();
  const [dialogOpen, setDialogOpen] = useState(false);
  const [switching, setSwitching] = useState(false);
  const mode = modeOf(status.isInFileBase);

  const run = async () => {
    setDialogOpen(false);
    setSwitching(true);
    const end = begin();
    try {
      if (mode === 'memory') {
        const file = await saveFileDialog({
          defaultPath: await documentsDir(),
          filters: SQLITE_FILTERS,
        });
        if (file === null) return;
        await invoke('invoke_to_file_base', { file });
        setStatus((current) => ({ ...current, isInFileBase: true }));
      } else {
        await invoke('invoke_to_memory_base', {});
        setStatus((current) => ({ ...current, isInFileBase: false }));
      }
    } catch (error) {
      console.error('モード切り替えエラー:', error);
      onFailure(errorText(error));
    } finally {
      end();
      setSwitching(false);
    }
  };

  return {
    mode,
    switching,
    dialogOpen,
    open: () => setDialogOpen(true),
    cancel: () => setDialogOpen(false),
    run: () => void run(),
  };
}
