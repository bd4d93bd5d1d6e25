// Files as people have them, on the real window: a tab-separated UTF-16 file opens in columns, a
// file read in the wrong encoding is opened again in the right one from the sheet menu, an edited
// sheet is written back over its Shift_JIS file byte for byte, and the export writes tabs.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { Origin } from 'selenium-webdriver';
import { By, launch, tempDir } from './support/app.mjs';
import { acceptSaveDialog } from './support/desktop.mjs';
import {
  Key,
  apply,
  clickCell,
  textOf,
  toolbar,
  typeIntoCell,
  typeKeys,
  waitForCell,
  waitForDialog,
  waitForDialogsClosed,
  waitForGrid,
  pressWithControl,
} from './support/grid.mjs';

const dir = tempDir();
const home = tempDir();
const documents = path.join(home, 'Documents');
fs.mkdirSync(documents);

const sjis = (text) => {
  const bytes = execFileSync('iconv', ['-f', 'UTF-8', '-t', 'SHIFT_JIS'], { input: text });
  // The file must be what a Shift_JIS reader takes for the text, or the test proves nothing.
  assert.equal(new TextDecoder('shift_jis').decode(bytes), text);
  return bytes;
};
const crlf = (lines) => lines.map((line) => line + '\r\n').join('');

// What a spreadsheet's "Unicode text" save writes: UTF-16LE with a mark, tabs, CRLF. The comma
// inside a value must not split it.
const unicodeLines = ['名前\t数量\t備考', 'りんご\t3\t赤い, 甘い', 'みかん\t12\t'];
const unicodeFile = path.join(dir, 'unicode.txt');
fs.writeFileSync(
  unicodeFile,
  Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from(crlf(unicodeLines), 'utf16le')]),
);

// Shift_JIS text read as EUC-JP gives other characters.
const wrongLines = ['商品,産地', 'りんご,青森', 'みかん,愛媛'];
const wrongFile = path.join(dir, 'wrong.csv');
fs.writeFileSync(wrongFile, sjis(crlf(wrongLines)));

// A Shift_JIS CRLF file with a quoted comma, as the import takes it apart.
const saveLines = ['商品,価格,産地', 'りんご,120,青森', 'みかん,80,"愛媛,松山"', 'ぶどう,300,山梨'];
const saveFile = path.join(dir, 'save.csv');
fs.writeFileSync(saveFile, sjis(crlf(saveLines)));

const emojiLines = ['名前,メモ', '山田,', '佐藤,済'];
const emojiFile = path.join(dir, 'emoji.csv');
fs.writeFileSync(emojiFile, sjis(crlf(emojiLines)));

const goneFile = path.join(dir, 'gone.csv');
fs.writeFileSync(goneFile, 'a,b\r\n');

const setClipboard = (text) =>
  execFileSync('xclip', ['-selection', 'clipboard', '-i'], {
    input: text,
    stdio: ['pipe', 'ignore', 'ignore'],
  });

async function tabOf(app, name) {
  return app.driver.executeScript(
    `const tab = [...document.querySelectorAll('[data-testid="sheet-tab"]')]
       .find((tab) => tab.dataset.name === arguments[0]);
     return tab ? { table: tab.dataset.table, status: tab.dataset.status,
       active: tab.dataset.active === "true",
       label: tab.querySelector('[data-testid="tab-label"]').textContent,
       place: [...tab.parentElement.children].indexOf(tab) } : null;`,
    name,
  );
}

// Makes the sheet of `name` the shown one and waits for its rows.
async function show(app, name, rows) {
  const tab = await tabOf(app, name);
  if (!tab.active)
    await app.driver
      .findElement(By.css(`[data-testid="sheet-tab"][data-table="${tab.table}"]`))
      .click();
  await app.waitFor(async () => (await tabOf(app, name))?.active, `${name} shown`);
  await waitForGrid(app, (s) => s.rows === rows, `${name} with ${rows} rows`);
}

// The lines of the tab's tooltip, shown by moving the mouse over its label.
async function tooltipLines(app, table) {
  const label = await app.driver.findElement(
    By.css(`[data-testid="sheet-tab"][data-table="${table}"] [data-testid="tab-label"]`),
  );
  await app.driver.actions().move({ origin: label }).perform();
  return app.waitFor(
    () =>
      app.driver.executeScript(`
        const tip = document.querySelector('.tooltip');
        if (!tip || !tip.querySelector('[data-testid="tab-delimiter"]')) return null;
        return [...tip.querySelectorAll('.tooltip-inner > div')].map((div) => div.textContent);`),
    "the tab's tooltip",
  );
}

async function openSheetMenu(app) {
  // Away from the tabs first: a tab's tooltip would stay over the menu.
  await app.driver.actions().move({ origin: Origin.VIEWPORT, x: 600, y: 300 }).perform();
  await app.driver.findElement(By.css('[data-testid="sheet-menu"]')).click();
  await app.waitFor(
    () =>
      app.driver.executeScript(
        `return document.querySelector('.tv-sheet-menu')?.classList.contains('show') ?? false`,
      ),
    'the sheet menu open',
  );
}

async function chooseFromSheetMenu(app, testId) {
  await openSheetMenu(app);
  await app.driver.findElement(By.css(`[data-testid="${testId}"]`)).click();
}

// Picks an entry of a drop-down list by the text it shows, as a user clicking it would.
async function chooseByLabel(app, testId, label) {
  const select = await app.driver.findElement(By.css(`[data-testid="${testId}"]`));
  const options = await select.findElements(By.css('option'));
  const labels = await Promise.all(options.map((option) => textOf(app, option)));
  assert.ok(labels.includes(label), `${testId} offers ${JSON.stringify(labels)}`);
  await options[labels.indexOf(label)].click();
  await app.waitFor(
    () =>
      app.driver.executeScript(
        'return arguments[0].selectedOptions[0]?.textContent === arguments[1]',
        select,
        label,
      ),
    `${testId} set to ${label}`,
    5_000,
  );
}

// The reopen dialog's preview once the newest answer is on screen and `wanted` holds of its rows:
// its detected line and cells.
async function previewOf(app, wanted) {
  let last = null;
  try {
    return await app.waitFor(async () => {
      last = await app.driver.executeScript(`
        const dialog = document.querySelector('[data-testid="reopen-dialog"]');
        if (!dialog || dialog.querySelector('.spinner-border')) return null;
        const table = dialog.querySelector('[data-testid="reopen-preview"]');
        const error = dialog.querySelector('[data-testid="reopen-preview-error"]');
        return {
          detected: dialog.querySelector('[data-testid="reopen-detected"]')?.textContent ?? null,
          rows: table ? [...table.querySelectorAll('tbody tr')].map((tr) =>
            [...tr.querySelectorAll('td')].map((td) => td.textContent)) : null,
          error: error ? error.textContent : null,
        };`);
      return last?.rows && wanted(last.rows) ? last : null;
    }, 'the preview');
  } catch (error) {
    throw new Error(`${error.message}; the preview shows ${JSON.stringify(last)}`);
  }
}

// Reopens the shown sheet with the given choices; answers the question about edits if asked.
async function reopenAs(app, { encoding, delimiter = '自動', wanted, losesEdits = false }) {
  await chooseFromSheetMenu(app, 'sheet-menu-reopen');
  await waitForDialog(app, 'reopen-dialog');
  await chooseByLabel(app, 'reopen-encoding', encoding);
  await chooseByLabel(app, 'reopen-delimiter', delimiter);
  const preview = await previewOf(app, wanted);
  await app.driver.findElement(By.css('[data-testid="reopen-confirm"]')).click();
  if (losesEdits) {
    const question = await waitForDialog(app, 'reopen-question');
    assert.match(await textOf(app, question), /反映済みのものも含めて失われます/);
    await app.driver.findElement(By.css('[data-testid="reopen-question-confirm"]')).click();
  }
  await waitForDialogsClosed(app);
  return preview;
}

async function reopenedTab(app, name, before) {
  return app.waitFor(async () => {
    const tab = await tabOf(app, name);
    return tab && tab.table !== before.table && tab.status === 'loaded' ? tab : null;
  }, `${name} open again`);
}

async function expectCells(app, lines, split = ',') {
  for (const [row, line] of lines.entries())
    for (const [column, value] of line.split(split).entries())
      await waitForCell(app, column, row, value);
}

// The export toast's phase and texts.
async function exportToast(app, phase) {
  return app.waitFor(
    () =>
      app.driver.executeScript(
        `const toast = document.querySelector('[data-testid="export-toast"]');
         if (!toast || toast.dataset.phase !== arguments[0]) return null;
         return { title: toast.querySelector('.toast-header strong').textContent,
           body: toast.querySelector('.toast-body').textContent };`,
        phase,
      ),
    `the export toast ${phase}`,
    15_000,
  );
}

async function closeExportToast(app) {
  await app.driver.findElement(By.css('[data-testid="export-toast"] .btn-close')).click();
  await app.waitFor(
    async () =>
      (await app.driver.findElements(By.css('[data-testid="export-toast"]'))).length === 0,
    'the export toast closed',
  );
}

async function closeWarnings(app) {
  await app.waitFor(
    async () => (await app.driver.findElements(By.css('[data-testid="warning-toast"]'))).length > 0,
    'a warning toast',
  );
  for (const button of await app.driver.findElements(
    By.css('[data-testid="warning-toast"] .btn-close'),
  ))
    await button.click();
  await app.waitFor(
    async () =>
      (await app.driver.findElements(By.css('[data-testid="warning-toast"]'))).length === 0,
    'the warnings closed',
  );
}

async function saveBack(app) {
  await chooseFromSheetMenu(app, 'sheet-menu-save-original');
}

// The save-back question on screen, by its text.
async function saveBackQuestion(app) {
  const dialog = await waitForDialog(app, 'save-original-question');
  return {
    title: await textOf(app, await dialog.findElement(By.css('.modal-title'))),
    text: await textOf(app, await dialog.findElement(By.css('[data-testid$="-text"]'))),
    buttons: await Promise.all(
      (await dialog.findElements(By.css('.modal-footer button'))).map((b) => textOf(app, b)),
    ),
  };
}

describe('files as people have them', () => {
  let app;
  before(async () => {
    app = await launch([unicodeFile, wrongFile, saveFile, emojiFile, goneFile], { HOME: home });
    await app.waitForTabs(
      (tabs) => tabs.length === 5 && tabs.every((tab) => tab.status === 'loaded'),
      'five loaded sheets',
    );
  });
  after(async () => app?.close());

  it('opens a UTF-16LE tab-separated file in columns and says so in the tooltip', async () => {
    await show(app, 'unicode.txt', 3);
    await expectCells(app, unicodeLines, '\t');
    const { table } = await tabOf(app, 'unicode.txt');
    assert.deepEqual(await tooltipLines(app, table), [
      'unicode.txt',
      '文字コード: UTF-16LE',
      '区切り文字: タブ',
    ]);
    await app.screenshot('original-file-tab-tooltip');
  });

  it('writes a tab-separated file from the export dialog', async () => {
    await show(app, 'unicode.txt', 3);
    await toolbar(app, 'export');
    const dialog = await waitForDialog(app, 'export-dialog');
    await chooseByLabel(app, 'export-delimiter', 'タブ');
    await chooseByLabel(app, 'export-quote-mode', '必要な場合のみ囲む');
    assert.equal(
      await textOf(app, await dialog.findElement(By.css('[data-testid="export-quote-hint"]'))),
      'タブ・改行・ダブルクオートを含む値のみ囲みます',
    );
    await app.screenshot('original-file-export-delimiter');
    await app.driver.findElement(By.css('[data-testid="export-confirm"]')).click();
    await waitForDialogsClosed(app);
    await acceptSaveDialog('tabs.csv');
    const file = path.join(documents, 'tabs.csv');
    await app.waitFor(
      async () =>
        (await app.driver.findElements(By.css('[data-testid="export-toast"]'))).length === 0 &&
        fs.existsSync(file),
      'the export written',
    );
    // The comma inside a value needs no quotes when tabs separate the fields.
    assert.equal(fs.readFileSync(file, 'utf8'), '\uFEFF' + crlf(unicodeLines));
  });

  it('reopens a Shift_JIS file as EUC-JP and back', async () => {
    await show(app, 'wrong.csv', 3);
    await expectCells(app, wrongLines);
    const first = await tabOf(app, 'wrong.csv');

    // Read as EUC-JP, the Shift_JIS characters turn into others: no cell is right any more.
    const right = wrongLines.map((line) => line.split(','));
    const wrong = (rows) =>
      rows.length === 3 &&
      rows.every((cells, row) => cells.length === 2 && cells.every((c, i) => c !== right[row][i]));
    const asEuc = await reopenAs(app, { encoding: 'EUC-JP', wanted: wrong });
    assert.equal(asEuc.detected, '自動判定の結果: 区切り文字 カンマ');
    assert.ok(
      asEuc.rows.flat().some((cell) => cell.includes('\uFFFD')),
      asEuc.rows,
    );
    const eucCells = asEuc.rows;
    const second = await reopenedTab(app, 'wrong.csv', first);
    assert.deepEqual([second.place, second.label, second.active], [first.place, first.label, true]);
    await waitForGrid(app, (s) => s.rows === 3, 'the sheet read as EUC-JP');
    // The sheet holds what the preview showed.
    await expectCells(
      app,
      eucCells.map((cells) => cells.join(',')),
    );
    // The characters decoding replaced are told of; the note is closed as a user would.
    await closeWarnings(app);
    // The old table is gone with the old reading.
    const old = await app.invoke('invoke_info', { table: first.table });
    assert.ok('err' in old, JSON.stringify(old));

    // An edit, not applied, is lost by reading the file again: asked first.
    await typeIntoCell(app, 1, 1, '編集');
    await waitForGrid(app, (s) => s.applyEnabled, 'an edit waiting');
    const back = await reopenAs(app, {
      encoding: '自動',
      wanted: (rows) => JSON.stringify(rows) === JSON.stringify(right),
      losesEdits: true,
    });
    assert.equal(back.detected, '自動判定の結果: 文字コード Shift_JIS、区切り文字 カンマ');
    const third = await reopenedTab(app, 'wrong.csv', second);
    assert.equal(third.place, first.place);
    await waitForGrid(app, (s) => s.rows === 3 && !s.applyEnabled, 'the sheet read right');
    await expectCells(app, wrongLines);
    const { table } = await tabOf(app, 'wrong.csv');
    assert.ok((await tooltipLines(app, table)).includes('文字コード: Shift_JIS'));
  });

  it('shows the reopen dialog and the sheet menu in both themes', async () => {
    await show(app, 'wrong.csv', 3);
    await openSheetMenu(app);
    const entries = await app.driver.executeScript(
      `return [...document.querySelectorAll('.tv-sheet-menu .dropdown-item')].map((item) => item.textContent)`,
    );
    assert.deepEqual(entries.slice(-2), [
      '文字コードを指定して開き直す…',
      '元のファイルに上書き保存',
    ]);
    await app.screenshot('original-file-sheet-menu');
    await app.screenshotDark('original-file-sheet-menu-dark');
    await app.driver.findElement(By.css('[data-testid="sheet-menu-reopen"]')).click();
    await waitForDialog(app, 'reopen-dialog');
    await chooseByLabel(app, 'reopen-encoding', 'EUC-JP');
    await previewOf(app, (rows) => rows[0][0] !== '商品');
    await app.screenshot('original-file-reopen-dialog');
    await app.screenshotDark('original-file-reopen-dialog-dark');
    await app.driver
      .findElement(By.css('[data-testid="reopen-dialog"] .modal-footer .btn-secondary'))
      .click();
    await waitForDialogsClosed(app);
    // Cancelled: the same table still shows the same cells.
    await expectCells(app, wrongLines);
  });

  it('tells in place of the rows that a file gone since cannot be read, and will not reopen it', async () => {
    await show(app, 'gone.csv', 1);
    fs.rmSync(goneFile);
    await chooseFromSheetMenu(app, 'sheet-menu-reopen');
    const dialog = await waitForDialog(app, 'reopen-dialog');
    const error = await app.waitFor(async () => {
      const found = await dialog.findElements(By.css('[data-testid="reopen-preview-error"]'));
      return found.length > 0 ? textOf(app, found[0]) : null;
    }, 'the preview error');
    assert.match(error, /^プレビューを表示できません。/);
    const confirm = await dialog.findElement(By.css('[data-testid="reopen-confirm"]'));
    assert.equal(await confirm.isEnabled(), false);
    await app.driver
      .findElement(By.css('[data-testid="reopen-dialog"] .modal-footer .btn-secondary'))
      .click();
    await waitForDialogsClosed(app);
    // Nothing was created in its place.
    assert.equal(fs.existsSync(goneFile), false);
  });

  it('writes an edited sheet back over its Shift_JIS file, every other byte as it was', async () => {
    await show(app, 'save.csv', 4);
    await typeIntoCell(app, 1, 2, '95');
    await apply(app);
    await saveBack(app);
    const done = await exportToast(app, 'done');
    assert.equal(done.title, '保存しました');
    assert.equal(done.body, `元のファイルに上書き保存しました: ${saveFile}`);
    await app.screenshot('original-file-saved-toast');
    const edited = saveLines.map((line) => line.replace(',80,', ',95,'));
    assert.deepEqual(fs.readFileSync(saveFile), sjis(crlf(edited)));
    await closeExportToast(app);

    // The file just written is the one the sheet knows: a second save asks nothing.
    await saveBack(app);
    await exportToast(app, 'done');
    assert.deepEqual(fs.readFileSync(saveFile), sjis(crlf(edited)));
    await closeExportToast(app);

    // Changed by another program since: asked, and "キャンセル" leaves it as it is.
    const later = new Date(Date.now() + 60_000);
    fs.utimesSync(saveFile, later, later);
    await saveBack(app);
    const question = await saveBackQuestion(app);
    assert.equal(question.title, '元のファイルが変更されています');
    assert.match(question.text, /元のファイル（save\.csv）は、開いた後にほかのプログラムで変更/);
    assert.deepEqual(question.buttons, ['キャンセル', '上書き保存']);
    await app.driver
      .findElement(By.css('[data-testid="save-original-question"] .modal-footer .btn-secondary'))
      .click();
    await waitForDialogsClosed(app);
    assert.deepEqual(fs.readFileSync(saveFile), sjis(crlf(edited)));
  });

  it('asks before losing an emoji to Shift_JIS, and writes UTF-8 with a mark instead', async () => {
    await show(app, 'emoji.csv', 3);
    setClipboard('😀');
    await app.waitFor(async () => (await app.shell('clipboard_text')) === '😀', 'clipboard');
    await clickCell(app, 1, 1);
    await pressWithControl(app, 'v');
    await waitForCell(app, 1, 1, '😀');
    // Not applied yet: asked exactly as quick save asks, and "キャンセル" writes nothing.
    const before = fs.readFileSync(emojiFile);
    await saveBack(app);
    const unapplied = await waitForDialog(app, 'unapplied-edits-dialog');
    assert.match(await textOf(app, unapplied), /このまま保存すると、編集前の内容が出力されます。/);
    await app.driver
      .findElement(By.css('[data-testid="unapplied-edits-dialog"] .modal-footer .btn-secondary'))
      .click();
    await waitForDialogsClosed(app);
    assert.deepEqual(fs.readFileSync(emojiFile), before);

    await apply(app);
    await saveBack(app);
    const question = await saveBackQuestion(app);
    assert.equal(question.title, '保存できない文字があります');
    assert.equal(
      question.text,
      '1 文字は Shift_JIS で表せません（「😀」）。' +
        'UTF-8（BOM付き）で保存すると、すべての文字をそのまま残せます。',
    );
    assert.deepEqual(question.buttons, ['キャンセル', 'UTF-8で保存']);
    await app.screenshot('original-file-unmappable');
    await app.screenshotDark('original-file-unmappable-dark');
    await app.driver.findElement(By.css('[data-testid="save-original-question-confirm"]')).click();
    await waitForDialogsClosed(app);
    const done = await exportToast(app, 'done');
    assert.equal(done.body, `元のファイルを UTF-8（BOM付き）で上書き保存しました: ${emojiFile}`);
    const expected = emojiLines.map((line) => (line === '山田,' ? '山田,😀' : line));
    assert.equal(fs.readFileSync(emojiFile, 'utf8'), '\uFEFF' + crlf(expected));
    await closeExportToast(app);
    await typeKeys(app, Key.ESCAPE);
  });
});
