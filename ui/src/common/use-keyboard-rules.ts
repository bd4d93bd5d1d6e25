import { useEffect } from 'react';
import { installKeyboardRules } from './keyboard-rules';

/** Installs the page-wide key and context-menu rules while mounted. */
export function useKeyboardRules(): void {
  useEffect(() => installKeyboardRules(), []);
}
