/** What the user can do to the grid's cells and rows, from the context menu or the keyboard. */
export type GridAction =
  | 'cut'
  | 'copy'
  | 'paste'
  | 'clear'
  | 'insertAbove'
  | 'insertBelow'
  | 'deleteRows'
  | 'undo'
  | 'redo';

/** A key with the modifiers it needs; modifiers not named must be up. */
export interface KeyChord {
  key: string;
  ctrl?: boolean;
  shift?: boolean;
}

/** What the enable rules look at. */
export interface ActionContext {
  /** Rectangles selected, whole rows and columns not counted. */
  ranges: number;
  /** Rows of the first selected range, if anything is selected. */
  hasRowSpan: boolean;
  /** Whole columns are selected (by their header or the corner cell). */
  columnsSelected: boolean;
  /** Anything at all is selected: a cell, a rectangle, rows or columns. */
  anySelected: boolean;
  /** Rows the page holds. */
  rows: number;
  canUndo: boolean;
  canRedo: boolean;
}

export interface ActionRule {
  keys: readonly KeyChord[];
  /**
   * The browser runs the key itself: copy and cut must go through its clipboard events, which
   * the grid fills from the selected cells.
   */
  native?: boolean;
  enabled: (context: ActionContext) => boolean;
}

const single = (context: ActionContext) => context.ranges <= 1;

/** Every grid action with its keys and when it is offered; the menu and the keys both use it. */
export const GRID_ACTIONS: Readonly<Record<GridAction, ActionRule>> = {
  cut: { keys: [{ key: 'x', ctrl: true }], native: true, enabled: single },
  copy: { keys: [{ key: 'c', ctrl: true }], native: true, enabled: single },
  paste: { keys: [{ key: 'v', ctrl: true }], enabled: () => true },
  clear: {
    keys: [{ key: 'delete' }, { key: 'backspace' }],
    enabled: (context) => context.anySelected,
  },
  insertAbove: { keys: [], enabled: (context) => context.hasRowSpan },
  insertBelow: { keys: [], enabled: (context) => context.hasRowSpan },
  deleteRows: {
    keys: [],
    enabled: (context) => context.hasRowSpan && !context.columnsSelected && context.rows > 0,
  },
  undo: { keys: [{ key: 'z', ctrl: true }], enabled: (context) => context.canUndo },
  redo: {
    keys: [
      { key: 'y', ctrl: true },
      { key: 'z', ctrl: true, shift: true },
    ],
    enabled: (context) => context.canRedo,
  },
};

export interface KeyPress {
  key: string;
  ctrlKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
  metaKey: boolean;
}

function matches(chord: KeyChord, press: KeyPress): boolean {
  return (
    press.key.toLowerCase() === chord.key &&
    press.ctrlKey === (chord.ctrl ?? false) &&
    press.shiftKey === (chord.shift ?? false) &&
    !press.altKey &&
    !press.metaKey
  );
}

/** The action a key press asks for, if any. */
export function actionForKey(press: KeyPress): GridAction | null {
  for (const [action, rule] of Object.entries(GRID_ACTIONS) as [GridAction, ActionRule][]) {
    if (rule.keys.some((chord) => matches(chord, press))) return action;
  }
  return null;
}

/** Which actions are offered right now. */
export function enabledActions(context: ActionContext): Record<GridAction, boolean> {
  const result = {} as Record<GridAction, boolean>;
  for (const [action, rule] of Object.entries(GRID_ACTIONS) as [GridAction, ActionRule][]) {
    result[action] = rule.enabled(context);
  }
  return result;
}
