import { describe, expect, it } from 'vitest';
import type { PreviewReply } from '../src/bridge/commands';
import {
  REOPEN_DELIMITER_CHOICES,
  REOPEN_ENCODING_CHOICES,
  detectedLine,
  previewArgs,
  previewColumns,
  reopenArgs,
  type ReopenOptions,
} from '../src/lib/reopen';

const reply: PreviewReply = { encoding: 'Shift_JIS', delimiter: '\t', rows: [] };

describe('reopening a file', () => {
  it('offers 自動 first, then every encoding and delimiter the import reads', () => {
    expect(REOPEN_ENCODING_CHOICES.map((choice) => choice.label)).toEqual([
      '自動',
      'UTF-8',
      'UTF-16LE',
      'UTF-16BE',
      'Shift_JIS',
      'EUC-JP',
    ]);
    expect(REOPEN_DELIMITER_CHOICES.map((choice) => [choice.value, choice.label])).toEqual([
      ['auto', '自動'],
      [',', 'カンマ'],
      ['\t', 'タブ'],
      [';', 'セミコロン'],
      ['|', '縦棒'],
    ]);
  });

  it.each<[string, ReopenOptions, Record<string, unknown>, string | null]>([
    [
      'both left to the detection',
      { encoding: 'auto', delimiter: 'auto' },
      {},
      '自動判定の結果: 文字コード Shift_JIS、区切り文字 タブ',
    ],
    [
      'the encoding chosen',
      { encoding: 'EUC-JP', delimiter: 'auto' },
      { encoding: 'EUC-JP' },
      '自動判定の結果: 区切り文字 タブ',
    ],
    [
      'the delimiter chosen',
      { encoding: 'auto', delimiter: ';' },
      { delimiter: ';' },
      '自動判定の結果: 文字コード Shift_JIS',
    ],
    [
      'both chosen',
      { encoding: 'UTF-16LE', delimiter: '\t' },
      { encoding: 'UTF-16LE', delimiter: '\t' },
      null,
    ],
  ])('%s', (_, options, sent, detected) => {
    expect(reopenArgs('/d/a.csv', options)).toEqual({ file: '/d/a.csv', ...sent });
    expect(previewArgs('/d/a.csv', options)).toEqual({ file: '/d/a.csv', ...sent, limit: 20 });
    expect(detectedLine(options, reply)).toBe(detected);
  });

  it.each([
    [[], 0],
    [[['a']], 1],
    [[['a', 'b'], ['c', 'd', 'e'], []], 3],
  ])('the preview of %j needs %i columns', (rows, columns) => {
    expect(previewColumns(rows)).toBe(columns);
  });
});
