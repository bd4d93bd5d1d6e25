import { describe, expect, it } from 'vitest';
import type { ExportReportPayload } from '../src/bridge/events';
import { exportReportMessage } from '../src/lib/export-report';

const report = (unmappable: number, samples: string[]): ExportReportPayload => ({
  file: '/data/out.csv',
  table: 'T1',
  unmappable,
  samples,
});

describe('the export report message', () => {
  it.each<[string, ExportReportPayload, string, string | null]>([
    ['nothing unmappable', report(0, []), 'Shift-JIS', null],
    ['a UTF-8 export', report(0, []), 'UTF-8', null],
    [
      'one wave dash in Shift_JIS',
      report(1, ['〜']),
      'Shift-JIS',
      '1 文字は Shift_JIS で表せないため、「&#番号;」の形で書き出しました（「〜」）。' +
        'そのまま保存するには UTF-8 で書き出してください。',
    ],
    [
      'repeats of few characters, in EUC-JP',
      report(7, ['〜', 'ʤ']),
      'EUC-JP',
      '7 文字は EUC-JP で表せないため、「&#番号;」の形で書き出しました（「〜」「ʤ」）。' +
        'そのまま保存するには UTF-8 で書き出してください。',
    ],
    [
      'more characters than are named',
      report(12, ['À', 'Á', 'Â', 'Ã', 'Ä', 'Å', 'Æ']),
      'Shift-JIS',
      '12 文字は Shift_JIS で表せないため、「&#番号;」の形で書き出しました' +
        '（「À」「Á」「Â」「Ã」「Ä」 など）。そのまま保存するには UTF-8 で書き出してください。',
    ],
  ])('%s', (_, payload, encoding, expected) => {
    expect(exportReportMessage(payload, encoding)).toBe(expected);
  });
});
