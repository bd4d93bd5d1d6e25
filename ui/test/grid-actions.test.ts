import { describe, expect, it } from 'vitest';
import {
  GRID_ACTIONS,
  actionForKey,
  enabledActions,
  type ActionContext,
  type GridAction,
} from '../src/lib/grid-actions';

const press = (
  key: string,
  modifiers: { ctrl?: boolean; shift?: boolean; alt?: boolean } = {},
) => ({
  key,
  ctrlKey: modifiers.ctrl ?? false,
  shiftKey: modifiers.shift ?? false,
  altKey: modifiers.alt ?? false,
  metaKey: false,
});

describe('grid action keys', () => {
  it.each([
    ['Control+X', press('x', { ctrl: true }), 'cut'],
    ['Control+Shift+X is no cut', press('X', { ctrl: true, shift: true }), null],
    ['Control+C', press('c', { ctrl: true }), 'copy'],
    ['Control+V', press('v', { ctrl: true }), 'paste'],
    ['Control+V with Caps Lock', press('V', { ctrl: true }), 'paste'],
    ['Delete', press('Delete'), 'clear'],
    ['Backspace', press('Backspace'), 'clear'],
    ['Shift+Delete is left alone', press('Delete', { shift: true }), null],
    ['Control+Z', press('z', { ctrl: true }), 'undo'],
    ['Control+Y', press('y', { ctrl: true }), 'redo'],
    ['Control+Shift+Z', press('Z', { ctrl: true, shift: true }), 'redo'],
    ['Alt+Control+Z is no undo', press('z', { ctrl: true, alt: true }), null],
    ['a plain letter is typing', press('z'), null],
    ['an arrow is the grid own', press('ArrowDown'), null],
  ])('%s', (_name, key, expected) => {
    expect(actionForKey(key)).toBe(expected);
  });

  it('leaves only copy and cut to the browser', () => {
    const native = (Object.keys(GRID_ACTIONS) as GridAction[]).filter(
      (action) => GRID_ACTIONS[action].native,
    );
    expect(native.sort()).toEqual(['copy', 'cut']);
  });
});

const context = (change: Partial<ActionContext> = {}): ActionContext => ({
  ranges: 1,
  hasRowSpan: true,
  columnsSelected: false,
  anySelected: true,
  rows: 3,
  canUndo: false,
  canRedo: false,
  ...change,
});

describe('grid action enable rules', () => {
  it.each<[string, Partial<ActionContext>, Partial<Record<GridAction, boolean>>]>([
    [
      'one cell on a page of rows',
      {},
      { cut: true, copy: true, paste: true, clear: true, insertAbove: true, deleteRows: true },
    ],
    ['several ranges: no cut or copy', { ranges: 2 }, { cut: false, copy: false, clear: true }],
    [
      'nothing selected',
      { ranges: 0, hasRowSpan: false, anySelected: false },
      { clear: false, insertAbove: false, insertBelow: false, deleteRows: false, paste: true },
    ],
    ['a whole column selected: no row deletion', { columnsSelected: true }, { deleteRows: false }],
    ['an empty page: no row deletion', { rows: 0 }, { deleteRows: false, insertBelow: true }],
    ['history both ways', { canUndo: true, canRedo: true }, { undo: true, redo: true }],
    ['no history', {}, { undo: false, redo: false }],
  ])('%s', (_name, change, expected) => {
    expect(enabledActions(context(change))).toMatchObject(expected);
  });
});
