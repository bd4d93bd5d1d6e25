// The main window on the real program: start-up with files, the start screen, opening by the
// dialog and by dropping, closing tabs, blank sheets, quick save, failures, size and theme.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { By, launch, tempDir, writeCsv } from './support/app.mjs';
import {
  acceptSaveDialog,
  cancelDialog,
  chooseInOpenDialog,
  dropFiles,
} from './support/desktop.mjs';
import { clickCell, waitForGrid, pressWithControl } from './support/grid.mjs';

const dir = tempDir();
const sales = writeCsv(dir, 'sales.csv', ['1,apple,100', '2,orange,250', '3,grape,80']);
const staff = writeCsv(dir, 'staff_members_of_the_year.csv', ['山田,営業', '佐藤,開発']);
const third = writeCsv(dir, 'c.csv', ['x']);
// The program's home, so that its Documents folder is one the tests own.
const home = tempDir();
const documents = path.join(home, 'Documents');
fs.mkdirSync(documents);

const activeTable = (tabs) => tabs.find((tab) => tab.active)?.table;

describe('started with two files', () => {
  let app;
  before(async () => {
    app = await launch([sales, staff], { HOME: home });
  });
  after(async () => app?.close());

  it('titles the window with the version', async () => {
    // The version the program itself reports, so a new release needs no change here.
    const version = await app.shell('version');
    assert.match(version, /^\d+\.\d+\.\d+$/);
    await app.waitFor(
      async () => (await app.shell('test_window_title')) === `Tabvista v${version}`,
      'window title',
    );
  });

  it('lists both files in argument order, the first active, both loaded', async () => {
    const tabs = await app.waitForTabs(
      (t) => t.length === 2 && t.every((tab) => tab.status === 'loaded'),
      'two loaded tabs',
    );
    assert.deepEqual(
      tabs.map((t) => t.label),
      ['sales.csv', 'staff_mem....csv'],
    );
    assert.deepEqual(
      tabs.map((t) => t.active),
      [true, false],
    );
    const info = await app.invoke('invoke_info', { table: tabs[0].table });
    assert.equal(info.ok.total, 3);
    // The whole name is the tab's tooltip.
    const name = await app.driver
      .findElement(By.css(`[data-testid="sheet-tab"][data-table="${tabs[1].table}"]`))
      .getAttribute('data-name');
    assert.equal(name, 'staff_members_of_the_year.csv');
  });

  it('adds files dropped from another program at the end without switching', async () => {
    const before = await app.tabs();
    await dropFiles([third]);
    const tabs = await app.waitForTabs((t) => t.length === 3, 'third tab');
    assert.equal(tabs[2].label, 'c.csv');
    assert.equal(activeTable(tabs), activeTable(before));
  });

  it('writes nothing when the save dialog of Control+S is cancelled', async () => {
    await app.driver.findElement(By.css('body')).sendKeys('\uE009s');
    await cancelDialog('保存');
    assert.deepEqual(fs.readdirSync(documents), []);
  });

  it('writes the whole sheet on Control+S under the name it proposes in Documents', async () => {
    const target = path.join(documents, 'sales.csv');
    await app.recordLogs();
    // Pressed in the grid, whose cell input hands keys on to the grid: still one save.
    await waitForGrid(app, (grid) => grid.rows === 3, "the sheet's rows");
    await clickCell(app, 0, 0);
    await pressWithControl(app, 's');
    await acceptSaveDialog();
    await app.waitFor(
      async () => fs.existsSync(target) && fs.statSync(target).size > 0,
      'quick save file',
      10_000,
    );
    await app.waitFor(
      async () => (await app.logs()).includes(`CSV保存完了: ${target}`),
      'save log',
      5_000,
    );
    assert.equal(
      fs.readFileSync(target, 'utf8'),
      '\uFEFF"1","apple","100"\r\n"2","orange","250"\r\n"3","grape","80"\r\n',
    );
    await new Promise((resolve) => setTimeout(resolve, 1_000));
    assert.equal((await app.logs()).filter((line) => line.includes('CSV保存完了')).length, 1);
  });

  it('closes tabs by the activation rules, then shows the start screen', async () => {
    let tabs = await app.tabs();
    // A sheet that was just shown loads its page under the busy overlay, which takes clicks, so
    // every close waits until the active sheet's rows (`rows` of them) are on screen.
    const close = async (table, rows) => {
      await waitForGrid(app, (grid) => grid.rows === rows, `the active sheet's ${rows} rows`);
      // A loaded sheet: closing one still loading stops its import instead (import-progress).
      await app.waitForTabs(
        (t) => t.find((tab) => tab.table === table)?.status === 'loaded',
        'sheet loaded',
      );
      await app.driver
        .findElement(
          By.css(`[data-testid="sheet-tab"][data-table="${table}"] [data-testid="tab-close"]`),
        )
        .click();
    };
    // Make the second active, close the third (not active): the second stays active.
    await app.driver
      .findElement(By.css(`[data-testid="sheet-tab"][data-table="${tabs[1].table}"]`))
      .click();
    await close(tabs[2].table, 2);
    tabs = await app.waitForTabs((t) => t.length === 2, 'two tabs left');
    assert.equal(activeTable(tabs), tabs[1].table);
    // Close the active one: the first remaining becomes active.
    await close(tabs[1].table, 2);
    tabs = await app.waitForTabs((t) => t.length === 1, 'one tab left');
    assert.ok(tabs[0].active);
    const closed = await app.invoke('invoke_info', { table: tabs[0].table });
    assert.ok('ok' in closed);
    await close(tabs[0].table, 3);
    await app.waitFor(
      async () =>
        (await app.driver.findElements(By.css('[data-testid="start-screen"]'))).length === 1,
      'start screen after the last tab',
    );
    const gone = await app.invoke('invoke_info', { table: tabs[0].table });
    assert.match(gone.err, /no such table/);
  });
});

describe('started without files', () => {
  let app;
  before(async () => {
    app = await launch([]);
  });
  after(async () => app?.close());

  it('shows the start screen', async () => {
    await app.waitFor(
      async () =>
        (await app.driver.findElements(By.css('[data-testid="start-screen"]'))).length === 1,
      'start screen',
    );
    const text = await app.driver.findElement(By.css('[data-testid="start-screen"]')).getText();
    for (const expected of [
      'Tabvista',
      'CSVファイルを簡単に操作できる「現実的CSVエディタ」ツール',
      'ファイルを選択',
      'ドラッグ&ドロップ',
      '新規CSV作成',
    ]) {
      assert.ok(text.includes(expected), `start screen shows ${expected}`);
    }
    await app.screenshot('start-screen-light');
  });

  it('keeps the window at least 800 × 480', async () => {
    await app.driver.manage().window().setRect({ width: 500, height: 300 });
    const size = await app.driver.executeScript('return [window.innerWidth, window.innerHeight]');
    assert.ok(size[0] >= 800 && size[1] >= 480, `inner size ${size}`);
    await app.driver.manage().window().setRect({ width: 800, height: 600 });
  });

  it('follows the desktop between light and dark', async () => {
    const theme = () =>
      app.driver.executeScript(
        'return [document.documentElement.dataset.bsTheme, getComputedStyle(document.body).backgroundColor]',
      );
    await app.shell('test_prefer_dark', { dark: true });
    await app.waitFor(async () => (await theme())[0] === 'dark', 'dark theme');
    await app.screenshot('start-screen-dark');
    await app.shell('test_prefer_dark', { dark: false });
    await app.waitFor(async () => (await theme())[0] === 'light', 'light theme');
  });

  it('opens the file chosen in the open dialog and makes it active', async () => {
    await app.driver.findElement(By.css('[data-testid="open-file"]')).click();
    await chooseInOpenDialog(sales);
    let tabs = await app.waitForTabs((t) => t.length === 1 && t[0].status === 'loaded', 'one tab');
    assert.equal(tabs[0].label, 'sales.csv');
    assert.ok(tabs[0].active);
    // Two files dropped together are listed in the order given.
    await dropFiles([staff, third]);
    tabs = await app.waitForTabs(
      (t) => t.length === 3 && t.every((tab) => tab.status === 'loaded'),
      'three tabs',
    );
    assert.deepEqual(
      tabs.map((t) => t.label),
      ['sales.csv', 'staff_mem....csv', 'c.csv'],
    );
    assert.ok(tabs[0].active);
    await app.screenshot('sheet-view-light');
    await app.shell('test_prefer_dark', { dark: true });
    await app.waitFor(
      async () =>
        (await app.driver.executeScript('return document.documentElement.dataset.bsTheme')) ===
        'dark',
      'dark theme',
    );
    await app.screenshot('sheet-view-dark');
    await app.shell('test_prefer_dark', { dark: false });
  });

  it('creates a blank sheet from the new-sheet dialog without switching', async () => {
    const before = await app.tabs();
    const dialogs = () => app.driver.findElements(By.css('[data-testid="new-sheet-dialog"]'));
    // Escape closes it like "キャンセル", although the page keeps Escape from the web view.
    await app.driver.findElement(By.css('[data-testid="add-sheet"]')).click();
    await app.waitFor(async () => (await dialogs()).length === 1, 'new-sheet dialog');
    await app.driver.findElement(By.css('[data-testid="new-sheet-columns"]')).sendKeys('\uE00C');
    await app.waitFor(async () => (await dialogs()).length === 0, 'dialog closed by Escape');
    await app.driver.findElement(By.css('[data-testid="add-sheet"]')).click();
    const columns = await app.driver.findElement(By.css('[data-testid="new-sheet-columns"]'));
    const records = await app.driver.findElement(By.css('[data-testid="new-sheet-records"]'));
    const create = await app.driver.findElement(By.css('[data-testid="new-sheet-create"]'));
    const setValue = async (input, value) => {
      await input.sendKeys('\uE009a', '\uE003');
      if (value !== '') await input.sendKeys(value);
    };
    await setValue(columns, '51');
    assert.equal(await create.isEnabled(), false);
    await setValue(columns, '3');
    await setValue(records, '7');
    assert.equal(await create.isEnabled(), true);
    await create.click();
    const tabs = await app.waitForTabs((t) => t.length === before.length + 1, 'blank sheet tab');
    const blank = tabs.at(-1);
    assert.equal(blank.label, '新しいシート (3列×7行)');
    assert.equal(activeTable(tabs), activeTable(before));
    await app.waitFor(
      async () => (await app.invoke('invoke_info', { table: blank.table })).ok?.total === 7,
      'seven blank rows',
    );
    const info = await app.invoke('invoke_info', { table: blank.table });
    assert.equal(info.ok.columns.filter((c) => /^col_\d+$/.test(c)).length, 3);
  });

  it('marks a sheet whose import fails and says why', async () => {
    // A folder is no file: the import fails after the sheet was listed.
    await dropFiles([dir]);
    const tabs = await app.waitForTabs(
      (t) => t.some((tab) => tab.status === 'failed'),
      'failed tab',
    );
    const failed = tabs.find((tab) => tab.status === 'failed');
    const label = await app.driver.findElement(
      By.css(`[data-testid="sheet-tab"][data-table="${failed.table}"] [data-testid="tab-label"]`),
    );
    await app.driver.actions().move({ origin: label }).perform();
    const tooltip = await app.waitFor(async () => {
      const shown = await app.driver.findElements(By.css('.tooltip'));
      return shown.length ? shown[0].getText() : null;
    }, 'tooltip of the failed tab');
    // The whole name, then why the import failed.
    assert.ok(tooltip.startsWith(path.basename(dir)), tooltip);
    assert.ok(tooltip.length > path.basename(dir).length, tooltip);
  });
});
