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

  const started: ExportToastAction = { type: 'started', file: '/d/a.csv', encoding: 'Shift-JIS' };
  const report = (file: string, unmappable: number, samples: string[]): ExportToastAction => ({
    type: 'reported',
    report: { file, table: 't', unmappable, samples },
  });

  it('tells after the finish of characters the encoding could not hold', () => {
    const state = run([started, report('/d/a.csv', 2, ['〜', 'ʤ']), { type: 'finished' }]);
    expect(state.phase).toBe('warned');
    expect(state.phase === 'warned' && state.message).toMatch(
      /^2 文字は Shift_JIS で表せないため.*「〜」「ʤ」.*UTF-8/,
    );
  });

  it.each<[string, number, number, string]>([
    ['blank rows alone', 0, 1234, '空の行 1,234 行は出力されませんでした。'],
    [
      'blank rows after characters',
      1,
      3,
      '1 文字は Shift_JIS で表せないため、「&#番号;」の形で書き出しました（「〜」）。' +
        'そのまま保存するには UTF-8 で書き出してください。\n空の行 3 行は出力されませんでした。',
    ],
  ])('tells of %s left out', (_, unmappable, blankRows, message) => {
    const reported: ExportToastAction = {
      type: 'reported',
      report: { file: '/d/a.csv', table: 't', unmappable, samples: ['〜'], blankRows },
    };
    expect(run([started, reported, { type: 'finished' }])).toEqual({ phase: 'warned', message });
  });

  it.each<[string, ExportToastAction[]]>([
    ['nothing was lost', [started, report('/d/a.csv', 0, []), { type: 'finished' }]],
    [
      'the report is of another export',
      [started, report('/d/other.csv', 3, ['〜']), { type: 'finished' }],
    ],
  ])('goes away when %s', (_, actions) => {
    expect(run(actions)).toEqual(hiddenExportToast);
  });

  describe('of a save over the original file', () => {
    const saving: ExportToastAction = {
      type: 'started',
      file: '/d/a.csv',
      encoding: 'Shift_JIS',
      done: '元のファイルに上書き保存しました: /d/a.csv',
    };

    it.each<[string, ExportToastAction[], ExportToastState]>([
      [
        'ends naming the file written',
        [saving, report('/d/a.csv', 0, []), { type: 'finished' }],
        { phase: 'done', message: '元のファイルに上書き保存しました: /d/a.csv' },
      ],
      [
        'keeps what the report told beside it',
        [
          saving,
          {
            type: 'reported',
            report: { file: '/d/a.csv', table: 't', unmappable: 0, samples: [], blankRows: 2 },
          },
          { type: 'finished' },
        ],
        {
          phase: 'done',
          message: '元のファイルに上書き保存しました: /d/a.csv',
          warning: '空の行 2 行は出力されませんでした。',
        },
      ],
      [
        'takes no other export’s finish for its own',
        [saving, report('/d/other.csv', 0, []), { type: 'finished' }],
        {
          phase: 'running',
          file: '/d/a.csv',
          encoding: 'Shift_JIS',
          done: '元のファイルに上書き保存しました: /d/a.csv',
        },
      ],
      [
        'fails as a save',
        [saving, { type: 'failed', message: '書き込めません', detail: 'EACCES' }],
        { phase: 'failed', message: '書き込めません', detail: 'EACCES', saveBack: true },
      ],
      [
        'tells of a refused request whatever is shown',
        [{ type: 'refused', message: '読み取れません', detail: 'x', saveBack: true }],
        { phase: 'failed', message: '読み取れません', detail: 'x', saveBack: true },
      ],
    ])('%s', (_, actions, expected) => {
      expect(run(actions)).toEqual(expected);
    });
  });
});
