import { describe, expect, it } from 'vitest';
import type { OriginalReply } from '../src/bridge/commands';
import {
  saveBackDoneMessage,
  saveBackEncoding,
  saveBackQuestionText,
  saveBackQuestions,
} from '../src/lib/save-original';

const original = (change: Partial<OriginalReply> = {}): OriginalReply => ({
  file: '/data/売上.csv',
  encoding: 'Shift_JIS',
  bom: false,
  delimiter: ',',
  lineEnding: 'CRLF',
  rows: 12,
  changed: false,
  unmappable: 0,
  samples: [],
  ...change,
});

describe('saving back to the original file', () => {
  it.each<[string, Partial<OriginalReply>, string[], 'UTF-8' | undefined]>([
    ['an ordinary sheet is written at once', {}, [], undefined],
    ['a sheet without rows asks first', { rows: 0 }, ['empty'], undefined],
    ['a file changed on disk asks first', { changed: true }, ['changed'], undefined],
    [
      'characters the encoding lacks ask for UTF-8',
      { unmappable: 2, samples: ['😀'] },
      ['unmappable'],
      'UTF-8',
    ],
    [
      'all of them, in this order',
      { rows: 0, changed: true, unmappable: 1, samples: ['😀'] },
      ['empty', 'changed', 'unmappable'],
      'UTF-8',
    ],
  ])('%s', (_, change, kinds, encoding) => {
    const questions = saveBackQuestions(original(change));
    expect(questions.map((question) => question.kind)).toEqual(kinds);
    expect(saveBackEncoding(questions)).toBe(encoding);
  });

  it.each<[string, Partial<OriginalReply>, string[], string]>([
    [
      'the empty sheet',
      { rows: 0 },
      [
        'このシートには行が 1 行もありません。',
        '上書きすると、元のファイル（売上.csv）は空になります。',
      ],
      '上書き保存',
    ],
    [
      'the file changed on disk',
      { changed: true },
      [
        '元のファイル（売上.csv）は、開いた後にほかのプログラムで変更されたか、削除されています。',
        '上書きすると、その変更は失われます。',
      ],
      '上書き保存',
    ],
    [
      'characters Shift_JIS lacks, by count and the first of them',
      { unmappable: 1234, samples: ['😀', '©'] },
      [
        '1,234 文字は Shift_JIS で表せません（「😀」「©」）。',
        'UTF-8（BOM付き）で保存すると、すべての文字をそのまま残せます。',
      ],
      'UTF-8で保存',
    ],
    [
      'a full list of samples may hold back more',
      { encoding: 'EUC-JP', unmappable: 40, samples: [...'ABCDEFGHIJ'] },
      [
        '40 文字は EUC-JP で表せません（「A」「B」「C」「D」「E」「F」「G」「H」「I」「J」 など）。',
        'UTF-8（BOM付き）で保存すると、すべての文字をそのまま残せます。',
      ],
      'UTF-8で保存',
    ],
  ])('asks about %s', (_, change, lines, confirm) => {
    const facts = original(change);
    const [question] = saveBackQuestions(facts);
    const text = saveBackQuestionText(question, facts);
    expect(text.lines).toEqual(lines);
    expect(text.confirm).toBe(confirm);
    expect(text.title).not.toBe('');
  });

  it.each([
    [undefined, '元のファイルに上書き保存しました: /data/売上.csv'],
    ['UTF-8' as const, '元のファイルを UTF-8（BOM付き）で上書き保存しました: /data/売上.csv'],
  ])('names the file written (%s)', (encoding, message) => {
    expect(saveBackDoneMessage('/data/売上.csv', encoding)).toBe(message);
  });
});
