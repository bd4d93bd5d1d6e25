import { lazy } from 'react';

/**
 * The sheet view's code (the grid, the tabs and the status bar) is not needed for the start
 * screen and is loaded apart from it: just after the start screen's start-up, and at the latest
 * when a sheet is opened or created, so that it loads while the backend reads the file.
 */
export const loadSheetLayout = () => import('./sheet-layout');

export const LazySheetLayout = lazy(() =>
  loadSheetLayout().then(({ SheetLayout }) => ({ default: SheetLayout })),
);
