import { describe, expect, it } from 'vitest';
import { canSwitchMode, modeOf, otherMode } from '../src/lib/storage-mode';
import { initialSheetList, sheetListReducer } from '../src/lib/sheet-list';

describe('the mode switch', () => {
  it.each<[string, { status: string }[], boolean, boolean]>([
    ['no sheets', [], false, true],
    ['loaded sheets', [{ status: 'loaded' }, { status: 'loaded' }], false, true],
    ['a sheet still loading', [{ status: 'loaded' }, { status: 'loading' }], false, false],
    ['a switch under way', [{ status: 'loaded' }], true, false],
  ])('with %s can be used: %s', (_case, sheets, switching, enabled) => {
    expect(canSwitchMode(sheets, switching)).toBe(enabled);
  });

  it('names the mode by the flag and offers the other', () => {
    expect(modeOf(false)).toBe('memory');
    expect(otherMode(modeOf(true))).toBe('memory');
  });

  it('tells of a refused switch in a notice that names no sheet', () => {
    const state = sheetListReducer(initialSheetList, {
      type: 'storageFailed',
      message: '移せませんでした。',
      detail: 'disk full',
    });
    expect(state.notices).toEqual([
      {
        id: 1,
        table: '',
        name: '',
        kind: 'storage',
        message: '移せませんでした。',
        detail: 'disk full',
      },
    ]);
  });
});
