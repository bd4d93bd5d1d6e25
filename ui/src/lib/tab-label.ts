/** Longest label a tab shows, in characters (Unicode code points). */
export const TAB_LABEL_MAX = 16;

const ELLIPSIS = '...';

/**
 * The label a tab shows for a sheet name. Long names keep their extension so that
 * "report_2024_final.csv" and "report_2024_final.tsv" stay told apart; what comes before it is cut
 * and joined to the extension with "...". Lengths count code points, so a Japanese name is cut
 * between characters, never inside a surrogate pair.
 */
export function tabLabel(name: string): string {
  const chars = Array.from(name);
  if (chars.length <= TAB_LABEL_MAX) return name;

  const dot = chars.lastIndexOf('.');
  const stem = dot < 0 ? chars : chars.slice(0, dot);
  const ext = dot < 0 ? [] : chars.slice(dot);
  const keep = TAB_LABEL_MAX - ext.length - ELLIPSIS.length;
  const front = keep > 0 ? stem.slice(0, keep).join('') : '';
  return front + ELLIPSIS + ext.join('');
}
