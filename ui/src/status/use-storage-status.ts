import { useContext } from 'react';
import { StorageStatusContext, type StorageStatusValue } from './storage-status-context';

export function useStorageStatus(): StorageStatusValue {
  const value = useContext(StorageStatusContext);
  if (!value) throw new Error('useStorageStatus needs a StorageStatusProvider above it');
  return value;
}
