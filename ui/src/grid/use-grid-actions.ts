import { useCallback, useRef } from 'react';
import {
  GRID_ACTIONS,
  actionForKey,
  enabledActions,
  type GridAction,
  type KeyPress,
} from '../lib/grid-actions';
import { selectionFacts, type Selection } from '../lib/grid-selection';

/** How each action is carried out; the grid view knows the page, the clipboard and the input. */
export type ActionRunners = Record<GridAction, () => void | Promise<void>>;

export interface GridActions {
  /** Which actions are offered now, for the context menu. */
  enabled: () => Record<GridAction, boolean>;
  run: (action: GridAction) => Promise<void>;
  /**
   * Handles a key that asks for an action: true when it was one. `preventDefault` is called unless
   * the browser itself must carry the key out (copy and cut).
   */
  onKey: (press: KeyPress, preventDefault: () => void) => boolean;
}

export interface GridActionsOptions {
  selection: () => Selection;
  rows: () => number;
  canUndo: () => boolean;
  canRedo: () => boolean;
  runners: ActionRunners;
}

/**
 * The grid's actions behind one table: the context menu and the keyboard ask the same rules
 * whether an action is offered and run it the same way.
 */
export function useGridActions(options: GridActionsOptions): GridActions {
  const latest = useRef(options);
  latest.current = options;

  const enabled = useCallback(() => {
    const { selection, rows, canUndo, canRedo } = latest.current;
    return enabledActions({
      ...selectionFacts(selection()),
      rows: rows(),
      canUndo: canUndo(),
      canRedo: canRedo(),
    });
  }, []);

  const run = useCallback(
    async (action: GridAction) => {
      if (enabled()[action]) await latest.current.runners[action]();
    },
    [enabled],
  );

  const onKey = useCallback(
    (press: KeyPress, preventDefault: () => void) => {
      const action = actionForKey(press);
      if (action === null) return false;
      const offered = enabled()[action];
      if (GRID_ACTIONS[action].native && offered) return true;
      preventDefault();
      if (offered) void latest.current.runners[action]();
      return true;
    },
    [enabled],
  );

  return { enabled, run, onKey };
}
