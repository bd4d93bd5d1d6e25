import { useEffect } from 'react';
import { followSystemTheme } from './theme';

/** Keeps the page's palette on the system's light or dark scheme while mounted. */
export function useSystemTheme(): void {
  useEffect(() => followSystemTheme(), []);
}
