import { afterAll, afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  initialSheetList,
  sheetListReducer,
  type SheetListAction,
  type SheetListState,
} from '../src/lib/sheet-list';
import {
  chooseAndOpenFiles,
  closeFillingSheet,
  closeSheet,
  createBlankSheet,
  openPaths,
} from '../src/main/sheet-operations';
import { installFakeHost, removeFakeHost } from './support/fake-host';
import { loadSheetLayout } from '../src/main/load-sheet-layout';

// Opening and creating sheets start loading the sheet view's code without waiting for it. On a
// cold cache that load outlives the tests, and a module loaded after the test environment is
// gone fails the run: the file waits for it to end.
afterAll(async () => {
  await loadSheetLayout();
});

/** A page's sheet list driven by the real reducer. */
function sheetList(from: SheetListState = initialSheetList) {
  let state = from;
  const dispatch = (action: SheetListAction) => {
    state = sheetListReducer(state, action);
  };
  return { dispatch, get: () => state };
}

let errors: unknown[][];
beforeEach(() => {
  errors = [];
  vi.spyOn(console, 'error').mockImplementation((...args) => void errors.push(args));
});
afterEach(() => {
  vi.restoreAllMocks();
  removeFakeHost();
});

/** Answers invoke_open with a table per file, refusing paths that contain "bad". */
const opener = () => {
  let next = 0;
  return (args: Record<string, unknown>) => {
    if (String(args.file).includes('bad')) throw 'cannot open';
    next += 1;
    return `sheet_${next}`;
  };
};

describe('opening files', () => {
  it('lists files in the order given and skips the ones the backend refuses', async () => {
    installFakeHost({ 'invoke:invoke_open': opener() });
    const list = sheetList();
    await openPaths(['/d/a.csv', '/d/bad.csv', 'C:\\d\\c.csv'], list.dispatch);
    expect(list.get().sheets.map((s) => [s.table, s.name, s.status])).toEqual([
      ['sheet_1', 'a.csv', 'loading'],
      ['sheet_2', 'c.csv', 'loading'],
    ]);
    expect(list.get().active).toBe('sheet_1');
  });

  it('opens every path chosen in the dialog, with CSV offered first', async () => {
    const host = installFakeHost({
      'shell:open_dialog': () => ['/d/x.csv', '/d/y.csv'],
      'invoke:invoke_open': opener(),
    });
    const list = sheetList();
    await chooseAndOpenFiles(list.dispatch);
    expect(host.calls[0].args).toEqual({
      multiple: true,
      filters: [
        { name: 'CSVファイル', extensions: ['csv'] },
        { name: 'すべてのファイル', extensions: ['*'] },
      ],
    });
    expect(list.get().sheets.map((s) => s.name)).toEqual(['x.csv', 'y.csv']);
  });

  it.each([
    ['cancelled', () => null, []],
    [
      'failing',
      () => Promise.reject(new Error('no portal')),
      [['ファイル選択エラー:', 'no portal']],
    ],
  ])('does nothing when the dialog is %s', async (_, answer, logged) => {
    const host = installFakeHost({ 'shell:open_dialog': answer, 'invoke:invoke_open': opener() });
    const list = sheetList();
    await chooseAndOpenFiles(list.dispatch);
    expect(host.calls.map((call) => call.name)).toEqual(['shell:open_dialog']);
    expect(list.get().sheets).toEqual([]);
    expect(errors).toEqual(logged);
  });
});

describe('blank sheets', () => {
  it('creates the sheet with the size asked for and lists it loaded', async () => {
    const host = installFakeHost({
      'invoke:invoke_open': opener(),
      'invoke:invoke_create_sheet': () => 'blank_1',
    });
    const list = sheetList();
    await openPaths(['/d/a.csv'], list.dispatch);
    await createBlankSheet(3, 20, list.dispatch);
    expect(host.calls[1]).toEqual({
      name: 'invoke:invoke_create_sheet',
      args: { column: 3, record: 20 },
    });
    expect(list.get().sheets[1]).toEqual({
      table: 'blank_1',
      name: '新しいシート (3列×20行)',
      path: '',
      status: 'loaded',
      creating: true,
    });
    expect(list.get().active).toBe('sheet_1');
  });

  it('lists nothing and logs when the backend refuses', async () => {
    installFakeHost({ 'invoke:invoke_create_sheet': () => Promise.reject('out of memory') });
    const list = sheetList();
    await createBlankSheet(5, 100, list.dispatch);
    expect(list.get().sheets).toEqual([]);
    expect(errors).toEqual([['新しいシート作成エラー:', 'out of memory']]);
  });
});

describe('closing sheets', () => {
  it('removes a loaded tab only once the backend has dropped the table', async () => {
    let refuse = true;
    const host = installFakeHost({
      'invoke:invoke_open': opener(),
      'invoke:invoke_remove': () => {
        if (refuse) throw 'busy';
        return null;
      },
    });
    const list = sheetList();
    await openPaths(['/d/a.csv', '/d/b.csv'], list.dispatch);
    list.dispatch({ type: 'finished', table: 'sheet_1' });
    await closeSheet('sheet_1', list.dispatch);
    expect(list.get().sheets.map((s) => s.table)).toEqual(['sheet_1', 'sheet_2']);
    expect(list.get().notices).toMatchObject([
      {
        table: 'sheet_1',
        kind: 'close',
        message: 'シートを閉じられませんでした。',
        detail: 'busy',
      },
    ]);
    refuse = false;
    await closeSheet('sheet_1', list.dispatch);
    expect(list.get().sheets.map((s) => s.table)).toEqual(['sheet_2']);
    expect(list.get().active).toBe('sheet_2');
    expect(host.calls.filter((c) => c.name === 'invoke:invoke_remove').map((c) => c.args)).toEqual([
      { table: 'sheet_1' },
      { table: 'sheet_1' },
    ]);
  });

  it.each([
    ['stopped by the cancel', true, ['invoke:invoke_cancel_import']],
    ['ended just before: removed', false, ['invoke:invoke_cancel_import', 'invoke:invoke_remove']],
  ])('closes a loading tab at once, its import %s', async (_, running, sent) => {
    let answer: (value: boolean) => void = () => undefined;
    const host = installFakeHost({
      'invoke:invoke_open': opener(),
      'invoke:invoke_cancel_import': () => new Promise<boolean>((resolve) => (answer = resolve)),
      'invoke:invoke_remove': () => null,
    });
    const list = sheetList();
    await openPaths(['/d/a.csv', '/d/b.csv'], list.dispatch);
    const closing = closeFillingSheet('sheet_1', list.dispatch);
    // Gone before the backend has answered.
    expect(list.get().sheets.map((s) => s.table)).toEqual(['sheet_2']);
    await Promise.resolve();
    answer(running);
    await closing;
    const calls = host.calls.filter((c) => c.name !== 'invoke:invoke_open');
    expect(calls.map((c) => c.name)).toEqual(sent);
    expect(calls.every((c) => c.args.table === 'sheet_1')).toBe(true);
    // Its import's last events change nothing.
    list.dispatch({ type: 'finished', table: 'sheet_1' });
    expect(list.get().sheets.map((s) => s.table)).toEqual(['sheet_2']);
    expect(errors).toEqual([]);
  });
});
