import type { Theme as GridTheme, Highlight } from '@glideapps/glide-data-grid';
import type { Theme } from '../common/theme';

const FONT_FAMILY =
  "'Nunito Sans', 'Noto Sans CJK JP', 'Noto Sans JP', system-ui, -apple-system, sans-serif";

const LIGHT: Partial<GridTheme> = {
  fontFamily: FONT_FAMILY,
  markerFontStyle: '12px',
  accentColor: '#0d6efd',
  accentLight: 'rgba(13, 110, 253, 0.15)',
  textDark: '#212529',
  textMedium: '#495057',
  textLight: '#6c757d',
  textHeader: '#212529',
  bgCell: '#ffffff',
  bgCellMedium: '#f8f9fa',
  bgHeader: '#f8f9fa',
  bgHeaderHasFocus: '#e9ecef',
  bgHeaderHovered: '#e9ecef',
  borderColor: 'rgba(0, 0, 0, 0.12)',
  horizontalBorderColor: 'rgba(0, 0, 0, 0.08)',
};

const DARK: Partial<GridTheme> = {
  fontFamily: FONT_FAMILY,
  markerFontStyle: '12px',
  accentColor: '#3d8bfd',
  accentLight: 'rgba(61, 139, 253, 0.25)',
  textDark: '#e9ecef',
  textMedium: '#ced4da',
  textLight: '#adb5bd',
  textHeader: '#e9ecef',
  textHeaderSelected: '#ffffff',
  bgCell: '#212529',
  bgCellMedium: '#2b3035',
  bgHeader: '#2b3035',
  bgHeaderHasFocus: '#343a40',
  bgHeaderHovered: '#343a40',
  bgBubble: '#343a40',
  bgSearchResult: '#5c4a00',
  borderColor: 'rgba(255, 255, 255, 0.14)',
  horizontalBorderColor: 'rgba(255, 255, 255, 0.08)',
  drilldownBorder: 'rgba(255, 255, 255, 0.2)',
  linkColor: '#6ea8fe',
};

/** Search matches are tinted so that the cell's text stays readable under the colour. */
export const SEARCH_HIGHLIGHT: Record<Theme, string> = {
  light: '#ffff004d',
  dark: '#ffc10766',
};

export function gridTheme(scheme: Theme): Partial<GridTheme> {
  return scheme === 'dark' ? DARK : LIGHT;
}

/** Search matches as [column, row], tinted over the cell so that its text stays readable. */
export function searchHighlights(
  cells: readonly (readonly [number, number])[] | undefined,
  scheme: Theme,
): Highlight[] | undefined {
  return cells?.map(([x, y]) => ({
    color: SEARCH_HIGHLIGHT[scheme],
    range: { x, y, width: 1, height: 1 },
    style: 'no-outline' as const,
  }));
}
