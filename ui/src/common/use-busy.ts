import { useContext } from 'react';
import { BusyContext, type Busy } from './busy-context';

export function useBusy(): Busy {
  const busy = useContext(BusyContext);
  if (!busy) throw new Error('useBusy needs a BusyProvider above it');
  return busy;
}
