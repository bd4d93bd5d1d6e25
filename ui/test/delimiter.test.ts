import { describe, expect, it } from 'vitest';
import {
  EXPORT_DELIMITER_CHOICES,
  IMPORT_DELIMITER_CHOICES,
  delimiterLine,
  isDelimiter,
} from '../src/lib/delimiter';

describe('delimiters', () => {
  it.each([
    [',', '区切り文字: カンマ'],
    ['\t', '区切り文字: タブ'],
    [';', '区切り文字: セミコロン'],
    ['|', '区切り文字: 縦棒'],
    // A backend newer than this page may name one it does not know: shown, not hidden.
    [':', '区切り文字: 「:」'],
  ])('the tooltip names %j as %s', (delimiter, line) => {
    expect(delimiterLine(delimiter)).toBe(line);
  });

  it.each([
    [',', true],
    ['\t', true],
    ['|', true],
    ['\\t', false],
    [' ', false],
    ['', false],
    [undefined, false],
  ])('%j is a delimiter the protocol knows: %s', (text, known) => {
    expect(isDelimiter(text)).toBe(known);
  });

  it('offers comma, tab and semicolon for an export, and the bar too for reading a file', () => {
    expect(EXPORT_DELIMITER_CHOICES).toEqual([
      { value: ',', label: 'カンマ' },
      { value: '\t', label: 'タブ' },
      { value: ';', label: 'セミコロン' },
    ]);
    expect(IMPORT_DELIMITER_CHOICES.map((choice) => choice.label)).toEqual([
      'カンマ',
      'タブ',
      'セミコロン',
      '縦棒',
    ]);
  });
});
