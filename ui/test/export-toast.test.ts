import { describe, expect, it } from 'vitest';
import {
  exportToastReducer,
  hiddenExportToast,
  type ExportToastAction,
  type ExportToastState,
} from '../src/lib/export-toast';

const run = (actions: ExportToastAction[]) =>
  actions.reduce<ExportToastState>(exportToastReducer, hiddenExportToast);

describe('export toast', () => {
  it.each<[string, ExportToastAction[], ExportToastState]>([
    ['runs once started', [{ type: 'started' }], { phase: 'running' }],
    [
      'goes away when the export is written',
      [{ type: 'started' }, { type: 'finished' }],
      hiddenExportToast,
    ],
    [
      'turns into an error on failure',
      [{ type: 'started' }, { type: 'failed', message: 'disk full' }],
      { phase: 'failed', message: 'disk full' },
    ],
    [
      'keeps the error when a finish follows',
      [{ type: 'started' }, { type: 'failed', message: 'disk full' }, { type: 'finished' }],
      { phase: 'failed', message: 'disk full' },
    ],
    [
      'ignores a failure with no toast running (quick save)',
      [{ type: 'failed', message: 'x' }],
      hiddenExportToast,
    ],
    [
      'stays closed after the user closed it',
      [{ type: 'started' }, { type: 'closed' }, { type: 'failed', message: 'x' }],
      hiddenExportToast,
    ],
  ])('%s', (_, actions, expected) => {
    expect(run(actions)).toEqual(expected);
  });
});
