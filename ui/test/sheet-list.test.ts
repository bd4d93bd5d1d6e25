import { describe, expect, it } from 'vitest';
import {
  activeSheet,
  canReopen,
  canSaveBack,
  displayStatus,
  initialSheetList,
  isFilling,
  loadingToastSheets,
  progressPercent,
  sheetListReducer,
  type SheetListAction,
  type SheetListState,
} from '../src/lib/sheet-list';

const run = (actions: SheetListAction[], from: SheetListState = initialSheetList) =>
  actions.reduce(sheetListReducer, from);

const open = (table: string, path = `/data/${table}.csv`): SheetListAction => ({
  type: 'opened',
  table,
  path,
});
const finish = (table: string): SheetListAction => ({ type: 'finished', table });
const activate = (table: string): SheetListAction => ({ type: 'activated', table });
const remove = (table: string): SheetListAction => ({ type: 'removed', table });
const fail = (table: string, message = 'broken'): SheetListAction => ({
  type: 'failed',
  table,
  kind: 'import',
  message,
});

const tables = (state: SheetListState) => state.sheets.map((sheet) => sheet.table);
const statuses = (state: SheetListState) => state.sheets.map(displayStatus);

describe('listing sheets', () => {
  it('lists an opened file by its base name, loading, and a blank sheet as loaded', () => {
    const state = run([
      open('t1', 'C:\\data\\売上.csv'),
      { type: 'created', table: 't2', columns: 5, records: 100 },
    ]);
    expect(state.sheets).toEqual([
      { table: 't1', name: '売上.csv', path: 'C:\\data\\売上.csv', status: 'loading' },
      {
        table: 't2',
        name: '新しいシート (5列×100行)',
        path: '',
        status: 'loaded',
        creating: true,
      },
    ]);
  });

  it.each<[string, SheetListAction[], boolean]>([
    ['a file loading', [open('t1')], true],
    ['a file loaded', [open('t1'), finish('t1')], false],
    ['a file that failed', [open('t1'), fail('t1')], false],
    [
      'a blank sheet being created',
      [{ type: 'created', table: 't1', columns: 1, records: 1 }],
      true,
    ],
    [
      'a blank sheet created',
      [{ type: 'created', table: 't1', columns: 1, records: 1 }, finish('t1')],
      false,
    ],
    [
      'a blank sheet finished early',
      [finish('t1'), { type: 'created', table: 't1', columns: 1, records: 1 }],
      false,
    ],
  ])('%s is still being filled: %s', (_, actions, filling) => {
    expect(isFilling(run(actions).sheets[0])).toBe(filling);
  });

  it('drops every late event of a sheet closed while it loaded, and its toast with it', () => {
    const late: SheetListAction[] = [
      { type: 'progressed', table: 't1', bytesRead: 5, bytesTotal: 9, rows: 1 },
      { type: 'reported', table: 't1', encoding: 'UTF-8', warning: ['lost'] },
      fail('t1'),
      finish('t1'),
    ];
    const state = run([open('t1'), open('t2'), remove('t1'), ...late]);
    expect(tables(state)).toEqual(['t2']);
    expect(loadingToastSheets(state).map((sheet) => sheet.table)).toEqual(['t2']);
    expect(state.finishedEarly).toEqual([]);
    expect(state.failedEarly).toEqual([]);
    expect(state.reportedEarly).toEqual([]);
    expect(state.notices).toEqual([]);
  });

  it.each<[string, SheetListAction[], string[]]>([
    ['finish after the reply', [open('t1'), finish('t1')], ['loaded']],
    ['finish before the reply', [finish('t1'), open('t1')], ['loaded']],
    ['no finish yet', [open('t1')], ['loading']],
    ['failure after the reply', [open('t1'), fail('t1')], ['failed']],
    ['failure before the reply', [fail('t1'), open('t1')], ['failed']],
    [
      'finish of a blank sheet already listed',
      [{ type: 'created', table: 't1', columns: 1, records: 1 }, finish('t1')],
      ['loaded'],
    ],
  ])('%s', (_, actions, expected) => {
    const state = run(actions);
    expect(statuses(state)).toEqual(expected);
    expect(state.finishedEarly).toEqual([]);
    expect(state.failedEarly).toEqual([]);
  });

  it('ignores a finish for a table that is never listed', () => {
    const state = run([finish('ghost'), open('t1'), finish('ghost')]);
    expect(tables(state)).toEqual(['t1']);
    expect(statuses(state)).toEqual(['loading']);
  });

  it('keeps a failure with the sheet and raises one notice for it', () => {
    const state = run([open('t1', '/x/a.csv'), fail('t1', 'bad bytes'), finish('t1')]);
    expect(state.sheets[0].failed).toEqual({ message: 'bad bytes' });
    expect(displayStatus(state.sheets[0])).toBe('failed');
    expect(state.notices).toEqual([
      { id: 1, table: 't1', name: 'a.csv', kind: 'import', message: 'bad bytes' },
    ]);
    const closed = run([{ type: 'noticeClosed', id: 1 }], state);
    expect(closed.notices).toEqual([]);
    expect(closed.sheets[0].failed).toEqual({ message: 'bad bytes' });
  });

  it('keeps the detail of a failure that raced ahead of its sheet', () => {
    const early: SheetListAction = {
      type: 'failed',
      table: 't1',
      kind: 'import',
      message: '列が多すぎます。',
      detail: 'too many columns',
    };
    const state = run([early, open('t1', '/x/a.csv')]);
    expect(state.notices).toEqual([
      {
        id: 1,
        table: 't1',
        name: 'a.csv',
        kind: 'import',
        message: '列が多すぎます。',
        detail: 'too many columns',
      },
    ]);
  });

  it('tells of a failed apply without marking the sheet failed', () => {
    const state = run([
      open('t1', '/x/a.csv'),
      finish('t1'),
      {
        type: 'gridFailed',
        kind: 'apply',
        table: 't1',
        message: '反映できませんでした。',
        detail: 'locked',
      },
      { type: 'gridFailed', kind: 'apply', table: 'gone', message: '反映できませんでした。' },
    ]);
    expect(statuses(state)).toEqual(['loaded']);
    expect(state.notices).toEqual([
      {
        id: 1,
        table: 't1',
        name: 'a.csv',
        kind: 'apply',
        message: '反映できませんでした。',
        detail: 'locked',
      },
    ]);
  });
});

describe('import reports', () => {
  const reported = (table: string, warning: string[] | null = null): SheetListAction => ({
    type: 'reported',
    table,
    encoding: 'Shift_JIS',
    warning,
  });
  const lost = ['3 行を読み込めませんでした（引用符が閉じていません: 17, 204, 999 行目）'];

  it.each<[string, SheetListAction[]]>([
    ['after the reply', [open('t1', '/x/a.csv'), reported('t1', lost), finish('t1')]],
    ['before the reply', [reported('t1', lost), finish('t1'), open('t1', '/x/a.csv')]],
  ])('keeps the encoding with the sheet and warns once of lost text, %s', (_, actions) => {
    const state = run(actions);
    expect(state.sheets[0]).toMatchObject({ encoding: 'Shift_JIS', status: 'loaded' });
    expect(state.notices).toEqual([
      { id: 1, table: 't1', name: 'a.csv', kind: 'importWarning', message: lost[0] },
    ]);
    expect(state.reportedEarly).toEqual([]);
  });

  it('puts each sentence of a warning on its own line', () => {
    const state = run([open('t1'), reported('t1', ['one', 'two'])]);
    expect(state.notices.map((notice) => notice.message)).toEqual(['one\ntwo']);
  });

  it('raises no notice for an import that lost nothing', () => {
    const state = run([open('t1'), reported('t1'), finish('t1')]);
    expect(state.sheets[0].encoding).toBe('Shift_JIS');
    expect(state.notices).toEqual([]);
  });

  it('drops the warning with its sheet', () => {
    const state = run([open('t1'), reported('t1', lost), remove('t1')]);
    expect(state.notices).toEqual([]);
  });
});

describe('active sheet', () => {
  it.each<[string, SheetListAction[], string | null]>([
    ['nothing listed', [], null],
    ['the first opened becomes active', [open('t1')], 't1'],
    ['a later one does not take over', [open('t1'), open('t2')], 't1'],
    [
      'a created one does not take over',
      [open('t1'), { type: 'created', table: 't2', columns: 5, records: 100 }],
      't1',
    ],
    ['a tab click activates', [open('t1'), open('t2'), activate('t2')], 't2'],
    ['an unknown table is not activated', [open('t1'), activate('zz')], 't1'],
    [
      'closing the active one moves to the first',
      [open('t1'), open('t2'), open('t3'), activate('t3'), remove('t3')],
      't1',
    ],
    [
      'closing the first while active moves to the new first',
      [open('t1'), open('t2'), remove('t1')],
      't2',
    ],
    [
      'closing another keeps the active one',
      [open('t1'), open('t2'), open('t3'), activate('t3'), remove('t1')],
      't3',
    ],
    ['closing the last leaves none', [open('t1'), remove('t1')], null],
    [
      'reopening after the last is closed activates again',
      [open('t1'), remove('t1'), open('t2')],
      't2',
    ],
  ])('%s', (_, actions, expected) => {
    const state = run(actions);
    expect(state.active).toBe(expected);
    expect(activeSheet(state)?.table ?? null).toBe(expected);
  });

  it('keeps list order on removal', () => {
    expect(tables(run([open('a'), open('b'), open('c'), remove('b')]))).toEqual(['a', 'c']);
  });

  it('drops notices of a closed sheet', () => {
    const state = run([open('t1'), open('t2'), fail('t1'), fail('t2'), remove('t1')]);
    expect(state.notices.map((notice) => notice.table)).toEqual(['t2']);
  });
});

describe('renaming a table', () => {
  it('keeps the sheet in its place and active under the new name, with its notices', () => {
    const state = run([
      open('t1', '/x/a.csv'),
      open('t2', '/x/b.csv'),
      finish('t1'),
      finish('t2'),
      activate('t2'),
      { type: 'gridFailed', kind: 'load', table: 't2', message: '読めません。' },
      { type: 'renamed', table: 't2', to: 'sales' },
    ]);
    expect(tables(state)).toEqual(['t1', 'sales']);
    expect(activeSheet(state)?.name).toBe('b.csv');
    expect(state.active).toBe('sales');
    expect(state.notices.map((notice) => [notice.table, notice.kind])).toEqual([['sales', 'load']]);
  });

  it.each([
    ['an unknown table', 'gone', 'new'],
    ['a name another sheet has', 't1', 't2'],
  ])('changes nothing for %s', (_case, table, to) => {
    const before = run([open('t1'), open('t2')]);
    expect(run([{ type: 'renamed', table, to }], before)).toBe(before);
  });
});

describe('loading toasts', () => {
  it('shows loading sheets until loaded, failed or dismissed, and never brings one back', () => {
    const toasts = (state: SheetListState) => loadingToastSheets(state).map((s) => s.table);
    let state = run([open('a'), open('b'), open('c'), open('d')]);
    expect(toasts(state)).toEqual(['a', 'b', 'c', 'd']);
    state = run([finish('a'), fail('b'), { type: 'loadingToastClosed', table: 'c' }], state);
    expect(toasts(state)).toEqual(['d']);
    state = run([{ type: 'loadingToastClosed', table: 'c' }, finish('d')], state);
    expect(toasts(state)).toEqual([]);
    expect(state.dismissedLoading).toEqual(['c']);
  });
});

it('marks unsaved changes on the named sheet only', () => {
  const state = run([
    open('a'),
    open('b'),
    { type: 'unsavedChangesSet', table: 'b', hasUnsavedChanges: true },
  ]);
  expect(state.sheets.map((sheet) => !!sheet.hasUnsavedChanges)).toEqual([false, true]);
});

describe('import progress', () => {
  const progressed = (table: string, bytesRead: number, bytesTotal: number, rows: number) =>
    ({ type: 'progressed', table, bytesRead, bytesTotal, rows }) as const;

  it('follows a loading sheet and ignores sheets not listed or already loaded', () => {
    const state = run([
      open('t1'),
      open('t2'),
      finish('t2'),
      progressed('t1', 50, 200, 10),
      progressed('t2', 1, 2, 3),
      progressed('gone', 1, 2, 3),
    ]);
    expect(state.sheets.map((sheet) => sheet.progress)).toEqual([
      { bytesRead: 50, bytesTotal: 200, rows: 10 },
      undefined,
    ]);
  });

  it.each([
    [0, 200, 0],
    [50, 200, 25],
    [199, 200, 99],
    [200, 200, 100],
    [0, 0, 100],
    [300, 200, 100],
  ])('%i of %i bytes is %i%%', (bytesRead, bytesTotal, percent) => {
    expect(progressPercent({ bytesRead, bytesTotal, rows: 0 })).toBe(percent);
  });
});

describe('reopening a sheet', () => {
  const reopen = (table: string, to: string): SheetListAction => ({
    type: 'reopened',
    table,
    to,
  });
  const loaded = [open('t1', '/x/a.csv'), open('t2', '/x/b.csv'), finish('t1'), finish('t2')];
  const reported = (table: string, delimiter?: string): SheetListAction => ({
    type: 'reported',
    table,
    encoding: 'Shift_JIS',
    ...(delimiter !== undefined && { delimiter }),
    warning: ['lost'],
  });

  it('keeps the tab in its place under its name, loading the new table, still active', () => {
    const state = run([
      ...loaded,
      activate('t2'),
      reported('t2', '\t'),
      { type: 'unsavedChangesSet', table: 't2', hasUnsavedChanges: true },
      { type: 'applied', table: 't2' },
      reopen('t2', 't3'),
    ]);
    expect(state.sheets).toEqual([
      { table: 't1', name: 'a.csv', path: '/x/a.csv', status: 'loaded' },
      // What was known of the old table's import and edits is gone with it.
      { table: 't3', name: 'b.csv', path: '/x/b.csv', status: 'loading' },
    ]);
    expect(state.active).toBe('t3');
    expect(state.notices).toEqual([]);
  });

  it('leaves another sheet active', () => {
    expect(run([...loaded, reopen('t2', 't3')]).active).toBe('t1');
  });

  it.each<[string, SheetListAction[]]>([
    ['after the reply', [...loaded, reopen('t2', 't3'), reported('t3', ';'), finish('t3')]],
    ['before the reply', [...loaded, reported('t3', ';'), finish('t3'), reopen('t2', 't3')]],
  ])('takes the new import’s report and finish, %s', (_, actions) => {
    const state = run(actions);
    expect(state.sheets[1]).toMatchObject({
      table: 't3',
      status: 'loaded',
      encoding: 'Shift_JIS',
      delimiter: ';',
    });
    expect(state.notices.map((notice) => [notice.table, notice.name])).toEqual([['t3', 'b.csv']]);
    expect(state.finishedEarly).toEqual([]);
    expect(state.reportedEarly).toEqual([]);
  });

  it('ignores a sheet closed meanwhile', () => {
    const before = run([...loaded, remove('t2')]);
    expect(run([reopen('t2', 't3')], before)).toBe(before);
  });

  it('tells of a refused reopen on the sheet', () => {
    const state = run([
      ...loaded,
      { type: 'reopenFailed', table: 't1', message: '開き直せません', detail: 'bad' },
    ]);
    expect(state.notices).toEqual([
      {
        id: 1,
        table: 't1',
        name: 'a.csv',
        kind: 'reopen',
        message: '開き直せません',
        detail: 'bad',
      },
    ]);
    expect(tables(state)).toEqual(['t1', 't2']);
  });

  it.each<[string, SheetListAction[], boolean, boolean]>([
    ['a loaded file', [open('t1'), finish('t1')], true, true],
    ['a file still loading', [open('t1')], false, false],
    ['a file whose import failed', [open('t1'), fail('t1')], true, false],
    [
      'a blank sheet',
      [{ type: 'created', table: 't1', columns: 1, records: 1 }, finish('t1')],
      false,
      false,
    ],
  ])('%s: reopen %s, save back %s', (_, actions, reopenable, savable) => {
    const [sheet] = run(actions).sheets;
    expect(canReopen(sheet)).toBe(reopenable);
    expect(canSaveBack(sheet)).toBe(savable);
  });
});
