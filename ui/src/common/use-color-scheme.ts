import { useEffect, useState } from 'react';
import { systemTheme, type Theme } from './theme';

/** The system's light or dark scheme, for drawings (such as the grid's canvas) that CSS misses. */
export function useColorScheme(): Theme {
  const [scheme, setScheme] = useState<Theme>(systemTheme);
  useEffect(() => {
    const query = window.matchMedia('(prefers-color-scheme: dark)');
    const update = () => setScheme(query.matches ? 'dark' : 'light');
    query.addEventListener('change', update);
    return () => query.removeEventListener('change', update);
  }, []);
  return scheme;
}
