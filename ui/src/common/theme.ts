export type Theme = 'light' | 'dark';

const DARK_QUERY = '(prefers-color-scheme: dark)';

/** Bootstrap reads the palette from this attribute, so every control follows it at once. */
export function applyTheme(theme: Theme): void {
  document.documentElement.setAttribute('data-bs-theme', theme);
}

export function systemTheme(): Theme {
  return window.matchMedia(DARK_QUERY).matches ? 'dark' : 'light';
}

/** Applies the system's colour scheme now and whenever it changes; returns the stop function. */
export function followSystemTheme(): () => void {
  const query = window.matchMedia(DARK_QUERY);
  const apply = () => applyTheme(query.matches ? 'dark' : 'light');
  apply();
  query.addEventListener('change', apply);
  return () => query.removeEventListener('change', apply);
}
