import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import { fileSizeText, recentProblemText, usedAtText } from '../src/lib/recent-files';

describe('fileSizeText', () => {
  it.each([
    [0, '0 バイト'],
    [1023, '1023 バイト'],
    [1024, '1.0 KB'],
    [1536, '1.5 KB'],
    [99.94 * 1024, '99.9 KB'],
    [99.96 * 1024, '100 KB'],
    [150 * 1024, '150 KB'],
    [1024 * 1024 - 1, '1.0 MB'],
    [87.4 * 1024 * 1024, '87.4 MB'],
    [3 * 1024 ** 3, '3.0 GB'],
    [2048 * 1024 ** 4, '2048 TB'],
  ])('%d bytes → %s', (bytes, text) => {
    expect(fileSizeText(bytes)).toBe(text);
  });
});

describe('usedAtText', () => {
  // Read in a fixed zone so that "today" and "yesterday" do not depend on the machine.
  beforeAll(() => {
    vi.stubEnv('TZ', 'Asia/Tokyo');
  });
  afterAll(() => {
    vi.unstubAllEnvs();
  });
  // 2027-01-02 10:30:00 in Tokyo.
  const now = Date.UTC(2027, 0, 2, 1, 30) / 1000;
  it.each([
    [now, 'たった今'],
    [now - 59, 'たった今'],
    [now - 60, '1 分前'],
    [now - 3599, '59 分前'],
    [now - 3600, '1 時間前'],
    // 00:00 today is still today; one second before it is yesterday.
    [now - (10 * 3600 + 30 * 60), '10 時間前'],
    [now - (10 * 3600 + 30 * 60) - 1, '昨日 23:59'],
    [now - (34 * 3600 + 30 * 60), '昨日 00:00'],
    [now - (34 * 3600 + 30 * 60) - 60, '2026/12/31 23:59'],
    // A clock set back: the file seems used in the future.
    [now + 120, 'たった今'],
  ])('%d → %s', (usedAt, text) => {
    expect(usedAtText(usedAt, now)).toBe(text);
  });
});

describe('recentProblemText', () => {
  it.each([
    ['missing', 'ファイルが見つかりません'],
    ['not-a-file', 'ファイルではないため開けません'],
    ['unreadable', 'ファイルを読み取る権限がありません'],
  ] as const)('%s → %s', (problem, text) => {
    expect(recentProblemText(problem)).toBe(text);
  });
});
