import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { csvFileName, dataColumns } from '../src/lib/quick-save';
import { saveSheetAsCsv } from '../src/main/quick-save';
import { installFakeHost, removeFakeHost } from './support/fake-host';

describe('csvFileName', () => {
  it.each([
    ['sales.csv', 'sales.csv'],
    ['sales', 'sales.csv'],
    ['新しいシート (5列×100行)', '新しいシート (5列×100行).csv'],
    ['report.CSV', 'report.CSV.csv'],
    ['data.txt', 'data.txt.csv'],
  ])('%s → %s', (name, file) => {
    expect(csvFileName(name)).toBe(file);
  });
});

describe('dataColumns', () => {
  it.each([
    [
      ['id', 'ordinal', 'name', 'price', 'deleted_at'],
      ['name', 'price'],
    ],
    [
      ['列1', 'id_number', 'deleted'],
      ['列1', 'id_number', 'deleted'],
    ],
    [['id', 'ordinal', 'deleted_at'], []],
  ])('%j → %j', (columns, kept) => {
    expect(dataColumns(columns)).toEqual(kept);
  });
});

describe('saveSheetAsCsv', () => {
  const sheet = { table: 'sheet_1', name: '新しいシート (5列×100行)' };
  let logs: unknown[][];
  let errors: unknown[][];

  beforeEach(() => {
    logs = [];
    errors = [];
    vi.spyOn(console, 'log').mockImplementation((...args) => void logs.push(args));
    vi.spyOn(console, 'error').mockImplementation((...args) => void errors.push(args));
  });
  afterEach(() => {
    vi.restoreAllMocks();
    removeFakeHost();
  });

  const answers = (saveAs: string | null) => ({
    'invoke:invoke_info': () => ({ total: 2, columns: ['id', 'ordinal', 'a', 'b', 'deleted_at'] }),
    'shell:documents_dir': () => '/home/user/Documents',
    'shell:save_dialog': () => saveAs,
    'invoke:invoke_export': () => null,
  });

  it('asks where, then exports the data columns of the whole sheet', async () => {
    const host = installFakeHost(answers('/tmp/out.csv'));
    await saveSheetAsCsv(sheet);
    expect(host.calls).toEqual([
      { name: 'invoke:invoke_info', args: { table: 'sheet_1' } },
      { name: 'shell:documents_dir', args: {} },
      {
        name: 'shell:save_dialog',
        args: {
          defaultPath: '/home/user/Documents/新しいシート (5列×100行).csv',
          filters: [{ name: 'CSVファイル', extensions: ['csv'] }],
        },
      },
      {
        name: 'invoke:invoke_export',
        args: {
          filename: '/tmp/out.csv',
          table: 'sheet_1',
          columns: ['a', 'b'],
          limit: 1000,
          offset: 0,
          encoding: 'UTF-8',
          lineEnding: '\\r\\n',
          quoteMode: 'all',
          bom: true,
          all: true,
        },
      },
    ]);
    const lineEnding = host.calls[3].args.lineEnding as string;
    expect([...lineEnding]).toEqual(['\\', 'r', '\\', 'n']);
    expect(logs).toEqual([['CSV保存完了:', '/tmp/out.csv']]);
    expect(errors).toEqual([]);
  });

  it('stops quietly when the save dialog is cancelled', async () => {
    const host = installFakeHost(answers(null));
    await saveSheetAsCsv(sheet);
    expect(host.calls.map((call) => call.name)).not.toContain('invoke:invoke_export');
    expect(logs).toEqual([]);
    expect(errors).toEqual([]);
  });

  it.each([
    ['invoke:invoke_info', 'カラム情報取得エラー:', 1],
    ['shell:documents_dir', 'ディレクトリ取得エラー:', 2],
    ['shell:save_dialog', 'ファイルダイアログエラー:', 3],
    ['invoke:invoke_export', 'CSV保存エラー:', 4],
  ])('logs a failing %s as "%s" and stops there', async (failing, text, callsMade) => {
    const host = installFakeHost({
      ...answers('/tmp/out.csv'),
      [failing]: () => {
        throw new Error('boom');
      },
    });
    await saveSheetAsCsv(sheet);
    expect(host.calls).toHaveLength(callsMade);
    expect(errors).toEqual([[text, 'boom']]);
    expect(logs).toEqual([]);
  });
});
