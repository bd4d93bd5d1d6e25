export type Screen = 'main' | 'console';

/** Which screen a window shows, from the path the shell opened it at. */
export function screenFor(pathname: string): Screen {
  return pathname.replace(/\/+$/, '') === '/editor/sql' ? 'console' : 'main';
}
