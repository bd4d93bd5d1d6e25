import type { DataEditorRef } from '@glideapps/glide-data-grid';
import { useEffect, type RefObject } from 'react';

/**
 * Under WebDriver the canvas's geometry and row headers are published for the tests, which
 * cannot see into the canvas; a user's window never has this.
 */
export function useTestProbe(editor: RefObject<DataEditorRef>, rowLabel: (row: number) => string) {
  useEffect(() => {
    if (!navigator.webdriver) return;
    const probe = {
      bounds: (column: number, row: number) => editor.current?.getBounds(column, row) ?? null,
      rowHeader: (row: number) => rowLabel(row),
    };
    Object.assign(window, { __tabvistaGrid: probe });
    return () => {
      Object.assign(window, { __tabvistaGrid: undefined });
    };
  }, [editor, rowLabel]);
}
