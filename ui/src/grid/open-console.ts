import { appVersion, focusWindow, listWindows, openWindow } from '../bridge';

const CONSOLE_LABEL = 'editor-sql';

/** Brings the SQL console forward, opening it first if it is not open: there is only ever one. */
export async function openConsoleWindow(): Promise<void> {
  const windows = await listWindows();
  if (windows.includes(CONSOLE_LABEL)) {
    await focusWindow(CONSOLE_LABEL);
    return;
  }
  const version = await appVersion();
  await openWindow({
    label: CONSOLE_LABEL,
    path: '/editor/sql',
    title: `Tabvista v${version} - SQL Editor`,
    width: 800,
    height: 480,
  });
}
