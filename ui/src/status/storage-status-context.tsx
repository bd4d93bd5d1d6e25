import { createContext, useMemo, useState, type ReactNode } from 'react';
import { EMPTY_FOOTER, type SelectionFooter } from '../lib/selection-summary';

/** Where the sheets' database lives, and what the status bar reports as selected. */
export interface StorageStatus {
  isInFileBase: boolean;
  /** The summary of the cells selected in the grid, written by the grid view. */
  footer: SelectionFooter;
}

export interface StorageStatusValue {
  status: StorageStatus;
  setStatus: (update: (status: StorageStatus) => StorageStatus) => void;
}

export const initialStorageStatus: StorageStatus = {
  isInFileBase: false,
  footer: EMPTY_FOOTER,
};

export const StorageStatusContext = createContext<StorageStatusValue | null>(null);

/**
 * Holds the storage status for the life of the page: it sits above the start screen and the
 * sheet view, so returning to the start screen does not reset it.
 */
export function StorageStatusProvider({ children }: { children: ReactNode }) {
  const [status, setState] = useState(initialStorageStatus);
  const value = useMemo(() => ({ status, setStatus: setState }), [status]);
  return <StorageStatusContext.Provider value={value}>{children}</StorageStatusContext.Provider>;
}
