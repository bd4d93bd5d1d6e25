import { lazy } from 'react';

/**
 * The sheet view's code (the grid, its dialogs, the tabs and the status bar) is not needed for
 * the start screen and is loaded apart from it. Opening or creating a sheet asks for it at once,
 * so that it loads while the backend reads the file.
 */
export const loadSheetLayout = () => import('./sheet-layout');

export const LazySheetLayout = lazy(() =>
  loadSheetLayout().then(({ SheetLayout }) => ({ default: SheetLayout })),
);
