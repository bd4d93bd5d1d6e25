// The status bar on the real program: the summary of the selected cells, and moving the database
// between memory and a file through the mode-switch dialog and the real save dialog.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { Origin } from 'selenium-webdriver';
import { By, launch, tempDir, writeCsv } from './support/app.mjs';
import { acceptSaveDialog, cancelDialog } from './support/desktop.mjs';
import {
  Key,
  choosePageSize,
  clickCell,
  textOf,
  waitForDialog,
  waitForDialogsClosed,
  waitForGrid,
} from './support/grid.mjs';

const dir = tempDir();
const home = tempDir();
const documents = path.join(home, 'Documents');
fs.mkdirSync(documents);

describe('status bar', () => {
  let app;
  let table;
  before(async () => {
    const file = writeCsv(dir, 'numbers.csv', ['10,1000,0.1', 'abc,2000,0.2', ',x,0']);
    app = await launch([file], { HOME: home });
    [{ table }] = await app.waitForTabs(
      (tabs) => tabs.length === 1 && tabs[0].status === 'loaded',
      'loaded',
    );
    await waitForGrid(app, (s) => s.rows === 3, 'three rows');
  });
  after(async () => app?.close());

  const summary = () =>
    app.driver.executeScript(
      `return [...document.querySelectorAll('[data-testid="selection-summary"] span')].map((s) => s.textContent)`,
    );
  const waitForSummary = async (expected) => {
    let last = null;
    await app
      .waitFor(
        async () => JSON.stringify((last = await summary())) === JSON.stringify(expected),
        'summary',
      )
      .catch(() => assert.fail(`summary ${JSON.stringify(last)}, not ${JSON.stringify(expected)}`));
  };
  const modeSwitch = () => app.driver.findElement(By.css('[data-testid="storage-mode-switch"]'));
  const modeLabel = async () =>
    textOf(app, await app.driver.findElement(By.css('.tv-mode-switch label')));
  const selectDown = async (column, top, rows) => {
    await clickCell(app, column, top);
    const keys = Array.from({ length: rows - 1 }, () => Key.ARROW_DOWN);
    if (keys.length > 0) {
      await app.driver
        .actions({ async: true })
        .keyDown(Key.SHIFT)
        .sendKeys(...keys)
        .keyUp(Key.SHIFT)
        .perform();
    }
  };

  it('sums, counts and averages the selected cells', async () => {
    await selectDown(0, 0, 3);
    await waitForSummary(['平均: 3.33', '個数: 3', '合計: 10']);
    await selectDown(1, 0, 2);
    await waitForSummary(['平均: 1,500', '個数: 2', '合計: 3,000']);
    await selectDown(2, 0, 2);
    await waitForSummary(['平均: 0.15', '個数: 2', '合計: 0.30']);
    await selectDown(2, 2, 1);
    await waitForSummary(['平均: 0', '個数: 1', '合計: 0']);
    await clickCell(app, 1, 2);
    await waitForSummary(['個数: 1']);
    await app.screenshot('status-bar');
  });

  it('moves the database to a file chosen in the save dialog and back to memory', async () => {
    assert.equal(await modeLabel(), 'インメモリー');
    // Cancelling the save dialog leaves everything as it was.
    await modeSwitch().click();
    let dialog = await waitForDialog(app, 'mode-switch-dialog');
    assert.match(await textOf(app, dialog), /現在のモード.*使用中.*インメモリー/s);
    await app.screenshot('mode-switch-dialog');
    await app.screenshotDark('mode-switch-dialog-dark');
    assert.equal(
      await textOf(app, dialog.findElement(By.css('[data-testid="mode-switch-run"]'))),
      'ファイルベースに切り替え',
    );
    await dialog.findElement(By.css('[data-testid="mode-switch-run"]')).click();
    await cancelDialog('保存');
    await app.waitFor(
      async () => !(await app.driver.findElements(By.css('[data-testid="busy-overlay"]'))).length,
      'overlay gone',
    );
    assert.equal(await modeLabel(), 'インメモリー');
    assert.equal(await modeSwitch().isSelected(), false);

    await modeSwitch().click();
    dialog = await waitForDialog(app, 'mode-switch-dialog');
    await dialog.findElement(By.css('[data-testid="mode-switch-run"]')).click();
    await waitForDialogsClosed(app);
    const target = path.join(documents, 'sheets.sqlite');
    await acceptSaveDialog('sheets.sqlite');
    await app.waitFor(async () => (await modeLabel()) === 'ファイルベース', 'file base');
    assert.equal(await modeSwitch().isSelected(), true);
    assert.equal(fs.readFileSync(target).subarray(0, 16).toString('latin1'), 'SQLite format 3\0');
    const page = await app.invoke('invoke_select', {
      table,
      columns: ['col_2'],
      offset: 1,
      limit: 1,
      order: {},
      filters: [],
    });
    assert.deepEqual(page.ok.data, [['2000']]);

    // Back to memory: the file is no longer written.
    await modeSwitch().click();
    dialog = await waitForDialog(app, 'mode-switch-dialog');
    assert.equal(
      await textOf(app, dialog.findElement(By.css('[data-testid="mode-switch-run"]'))),
      'インメモリーに切り替え',
    );
    await dialog.findElement(By.css('[data-testid="mode-switch-run"]')).click();
    await app.waitFor(async () => (await modeLabel()) === 'インメモリー', 'memory base');
    const size = fs.statSync(target).size;
    const modified = fs.statSync(target).mtimeMs;
    await app.invoke('invoke_query_console', { query: `UPDATE "${table}" SET col_1 = 'changed'` });
    assert.equal(fs.statSync(target).size, size);
    assert.equal(fs.statSync(target).mtimeMs, modified);
  });

  it('cannot switch while a file is loading', async () => {
    const lines = Array.from({ length: 400_000 }, (_, i) => `${i},value ${i},${i * 2}`);
    const big = writeCsv(dir, 'big.csv', lines);
    // As a file dropped onto the window: the page lists it and follows its import.
    await app.driver.executeScript(
      `window.__tabvistaEmit("shell-drop", { paths: [arguments[0]] })`,
      big,
    );
    await app.waitForTabs(
      (tabs) => tabs.some((tab) => tab.status === 'loading'),
      'a loading sheet',
    );
    assert.equal(await modeSwitch().isEnabled(), false);
    await app.waitForTabs((tabs) => tabs.every((tab) => tab.status === 'loaded'), 'all loaded');
    await app.waitFor(async () => modeSwitch().isEnabled(), 'switch enabled again');
  });
});

describe('the summary of a whole column of a large page', () => {
  const ROWS = 300_000;
  // Column A holds numbers of several forms, blanks and texts that are no number; every value
  // is a whole number or a half, so the sum is exact in whichever order it is added.
  const valueOf = (n) => [`x${n}`, '', `${n}.5`, '0x1F', '2e3', ` ${n} `, `-${n}`, `${n}`][n % 8];
  const lines = Array.from({ length: ROWS }, (_, i) => `${valueOf(i + 1)},b${i + 1}`);
  let app;
  before(async () => {
    const file = writeCsv(dir, 'large.csv', lines);
    app = await launch([file]);
    await app.waitForTabs(
      (tabs) => tabs.length === 1 && tabs[0].status === 'loaded',
      'imported',
      120_000,
    );
    await waitForGrid(app, (s) => s.rows === 1000, 'first page');
  });
  after(async () => app?.close());

  const summary = () =>
    app.driver.executeScript(
      `return [...document.querySelectorAll('[data-testid="selection-summary"] span')].map((s) => s.textContent)`,
    );
  const format = (n) => (Number.isInteger(n) ? n.toLocaleString('en-US') : n.toFixed(2));

  it('sums column A on 全て without fetching its rows into the page', async () => {
    let sum = 0;
    for (let n = 1; n <= ROWS; n++) {
      const text = valueOf(n).trim();
      if (!text.startsWith('x')) sum += text === '' ? 0 : Number(text);
    }
    const expected = [`平均: ${format(sum / ROWS)}`, '個数: 300,000', `合計: ${format(sum)}`];

    await choosePageSize(app, 0);
    await waitForGrid(app, (s) => s.rows === ROWS, 'all rows on one page');
    // The commands the page sends from now on (listed by the page under WebDriver).
    await app.driver.executeScript('window.__tabvistaCommands = []');
    const box = await app.waitFor(
      () => app.driver.executeScript('return window.__tabvistaGrid?.bounds(0, -1) ?? null'),
      'header bounds',
      5_000,
    );
    const clicked = Date.now();
    await app.driver
      .actions({ async: true })
      .move({
        origin: Origin.VIEWPORT,
        x: Math.round(box.x + 20),
        y: Math.round(box.y + box.height / 2),
      })
      .press()
      .release()
      .perform();
    let last = null;
    await app
      .waitFor(
        async () => JSON.stringify((last = await summary())) === JSON.stringify(expected),
        'summary',
        20_000,
      )
      .catch(() => assert.fail(`summary ${JSON.stringify(last)}, not ${JSON.stringify(expected)}`));
    const elapsed = Date.now() - clicked;
    await app.screenshot('status-bar-whole-column');

    const commands = await app.driver.executeScript(
      'return window.__tabvistaCommands.map(({ name, args }) => ({ name, limit: args.limit, ranges: args.ranges }))',
    );
    // Only blocks of rows in view may be fetched, never the column.
    const fetched = commands
      .filter((c) => c.name === 'invoke_select')
      .reduce((rows, c) => rows + c.limit, 0);
    assert.ok(fetched <= 2_000, `the page fetched ${fetched} rows: ${JSON.stringify(commands)}`);
    const summarized = commands.filter((c) => c.name === 'invoke_summarize');
    assert.deepEqual(
      summarized.map((c) => c.ranges),
      [[[0, ROWS]]],
    );
    console.log(`header click to footer: ${elapsed} ms`);
  });
});
