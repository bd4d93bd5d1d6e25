import { describe, expect, it } from 'vitest';
import { tabLabel } from '../src/lib/tab-label';

describe('tabLabel', () => {
  it.each([
    ['short.csv', 'short.csv'],
    ['exactly16chars.c', 'exactly16chars.c'],
    ['very_long_filename_data.csv', 'very_long....csv'],
    ['abcdefghijklmnopq', 'abcdefghijklm...'],
    // The last dot decides the extension.
    ['archive.2024.backup.tar.gz', 'archive.20....gz'],
    // Code points, not UTF-16 units: 16 kanji fit, and an emoji is one character.
    ['売上データ二〇二四年第一四半期集計', '売上データ二〇二四年第一四...'],
    ['売上データ二〇二四年度第一四半期.csv', '売上データ二〇二四....csv'],
    ['顧客一覧表東日本営業所分.csv', '顧客一覧表東日本営業所分.csv'],
    ['📊📊📊📊📊📊📊📊📊📊📊📊📊📊📊📊📊', '📊📊📊📊📊📊📊📊📊📊📊📊📊...'],
    // An extension too long to leave room drops everything before it.
    ['a.very_long_extension_name', '....very_long_extension_name'],
    ['name.abcdefghijkl', '....abcdefghijkl'],
  ])('%s → %s', (name, label) => {
    expect(tabLabel(name)).toBe(label);
  });

  it('never leaves half a surrogate pair at the cut', () => {
    const label = tabLabel('😀'.repeat(20) + '.csv');
    expect(label).toBe('😀'.repeat(9) + '....csv');
    expect(label).not.toMatch(/[\uD800-\uDBFF](?![\uDC00-\uDFFF])/);
  });
});
