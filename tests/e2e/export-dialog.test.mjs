// The export settings dialog on the real window: its choices go through the real GTK save dialog
// into the file's exact bytes, the page slice, escaped line breaks, the export toast, and the
// dialog in both themes.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import fs from 'node:fs';
import path from 'node:path';
import { Origin } from 'selenium-webdriver';
import { By, launch, tempDir, writeCsv } from './support/app.mjs';
import { acceptSaveDialog, cancelDialog, waitForWindow } from './support/desktop.mjs';
import {
  cellText,
  choosePageSize,
  clickHeaderButton,
  toolbar,
  typeIntoCell,
  waitForDialog,
  waitForDialogsClosed,
  waitForGrid,
} from './support/grid.mjs';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const dir = tempDir();
// A value with a comma, one with quotes, an empty one and a quoted line break.
const small = writeCsv(dir, 'small.csv', [
  '1,山田,"東京,港区"',
  '2.5,佐藤,"say ""hi"""',
  '-3,,x',
  '"a\nb",7,',
]);
const big = writeCsv(
  dir,
  'big.csv',
  Array.from({ length: 250 }, (_, i) => `n${i + 1},${i + 1}`),
);
// The program's home, so that its Documents folder is one the tests own.
const home = tempDir();
const documents = path.join(home, 'Documents');
fs.mkdirSync(documents);

const bytes = (...parts) =>
  Buffer.concat(
    parts.map((part) => (typeof part === 'string' ? Buffer.from(part, 'utf8') : Buffer.from(part))),
  );
const BOM = [0xef, 0xbb, 0xbf];
const SJIS = {
  山田: [0x8e, 0x52, 0x93, 0x63],
  佐藤: [0x8d, 0xb2, 0x93, 0xa1],
  東京: [0x93, 0x8c, 0x8b, 0x9e],
  港区: [0x8d, 0x60, 0x8b, 0xe6],
};
const EUC = {
  山田: [0xbb, 0xb3, 0xc5, 0xc4],
  佐藤: [0xba, 0xb4, 0xc6, 0xa3],
  東京: [0xc5, 0xec, 0xb5, 0xfe],
  港区: [0xb9, 0xc1, 0xb6, 0xe8],
};

// Answers the unapplied-edits question that comes before the export with "このまま続ける".
async function continueDespiteEdits(app) {
  const question = await waitForDialog(app, 'unapplied-edits-dialog');
  const text = await app.driver.executeScript('return arguments[0].textContent', question);
  assert.match(text, /このままエクスポートすると、編集前の内容が出力されます。/);
  await app.driver.findElement(By.css('[data-testid="unapplied-edits-continue"]')).click();
}

// Opens the dialog from the toolbar.
async function openDialog(app, { edits = false } = {}) {
  await toolbar(app, 'export');
  if (edits) await continueDespiteEdits(app);
  return waitForDialog(app, 'export-dialog');
}

// What the dialog shows: the choices, the hints, which switches are there and on.
async function dialogState(app) {
  return app.driver.executeScript(`
    const dialog = document.querySelector('[data-testid="export-dialog"]');
    const q = (id) => dialog.querySelector('[data-testid="' + id + '"]');
    const text = (el) => el ? el.textContent : null;
    return {
      title: text(dialog.querySelector('.modal-title')),
      cards: [...dialog.querySelectorAll('.card-header')].map(text),
      encoding: q("export-encoding").value,
      encodings: [...q("export-encoding").options].map((o) => o.textContent),
      lineEnding: q("export-line-ending").value,
      lineEndings: [...q("export-line-ending").options].map((o) => o.textContent),
      quoteMode: q("export-quote-mode").value,
      quoteModes: [...q("export-quote-mode").options].map((o) => o.textContent),
      quoteHint: text(q("export-quote-hint")),
      bom: q("export-bom") ? q("export-bom").checked : null,
      bomHint: text(q("export-bom-hint")),
      escapeNewline: q("export-escape-newline").checked,
      escapeHint: text(q("export-escape-newline-hint")),
      all: q("export-all").checked,
      allHint: text(q("export-all-hint")),
      allIcon: dialog.querySelector('[data-testid="export-card-output"] .tv-export-switch-label .bi').className,
      buttons: [...dialog.querySelectorAll(".modal-footer button")].map(text),
    };`);
}

// Picks an entry of one of the dialog's drop-down lists, as a user clicking it would.
async function choose(app, testId, value) {
  const select = await app.driver.findElement(By.css(`[data-testid="${testId}"]`));
  await select.findElement(By.css(`option[value="${value.replace(/\\/g, '\\\\')}"]`)).click();
  await app.waitFor(
    () => app.driver.executeScript('return arguments[0].value === arguments[1]', select, value),
    `${testId} set to ${value}`,
    5_000,
  );
}

async function setSwitch(app, testId, on) {
  const input = await app.driver.findElement(By.css(`[data-testid="${testId}"]`));
  if ((await input.isSelected()) !== on) await input.click();
  await app.waitFor(async () => (await input.isSelected()) === on, `${testId} ${on}`, 5_000);
}

async function pressExport(app) {
  await app.driver.findElement(By.css('[data-testid="export-confirm"]')).click();
  await waitForDialogsClosed(app);
}

// Records, in the page, when the export toast comes and goes and when "emit-finish" arrives.
async function recordToast(app) {
  await app.driver.executeScript(`
    window.__toastLog = [];
    const shown = () => !!document.querySelector('[data-testid="export-toast"]');
    let last = shown();
    window.__toastObserver?.disconnect();
    window.__toastObserver = new MutationObserver(() => {
      const now = shown();
      if (now !== last) window.__toastLog.push(now ? "shown" : "hidden");
      last = now;
    });
    window.__toastObserver.observe(document.body, { childList: true, subtree: true });
    window.__stopFinishLog?.();
    window.__stopFinishLog = window.__tabvista.listen("emit-finish", () => window.__toastLog.push("finish"));`);
}

const toastLog = (app) => app.driver.executeScript('return window.__toastLog');

// Runs one export through the dialog's button and the save dialog, where only a name is typed
// (a typed path would race the dialog's completion of folder names); returns the bytes written
// into the Documents folder, where the dialog starts.
async function exportTo(app, name) {
  await recordToast(app);
  await pressExport(app);
  await acceptSaveDialog(name);
  const file = path.join(documents, name);
  try {
    await app.waitFor(
      async () => (await toastLog(app)).includes('hidden'),
      'export toast gone',
      15_000,
    );
  } catch (error) {
    const toast = await app.driver.executeScript(
      `return document.querySelector('[data-testid="export-toast"]')?.textContent ?? null`,
    );
    throw new Error(
      `${error.message}; toast log ${JSON.stringify(await toastLog(app))}, toast ${toast}, ` +
        `Documents ${JSON.stringify(fs.readdirSync(documents))}`,
    );
  }
  assert.deepEqual(await toastLog(app), ['shown', 'finish', 'hidden']);
  return fs.readFileSync(file);
}

describe('export settings dialog', () => {
  let app;
  let tables;
  before(async () => {
    app = await launch([small, big], { HOME: home });
    tables = (
      await app.waitForTabs(
        (t) => t.length === 2 && t.every((tab) => tab.status === 'loaded'),
        'two loaded sheets',
      )
    ).map((tab) => tab.table);
    await waitForGrid(app, (s) => s.rows === 4, "the small sheet's rows");
  });
  after(async () => {
    if (app) await app.shell('test_prefer_dark', { dark: false }).catch(() => {});
    await app?.close();
  });

  it('shows its three cards with the defaults, in light and dark', async () => {
    await openDialog(app);
    const state = await dialogState(app);
    assert.deepEqual(state, {
      title: 'CSVエクスポート設定',
      cards: ['文字エンコーディング', 'フォーマット設定', '出力オプション'],
      encoding: 'UTF-8',
      encodings: ['UTF-8 (推奨)', 'Shift_JIS', 'EUC-JP'],
      lineEnding: '\\r\\n',
      lineEndings: ['CRLF (\\r\\n) - Windows', 'LF (\\n) - Unix/Linux', 'CR (\\r) - Mac Classic'],
      quoteMode: 'all',
      quoteModes: ['すべて囲む', '必要な場合のみ囲む', '数値以外を囲む'],
      quoteHint: 'すべての値をダブルクオートで囲みます',
      bom: true,
      bomHint: 'バイトオーダーマークを付与',
      escapeNewline: false,
      escapeHint: 'セル内改行を\\nでエスケープ',
      all: true,
      allHint: 'すべてのデータを出力',
      allIcon: 'bi bi-toggle-on text-success me-1',
      buttons: ['キャンセル', 'エクスポート'],
    });
    // At the window's default size the whole dialog is on screen, its buttons reachable, and the
    // toolbar button's tooltip does not cover it.
    const fits = await app.driver.executeScript(`
      const box = document.querySelector('[data-testid="export-dialog"] .modal-content').getBoundingClientRect();
      return { top: box.top, bottom: box.bottom, height: window.innerHeight };`);
    assert.ok(
      fits.top >= 0 && fits.bottom <= fits.height,
      `the dialog fits the window: ${JSON.stringify(fits)}`,
    );
    assert.equal(
      await app.driver.executeScript('return document.querySelectorAll(".tooltip").length'),
      0,
    );
    await app.screenshot('export-dialog-light');
    await app.shell('test_prefer_dark', { dark: true });
    await app.waitFor(
      () => app.driver.executeScript("return document.documentElement.dataset.bsTheme === 'dark'"),
      'dark theme',
      5_000,
    );
    await sleep(300);
    await app.screenshot('export-dialog-dark');
    await app.shell('test_prefer_dark', { dark: false });
    await app.waitFor(
      () => app.driver.executeScript("return document.documentElement.dataset.bsTheme === 'light'"),
      'light theme',
      5_000,
    );
  });

  it('ignores a click outside, and キャンセル drops what was changed', async () => {
    await choose(app, 'export-encoding', 'EUC-JP');
    // Beside the dialog, on the backdrop.
    await app.driver
      .actions({ async: true })
      .move({ origin: Origin.VIEWPORT, x: 10, y: 10 })
      .press()
      .release()
      .perform();
    await sleep(300);
    assert.equal((await dialogState(app)).encoding, 'EUC-JP');
    // Control+S does not start a quick save over the open dialog.
    await app.driver
      .findElement(By.css('[data-testid="export-escape-newline"]'))
      .sendKeys('\uE009s');
    await assert.rejects(waitForWindow('保存', 1_500));
    const cancel = await app.driver.findElements(
      By.css('[data-testid="export-dialog"] .modal-footer button'),
    );
    await cancel[0].click();
    await waitForDialogsClosed(app);
    await openDialog(app);
    assert.equal((await dialogState(app)).encoding, 'UTF-8');
  });

  it('writes UTF-8 with a byte-order mark, CRLF, every field quoted, into Documents', async () => {
    // Typed as a bare name: the save dialog starts in the Documents folder.
    const written = await exportTo(app, 'utf8.csv');
    assert.deepEqual(
      written,
      bytes(
        BOM,
        '"1","山田","東京,港区"\r\n"2.5","佐藤","say ""hi"""\r\n"-3","","x"\r\n"a\nb","7",""\r\n',
      ),
    );
  });

  it('writes Shift_JIS with LF, quoted where required, without a byte-order mark', async () => {
    await openDialog(app);
    await choose(app, 'export-encoding', 'Shift-JIS');
    let state = await dialogState(app);
    // The byte-order mark is not offered; the switch was on, and still nothing is written.
    assert.equal(state.bom, null);
    assert.equal(state.bomHint, null);
    await choose(app, 'export-line-ending', '\\n');
    await choose(app, 'export-quote-mode', 'required');
    state = await dialogState(app);
    assert.equal(state.quoteHint, 'カンマ・改行・ダブルクオートを含む値のみ囲みます');

    assert.deepEqual(
      await exportTo(app, 'sjis.csv'),
      bytes(
        '1,',
        SJIS.山田,
        ',"',
        SJIS.東京,
        ',',
        SJIS.港区,
        '"\n2.5,',
        SJIS.佐藤,
        ',"say ""hi"""\n-3,,x\n"a\nb",7,\n',
      ),
    );
  });

  it('keeps the last choices and writes EUC-JP with CR, quoting what is not a number', async () => {
    await openDialog(app);
    let state = await dialogState(app);
    assert.deepEqual(
      [state.encoding, state.lineEnding, state.quoteMode],
      ['Shift-JIS', '\\n', 'required'],
    );
    await choose(app, 'export-encoding', 'EUC-JP');
    await choose(app, 'export-line-ending', '\\r');
    await choose(app, 'export-quote-mode', 'non-numeric');
    state = await dialogState(app);
    assert.equal(state.quoteHint, '数値以外の値をダブルクオートで囲みます');

    assert.deepEqual(
      await exportTo(app, 'euc.csv'),
      bytes(
        '1,',
        '"',
        EUC.山田,
        '","',
        EUC.東京,
        ',',
        EUC.港区,
        '"\r2.5,"',
        EUC.佐藤,
        '","say ""hi"""\r-3,"","x"\r"a\nb",7,""\r',
      ),
    );
  });

  it('writes line breaks inside values as \\n when 改行エスケープ is on', async () => {
    await openDialog(app);
    await choose(app, 'export-encoding', 'UTF-8');
    // Back in UTF-8 the switch shows the user's earlier choice again.
    assert.equal((await dialogState(app)).bom, true);
    await setSwitch(app, 'export-bom', false);
    await choose(app, 'export-quote-mode', 'required');
    await setSwitch(app, 'export-escape-newline', true);

    // Escaped before quoting: the broken value needs no quotes any more.
    assert.deepEqual(
      await exportTo(app, 'escaped.csv'),
      bytes('1,山田,"東京,港区"\r2.5,佐藤,"say ""hi"""\r-3,,x\ra\\nb,7,\r'),
    );
  });

  it('sends nothing and shows no toast when the save dialog is cancelled', async () => {
    const before = fs.readdirSync(documents).length;
    await openDialog(app);
    await recordToast(app);
    await pressExport(app);
    await cancelDialog('保存');
    await sleep(1_000);
    assert.deepEqual(await toastLog(app), []);
    assert.equal(fs.readdirSync(documents).length, before);
  });

  it("starts from the defaults in another sheet's view and writes only the shown page", async () => {
    await app.driver
      .findElement(By.css(`[data-testid="sheet-tab"][data-table="${tables[1]}"]`))
      .click();
    await waitForGrid(app, (s) => s.total === '全 250 件' && s.rows === 250, 'the big sheet');
    await choosePageSize(app, 100);
    await waitForGrid(app, (s) => s.rows === 100 && s.nextEnabled, 'pages of 100');
    await toolbar(app, 'page-next');
    await waitForGrid(app, (s) => s.range === '101-200件', 'page 2');
    // An edit not applied yet is asked about first; the export writes the table as it is.
    await typeIntoCell(app, 0, 0, 'edited');
    await openDialog(app, { edits: true });
    let state = await dialogState(app);
    assert.deepEqual(
      [
        state.encoding,
        state.bom,
        state.lineEnding,
        state.quoteMode,
        state.escapeNewline,
        state.all,
      ],
      ['UTF-8', true, '\\r\\n', 'all', false, true],
    );
    await setSwitch(app, 'export-all', false);
    state = await dialogState(app);
    assert.equal(state.allHint, '現在表示中のデータのみ出力');
    assert.equal(state.allIcon, 'bi bi-toggle-off text-secondary me-1');

    const expected = Array.from({ length: 100 }, (_, i) => `"n${i + 101}","${i + 101}"\r\n`).join(
      '',
    );
    assert.deepEqual(await exportTo(app, 'page2.csv'), bytes(BOM, expected));
  });
});

describe('an export into an encoding that lacks some characters', () => {
  let app;
  before(async () => {
    app = await launch([writeCsv(dir, 'lacking.csv', ['ʤ,山,x', 'y,ʤ😀,z'])], { HOME: home });
    await app.waitForTabs((t) => t.length === 1 && t[0].status === 'loaded', 'loaded');
    await waitForGrid(app, (s) => s.rows === 2, 'two rows');
  });
  after(async () => app?.close());

  it('says in the toast how many characters could not be written, and which', async () => {
    await openDialog(app);
    await choose(app, 'export-encoding', 'Shift-JIS');
    await pressExport(app);
    await acceptSaveDialog('lacking.csv');
    const warning = await app.waitFor(
      () =>
        app.driver.executeScript(
          `return document.querySelector('[data-testid="export-warning"]')?.textContent ?? null`,
        ),
      "the export's warning",
      15_000,
    );
    assert.equal(
      warning,
      '3 文字は Shift_JIS で表せないため、「&#番号;」の形で書き出しました（「ʤ」「😀」）。' +
        'そのまま保存するには UTF-8 で書き出してください。',
    );
    assert.ok(fs.readFileSync(path.join(documents, 'lacking.csv'), 'latin1').includes('&#676;'));
    await app.screenshot('export-toast-warning');
    await app.driver.findElement(By.css('[data-testid="export-toast"] .btn-close')).click();
    await app.waitFor(
      async () =>
        (await app.driver.findElements(By.css('[data-testid="export-toast"]'))).length === 0,
      'the warning closed',
    );
  });
});

describe('an export of the shown page of a sorted and filtered sheet', () => {
  let app;
  let table;
  before(async () => {
    app = await launch(
      [
        writeCsv(dir, 'sorted.csv', [
          'k1,5',
          'x,9',
          'k2,12',
          'k3,1',
          'x,7',
          'k4,20',
          'k5,3',
          'gone,8',
        ]),
      ],
      { HOME: home },
    );
    [{ table }] = await app.waitForTabs(
      (t) => t.length === 1 && t[0].status === 'loaded',
      'loaded',
    );
    await waitForGrid(app, (s) => s.rows === 8, 'eight rows');
    // A row whose cells are all empty: it passes the filter below and is shown last.
    const emptied = await app.invoke('invoke_update', {
      table,
      list: [
        `UPDATE "${table}" SET col_1 = '', col_2 = '', col_2_real = NULL WHERE col_1 = 'gone'`,
      ],
    });
    assert.ok('ok' in emptied, emptied.err);
  });
  after(async () => app?.close());

  // Sets a sort or a filter through a column's header dialog, as a user does.
  async function sortFilter(column, change) {
    await clickHeaderButton(app, column, 'filter');
    const dialog = await waitForDialog(app, 'sort-filter-dialog');
    const within = (testId) => dialog.findElement(By.css(`[data-testid="${testId}"]`));
    const pick = async (testId, value) =>
      (await within(testId)).findElement(By.css(`option[value="${value}"]`)).click();
    await change(within, pick);
    await (await within('sort-filter-apply')).click();
    await waitForDialogsClosed(app);
  }

  it('writes the rows the grid shows, in its order, and tells of the empty row left out', async () => {
    await sortFilter(0, async (within, pick) => {
      await (await within('filter-add-first')).click();
      await pick('filter-operator', '<>');
      await (await within('filter-value')).sendKeys('x');
    });
    await sortFilter(1, async (_, pick) => {
      await pick('sort-order', 'desc');
      await pick('sort-type', 'real');
    });
    // What the grid shows: five rows by the second column, largest first, then the empty one.
    const expected = [
      ['k4', '20'],
      ['k2', '12'],
      ['k1', '5'],
      ['k5', '3'],
      ['k3', '1'],
      ['', ''],
    ];
    let shown = [];
    await app
      .waitFor(
        async () => {
          await waitForGrid(app, (s) => s.rows === 6, 'six rows pass the filter');
          shown = [];
          for (let row = 0; row < 6; row++)
            shown.push([await cellText(app, 0, row), await cellText(app, 1, row)]);
          return JSON.stringify(shown) === JSON.stringify(expected);
        },
        'the sorted and filtered rows',
        10_000,
      )
      .catch(() => assert.deepEqual(shown, expected));

    await openDialog(app);
    await setSwitch(app, 'export-all', false);
    await pressExport(app);
    await acceptSaveDialog('shown.csv');
    // The file comes into place whole, by a rename.
    const file = path.join(documents, 'shown.csv');
    await app.waitFor(async () => fs.existsSync(file), 'the exported file', 15_000);
    assert.deepEqual(
      fs.readFileSync(file),
      bytes(BOM, '"k4","20"\r\n"k2","12"\r\n"k1","5"\r\n"k5","3"\r\n"k3","1"\r\n'),
    );
    const note = await app.waitFor(
      () =>
        app.driver.executeScript(
          `return document.querySelector('[data-testid="export-warning"]')?.textContent ?? null`,
        ),
      "the export's note",
      15_000,
    );
    assert.equal(note, '空の行 1 行は出力されませんでした。');
    await app.screenshot('export-toast-blank-rows');
  });

  it('says under 全件出力 what either choice writes', async () => {
    await openDialog(app);
    const meanings = await app.driver.executeScript(`
      return [...document.querySelectorAll('[data-testid="export-all-meanings"] li')]
        .map((li) => [li.textContent, li.classList.contains("tv-chosen")])`);
    assert.deepEqual(meanings, [
      ['オン：シートの全行を元の順序で出力（並べ替え・絞り込みは適用しない）', false],
      ['オフ：表示中のページを、並べ替え・絞り込み後の表示順で出力', true],
    ]);
    await app.screenshot('export-dialog-shown-page');
    await app.driver
      .findElement(By.css('[data-testid="export-dialog"] .modal-footer .btn-secondary'))
      .click();
    await waitForDialogsClosed(app);
  });
});
