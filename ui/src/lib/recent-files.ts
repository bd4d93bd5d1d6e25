/** How the start screen words a recently used file: its size, when it was used, why it is shut. */

export type RecentProblem = 'missing' | 'not-a-file' | 'unreadable';

const PROBLEM_TEXTS: Record<RecentProblem, string> = {
  missing: 'ファイルが見つかりません',
  'not-a-file': 'ファイルではないため開けません',
  unreadable: 'ファイルを読み取る権限がありません',
};

/** Why the file cannot be opened, for the user. */
export function recentProblemText(problem: RecentProblem): string {
  return PROBLEM_TEXTS[problem] ?? '開けません';
}

const UNITS = ['KB', 'MB', 'GB', 'TB'];

/** 532 バイト, 1.2 KB, 87.4 MB: one decimal below 100 of a unit, none above. */
export function fileSizeText(bytes: number): string {
  if (bytes < 1024) return `${bytes} バイト`;
  let value = bytes / 1024;
  let unit = 0;
  // Decided on the rounded figure, so that 1023.99 KB reads 1.0 MB.
  while (Math.round(value) >= 1024 && unit < UNITS.length - 1) {
    value /= 1024;
    unit += 1;
  }
  const tenths = Math.round(value * 10) / 10;
  const shown = tenths < 100 ? tenths.toFixed(1) : Math.round(value);
  return `${shown} ${UNITS[unit]}`;
}

const pad = (n: number) => String(n).padStart(2, '0');

/**
 * When the file was used, seen from `now` (both in seconds since 1970, read in the local time
 * zone): たった今, 5 分前, 3 時間前, 昨日 14:05, else the date and time.
 */
export function usedAtText(usedAt: number, now: number): string {
  const ago = now - usedAt;
  if (ago < 60) return 'たった今';
  if (ago < 3600) return `${Math.floor(ago / 60)} 分前`;
  const used = new Date(usedAt * 1000);
  const today = new Date(now * 1000);
  const startOfToday = new Date(today.getFullYear(), today.getMonth(), today.getDate());
  const time = `${pad(used.getHours())}:${pad(used.getMinutes())}`;
  if (used >= startOfToday) return `${Math.floor(ago / 3600)} 時間前`;
  const startOfYesterday = new Date(startOfToday);
  startOfYesterday.setDate(startOfToday.getDate() - 1);
  if (used >= startOfYesterday) return `昨日 ${time}`;
  return `${used.getFullYear()}/${pad(used.getMonth() + 1)}/${pad(used.getDate())} ${time}`;
}
