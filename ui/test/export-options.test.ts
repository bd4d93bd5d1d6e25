import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ColumnEntry } from '../src/lib/column-list';
import {
  DEFAULT_EXPORT_OPTIONS,
  LINE_ENDING_CHOICES,
  allRowsHint,
  bomOffered,
  exportArgs,
  exportSource,
  handedOverOptions,
  quoteModeHint,
  type ExportOptions,
  type ExportSource,
} from '../src/lib/export-options';
import { exportThroughSaveDialog } from '../src/main/export-sheet';
import { installFakeHost, removeFakeHost } from './support/fake-host';

function entry(origin: string, enable = true): ColumnEntry {
  return { origin, name: origin, index: 0, enable, width: 150, filters: [] };
}

const options = (changes: Partial<ExportOptions> = {}): ExportOptions => ({
  ...DEFAULT_EXPORT_OPTIONS,
  ...changes,
});

describe('export options', () => {
  it('start as UTF-8 with a byte-order mark, CRLF, all quoted, the whole sheet', () => {
    expect(DEFAULT_EXPORT_OPTIONS).toEqual({
      encoding: 'UTF-8',
      bom: true,
      lineEnding: '\\r\\n',
      delimiter: ',',
      quoteMode: 'all',
      escapeNewline: false,
      all: true,
    });
  });

  it('offer line endings as escape text, shown with their backslashes', () => {
    expect(LINE_ENDING_CHOICES.map((choice) => [...choice.value])).toEqual([
      ['\\', 'r', '\\', 'n'],
      ['\\', 'n'],
      ['\\', 'r'],
    ]);
    expect(LINE_ENDING_CHOICES.map((choice) => choice.label)).toEqual([
      'CRLF (\\r\\n) - Windows',
      'LF (\\n) - Unix/Linux',
      'CR (\\r) - Mac Classic',
    ]);
  });

  it.each([
    ['UTF-8', true, true, true],
    ['UTF-8', false, true, false],
    ['Shift-JIS', true, false, false],
    ['EUC-JP', true, false, false],
    ['Shift-JIS', false, false, false],
  ] as const)('%s with the switch %s: offered %s, sends bom %s', (encoding, bom, offered, sent) => {
    expect(bomOffered(encoding)).toBe(offered);
    const chosen = options({ encoding, bom });
    expect(handedOverOptions(chosen).bom).toBe(sent);
    // The switch itself is left as the user set it, for when UTF-8 is chosen again.
    expect(chosen.bom).toBe(bom);
  });

  it.each([
    ['all', ',', 'すべての値をダブルクオートで囲みます'],
    ['required', ',', 'カンマ・改行・ダブルクオートを含む値のみ囲みます'],
    ['required', '\t', 'タブ・改行・ダブルクオートを含む値のみ囲みます'],
    ['required', ';', 'セミコロン・改行・ダブルクオートを含む値のみ囲みます'],
    ['non-numeric', '\t', '数値以外の値をダブルクオートで囲みます'],
  ] as const)('quote mode %s with %j is explained as %s', (mode, delimiter, hint) => {
    expect(quoteModeHint(mode, delimiter)).toBe(hint);
  });

  it.each([
    [true, 'すべてのデータを出力'],
    [false, '現在表示中のデータのみ出力'],
  ])('全件出力 %s is explained as %s', (all, hint) => {
    expect(allRowsHint(all)).toBe(hint);
  });
});

describe('exportSource', () => {
  it('takes the visible entries in list order and the page the grid shows', () => {
    const list = [entry('col_3'), entry('col_1', false), entry('col_2'), entry('col_4', false)];
    expect(exportSource('Tabc', list, { pageSize: 1000, offset: 1000 })).toEqual({
      table: 'Tabc',
      columns: ['col_3', 'col_2'],
      pageSize: 1000,
      offset: 1000,
    });
  });

  it('takes the sort, filters and first row of the page the grid loaded', () => {
    const shown = {
      order: { col_2_real: 'desc' },
      filters: [{ column: 'col_1', operator: '=', value: "'a'" }],
      offset: 2000,
    };
    const source = exportSource('Tabc', [entry('col_1')], { pageSize: 500, offset: 0 }, shown);
    expect(source).toEqual({
      table: 'Tabc',
      columns: ['col_1'],
      pageSize: 500,
      offset: 2000,
      order: { col_2_real: 'desc' },
      filters: [{ column: 'col_1', operator: '=', value: "'a'" }],
    });
    // A copy: sorting or filtering the grid later does not change an export already asked for.
    shown.filters.push({ column: 'col_1', operator: '<>', value: "'b'" });
    expect(source.filters).toHaveLength(1);
  });
});

describe('exportArgs', () => {
  const secondPage: ExportSource = {
    table: 'Tabc',
    columns: ['col_2', 'col_1'],
    pageSize: 1000,
    offset: 1000,
  };
  const base = {
    filename: '/home/u/out.csv',
    table: 'Tabc',
    columns: ['col_2', 'col_1'],
    limit: 1000,
    offset: 1000,
    delimiter: ',',
  };

  it.each<[string, Partial<ExportOptions>, Record<string, unknown>]>([
    [
      'defaults',
      {},
      { encoding: 'UTF-8', lineEnding: '\\r\\n', quoteMode: 'all', bom: true, all: true },
    ],
    [
      'page 2 only, LF, required, no mark',
      { all: false, lineEnding: '\\n', quoteMode: 'required', bom: false },
      { encoding: 'UTF-8', lineEnding: '\\n', quoteMode: 'required', bom: false, all: false },
    ],
    [
      'Shift_JIS drops the mark the switch still holds',
      { encoding: 'Shift-JIS', bom: true, lineEnding: '\\n' },
      { encoding: 'Shift-JIS', lineEnding: '\\n', quoteMode: 'all', bom: false, all: true },
    ],
    [
      'EUC-JP, CR, non-numeric',
      { encoding: 'EUC-JP', lineEnding: '\\r', quoteMode: 'non-numeric' },
      { encoding: 'EUC-JP', lineEnding: '\\r', quoteMode: 'non-numeric', bom: false, all: true },
    ],
    [
      'a tab is sent as the character itself',
      { delimiter: '\t', quoteMode: 'required' },
      {
        encoding: 'UTF-8',
        lineEnding: '\\r\\n',
        quoteMode: 'required',
        bom: true,
        all: true,
        delimiter: '\t',
      },
    ],
    [
      'semicolons, Shift_JIS',
      { delimiter: ';', encoding: 'Shift-JIS' },
      {
        encoding: 'Shift-JIS',
        lineEnding: '\\r\\n',
        quoteMode: 'all',
        bom: false,
        all: true,
        delimiter: ';',
      },
    ],
    [
      'escaped line breaks are asked for only when on',
      { escapeNewline: true },
      {
        encoding: 'UTF-8',
        lineEnding: '\\r\\n',
        quoteMode: 'all',
        bom: true,
        all: true,
        escapeNewline: true,
      },
    ],
  ])('%s', (_, changes, sent) => {
    expect(exportArgs('/home/u/out.csv', secondPage, options(changes))).toEqual({
      ...base,
      ...sent,
    });
  });

  it.each<[string, boolean, Record<string, unknown>]>([
    [
      'the shown page takes its sort and filters',
      false,
      { order: { col_1: 'asc' }, filters: [{ column: 'col_2', operator: 'LIKE', value: "'%x%'" }] },
    ],
    ['全件出力 leaves them out', true, {}],
  ])('%s', (_, all, extra) => {
    const sorted: ExportSource = {
      ...secondPage,
      order: { col_1: 'asc' },
      filters: [{ column: 'col_2', operator: 'LIKE', value: "'%x%'" }],
    };
    expect(exportArgs('/home/u/out.csv', sorted, options({ all }))).toEqual({
      ...base,
      encoding: 'UTF-8',
      lineEnding: '\\r\\n',
      quoteMode: 'all',
      bom: true,
      all,
      ...extra,
    });
  });

  it('sends the page size "all" (0) as it is', () => {
    const args = exportArgs('/x.csv', { ...secondPage, pageSize: 0, offset: 0 }, options());
    expect([args.limit, args.offset]).toEqual([0, 0]);
  });

  it('does not share the column list with the grid', () => {
    const args = exportArgs('/x.csv', secondPage, options());
    args.columns.push('col_9');
    expect(secondPage.columns).toEqual(['col_2', 'col_1']);
  });
});

describe('exportThroughSaveDialog', () => {
  const source: ExportSource = { table: 'Tabc', columns: ['col_1'], pageSize: 500, offset: 0 };
  let errors: unknown[][];
  // The toast's steps, in order with the host's calls.
  let steps: string[];
  let host: ReturnType<typeof installFakeHost>;
  const toast = {
    start: () => void steps.push('toast:start'),
    close: () => void steps.push('toast:close'),
  };
  const order = () => [...steps];

  beforeEach(() => {
    errors = [];
    steps = [];
    vi.spyOn(console, 'error').mockImplementation((...args) => void errors.push(args));
  });
  afterEach(() => {
    vi.restoreAllMocks();
    removeFakeHost();
  });

  const step =
    <T>(name: string, answer: () => T) =>
    () => {
      steps.push(name);
      return answer();
    };
  const answers = (saveAs: string | null) => ({
    'shell:documents_dir': step('documents', () => '/home/user/Documents'),
    'shell:save_dialog': step('save dialog', () => saveAs),
    'invoke:invoke_export': step('export', () => null),
  });

  it('opens the save dialog in Documents with the CSV filter, then exports there', async () => {
    host = installFakeHost(answers('/tmp/out.csv'));
    const started = await exportThroughSaveDialog(source, options({ all: false }), toast);
    expect(started).toBe(true);
    // The toast is up before the request leaves: its finish event may overtake the answer.
    expect(order()).toEqual(['documents', 'save dialog', 'toast:start', 'export']);
    expect(host.calls).toEqual([
      { name: 'shell:documents_dir', args: {} },
      {
        name: 'shell:save_dialog',
        args: {
          defaultPath: '/home/user/Documents',
          filters: [{ name: 'CSVファイル', extensions: ['csv'] }],
        },
      },
      {
        name: 'invoke:invoke_export',
        args: {
          filename: '/tmp/out.csv',
          table: 'Tabc',
          columns: ['col_1'],
          limit: 500,
          offset: 0,
          encoding: 'UTF-8',
          lineEnding: '\\r\\n',
          delimiter: ',',
          quoteMode: 'all',
          bom: true,
          all: false,
        },
      },
    ]);
    expect(errors).toEqual([]);
  });

  it('sends nothing when the save dialog is cancelled', async () => {
    host = installFakeHost(answers(null));
    expect(await exportThroughSaveDialog(source, options(), toast)).toBe(false);
    expect(order()).toEqual(['documents', 'save dialog']);
    expect(host.calls.map((call) => call.name)).toEqual([
      'shell:documents_dir',
      'shell:save_dialog',
    ]);
    expect(errors).toEqual([]);
  });

  it.each([
    ['shell:documents_dir', 'ディレクトリ取得エラー:', 1, []],
    ['shell:save_dialog', 'ファイルダイアログエラー:', 2, []],
    ['invoke:invoke_export', 'CSVエクスポートエラー:', 3, ['toast:start', 'toast:close']],
  ])(
    'a failing %s is logged as "%s" and leaves no toast',
    async (failing, text, callsMade, toastSteps) => {
      host = installFakeHost({
        ...answers('/tmp/out.csv'),
        [failing]: () => {
          throw new Error('boom');
        },
      });
      expect(await exportThroughSaveDialog(source, options(), toast)).toBe(false);
      expect(host.calls).toHaveLength(callsMade);
      expect(order().filter((s) => s.startsWith('toast:'))).toEqual(toastSteps);
      expect(errors).toEqual([[text, 'boom']]);
    },
  );
});
