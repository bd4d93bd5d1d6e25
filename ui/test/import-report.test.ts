import { describe, expect, it } from 'vitest';
import type { ImportReportPayload } from '../src/bridge/events';
import { encodingLine, importWarning } from '../src/lib/import-report';

const report = (change: Partial<ImportReportPayload>): ImportReportPayload => ({
  table: 'T1',
  file: '/data/a.csv',
  encoding: 'Shift_JIS',
  droppedLines: 0,
  droppedLineNumbers: [],
  replacements: 0,
  ...change,
});

describe('the import warning', () => {
  it.each<[string, Partial<ImportReportPayload>, string[] | null]>([
    ['nothing lost', {}, null],
    [
      'lines with an unclosed quote',
      { droppedLines: 3, droppedLineNumbers: [17, 204, 999] },
      ['3 行を読み込めませんでした（引用符が閉じていません: 17, 204, 999 行目）'],
    ],
    [
      'more lines than numbers listed',
      { droppedLines: 12, droppedLineNumbers: [1, 2, 3, 4, 5, 6, 7, 8, 9, 10] },
      [
        '12 行を読み込めませんでした（引用符が閉じていません: 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 行目 ほか）',
      ],
    ],
    [
      'replaced characters, with the encoding they were read in',
      { replacements: 5, encoding: 'UTF-8' },
      ['5 文字を読み取れず「\uFFFD」に置き換えました（文字コード UTF-8 として読み込みました）'],
    ],
    [
      'both, lines first',
      { droppedLines: 1, droppedLineNumbers: [2], replacements: 1 },
      [
        '1 行を読み込めませんでした（引用符が閉じていません: 2 行目）',
        '1 文字を読み取れず「\uFFFD」に置き換えました（文字コード Shift_JIS として読み込みました）',
      ],
    ],
  ])('%s', (_, change, expected) => {
    expect(importWarning(report(change))).toEqual(expected);
  });

  it('names the encoding in the tab tooltip', () => {
    expect(encodingLine('EUC-JP')).toBe('文字コード: EUC-JP');
  });
});
