import { CompletionContext, type CompletionResult } from '@codemirror/autocomplete';
import { schemaCompletionSource, sql, SQLite } from '@codemirror/lang-sql';
import { EditorState } from '@codemirror/state';
import { describe, expect, it } from 'vitest';
import type { SharedSheet } from '../src/bridge/commands';
import { buildColumnList, type ColumnEntry } from '../src/lib/column-list';
import {
  completionSchema,
  fileParts,
  sharedColumns,
  sharedSheets,
} from '../src/lib/console-sheets';
import type { SheetEntry } from '../src/lib/sheet-list';

function named(list: ColumnEntry[], names: Record<string, string>): ColumnEntry[] {
  return list.map((entry) => ({ ...entry, name: names[entry.origin] ?? entry.name }));
}

describe('sharedColumns', () => {
  it.each([
    [
      'letters only: no names',
      buildColumnList([], ['id', 'col_1', 'col_2']),
      {},
      [
        ['col_1', null],
        ['col_2', null],
      ],
    ],
    [
      'names the user gave, a letter of another place included',
      buildColumnList([], ['id', 'ordinal', 'deleted_at', 'col_1', 'col_2', 'col_3']),
      { col_1: '価格', col_3: 'B' },
      [
        ['col_1', '価格'],
        ['col_2', null],
        ['col_3', 'B'],
      ],
    ],
    // A column the console added has no letter of its own: whatever it shows is its name.
    [
      'a column of another name',
      buildColumnList([], ['col_1', 'extra']),
      {},
      [
        ['col_1', null],
        ['extra', 'B'],
      ],
    ],
  ])('%s', (_case, list, names, expected) => {
    expect(sharedColumns(named(list, names)).map(({ column, name }) => [column, name])).toEqual(
      expected,
    );
  });

  it('keeps hidden and moved columns, in the list order', () => {
    const list = buildColumnList([], ['col_1', 'col_2']).reverse();
    list[0] = { ...list[0], enable: false };
    expect(sharedColumns(list)).toEqual([
      { column: 'col_2', name: null },
      { column: 'col_1', name: null },
    ]);
  });
});

describe('sharedSheets', () => {
  const sheet = (table: string, name: string, path: string): SheetEntry => ({
    table,
    name,
    path,
    status: 'loaded',
  });

  it('lists every sheet in tab order with its label, file and known columns', () => {
    const columns: Record<string, ColumnEntry[]> = {
      T1: named(buildColumnList([], ['col_1', 'col_2']), { col_2: '数量' }),
    };
    expect(
      sharedSheets(
        [sheet('T1', 'sales.csv', '/data/sales.csv'), sheet('T2', '新規シート1', '')],
        (table) => columns[table] ?? [],
      ),
    ).toEqual([
      {
        table: 'T1',
        label: 'sales.csv',
        file: '/data/sales.csv',
        columns: [
          { column: 'col_1', name: null },
          { column: 'col_2', name: '数量' },
        ],
      },
      { table: 'T2', label: '新規シート1', file: '', columns: [] },
    ]);
  });
});

describe('fileParts', () => {
  it.each([
    ['/home/u/data/sales.csv', 'sales.csv', '/home/u/data'],
    ['/sales.csv', 'sales.csv', '/'],
    ['C:\\data\\売上.csv', '売上.csv', 'C:\\data'],
    ['', '', ''],
  ])('%s', (path, name, folder) => {
    expect(fileParts(path)).toEqual({ name, folder });
  });
});

describe('completionSchema', () => {
  const sheets: SharedSheet[] = [
    {
      table: 'T6ahfXUtz',
      label: 'sales.csv',
      file: '/d/sales.csv',
      columns: [
        { column: 'col_1', name: '価格' },
        { column: 'order', name: null },
      ],
    },
    { table: 'my.table "x"', label: 'b.csv', file: '', columns: [] },
  ];

  it('offers each table, written as typed SQL needs it, with its columns', () => {
    const schema = completionSchema(sheets);
    expect(Object.keys(schema)).toEqual(['T6ahfXUtz', 'my\\.table "x"']);
    expect(schema['T6ahfXUtz'].self).toEqual({
      label: 'T6ahfXUtz',
      type: 'type',
      apply: 'T6ahfXUtz',
      detail: 'sales.csv',
    });
    expect(schema['T6ahfXUtz'].children).toEqual([
      { label: 'col_1', type: 'property', apply: 'col_1', detail: '価格' },
      { label: 'order', type: 'property', apply: '"order"' },
    ]);
    expect(schema['my\\.table "x"'].self.apply).toBe('"my.table ""x"""');
  });
});

describe('the editor completes from the schema', () => {
  const sheets: SharedSheet[] = [
    {
      table: 'T6ahfXUtz',
      label: 'a.csv',
      file: '',
      columns: [
        { column: 'col_1', name: '価格' },
        { column: 'col_2', name: null },
      ],
    },
    { table: 'Select', label: 'b.csv', file: '', columns: [] },
  ];

  // The completions CodeMirror's SQL source offers at the end of `doc`, and the text each writes.
  function complete(doc: string): [string, string][] {
    const state = EditorState.create({ doc, extensions: [sql({ dialect: SQLite })] });
    const source = schemaCompletionSource({ dialect: SQLite, schema: completionSchema(sheets) });
    const result = source(new CompletionContext(state, doc.length, true)) as CompletionResult;
    return result.options.map((option) => [option.label, String(option.apply ?? option.label)]);
  }

  it('offers the tables, a generated name as it stands and a keyword quoted', () => {
    expect(complete('SELECT * FROM T6')).toEqual([
      ['T6ahfXUtz', 'T6ahfXUtz'],
      ['Select', '"Select"'],
    ]);
  });

  it("offers a table's columns after its name and a dot", () => {
    expect(complete('SELECT T6ahfXUtz.')).toEqual([
      ['col_1', 'col_1'],
      ['col_2', 'col_2'],
    ]);
  });
});
