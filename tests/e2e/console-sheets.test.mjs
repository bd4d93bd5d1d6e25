// The SQL console's list of the main window's open sheets, on the real program: every sheet's
// tab name, file, table and columns, kept up to date as the main window renames and closes
// sheets; a click writes a quoted name at the editor's cursor, and the editor completes table
// names from the same list.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { By, launch, tempDir, writeCsv } from './support/app.mjs';
import { Key, toolbar, waitForDialog, waitForDialogsClosed } from './support/grid.mjs';

const dir = tempDir();
const sub = path.join(dir, '売上データ');
fs.mkdirSync(sub);

describe('the console knows the sheets', () => {
  let app;
  let tables;
  let mainHandle;
  let consoleHandle;
  const fruit = writeCsv(sub, 'fruit.csv', ['りんご,120,赤', 'みかん,80,橙', 'ぶどう,300,紫']);
  const towns = writeCsv(dir, 'towns.csv', ['東京,1', '大阪,2']);

  before(async () => {
    app = await launch([fruit, towns]);
    const tabs = await app.waitForTabs(
      (all) => all.length === 2 && all.every((tab) => tab.status === 'loaded'),
      'two loaded sheets',
    );
    tables = tabs.map((tab) => tab.table);
    mainHandle = await app.driver.getWindowHandle();
  });
  after(async () => app?.close());

  const toMain = () => app.driver.switchTo().window(mainHandle);
  const toConsole = () => app.driver.switchTo().window(consoleHandle);
  const find = (testId) => app.driver.findElement(By.css(`[data-testid="${testId}"]`));
  const findAll = (testId) => app.driver.findElements(By.css(`[data-testid="${testId}"]`));
  // The list as the console shows it, one record per sheet.
  const listed = () =>
    app.driver.executeScript(`
      return [...document.querySelectorAll('[data-testid="console-sheet"]')].map((item) => {
        const one = (id) => item.querySelector('[data-testid="' + id + '"]');
        return {
          table: item.dataset.table,
          label: one('console-sheet-label').textContent,
          file: one('console-sheet-file')?.textContent ?? null,
          folder: one('console-sheet-file')?.title ?? null,
          tableButton: one('console-sheet-table').textContent,
          columns: [...item.querySelectorAll('[data-testid="console-sheet-column"]')].map(
            (button) => [
              button.dataset.column,
              button.querySelector('[data-testid="console-sheet-column-name"]')?.textContent ?? null,
            ],
          ),
        };
      });`);
  const waitForList = async (predicate, message) => {
    let last = null;
    try {
      return await app.waitFor(async () => predicate((last = await listed())) && last, message);
    } catch {
      assert.fail(`${message}; the list was ${JSON.stringify(last)}`);
    }
  };
  const editorText = () =>
    app.driver.executeScript(
      `return document.querySelector('[data-testid="sql-editor-content"]').textContent`,
    );
  const replaceQuery = async (query) => {
    const editor = await find('sql-editor-content');
    await editor.click();
    await editor.sendKeys(Key.chord(Key.CONTROL, 'a'), Key.BACK_SPACE);
    if (query) await editor.sendKeys(query);
  };
  const text = (testId) =>
    app.driver.executeScript(
      `return document.querySelector('[data-testid="${testId}"]')?.textContent ?? null`,
    );
  const completions = async () =>
    (await app.driver.findElements(By.css('.cm-tooltip-autocomplete li[role="option"]'))).length;
  const sheetButton = async (table, testId, column) =>
    app.driver.findElement(
      By.css(
        `[data-testid="console-sheet"][data-table="${table.replaceAll('"', '\\"')}"] ` +
          `[data-testid="${testId}"]${column ? `[data-column="${column}"]` : ''}`,
      ),
    );
  // Runs the editor's query and gives the cells of its result.
  const runAndRead = async (count) => {
    await (await find('console-run')).click();
    await app.waitFor(
      async () => (await findAll('console-tab-result')).length === count,
      `result #${count}`,
    );
    let cells = null;
    await app.waitFor(async () => {
      cells = await app.driver.executeScript(
        `return [...document.querySelectorAll('[data-testid="result-grid"] td')].map((td) => td.textContent)`,
      );
      return cells.length > 0;
    }, 'the result cells');
    return cells;
  };

  it('lists every open sheet with its tab name, file, folder, table and columns', async () => {
    await toolbar(app, 'open-console');
    consoleHandle = await app.waitFor(async () => {
      const all = await app.driver.getAllWindowHandles();
      return all.length === 2 ? all.find((handle) => handle !== mainHandle) : null;
    }, 'the console window');
    await toConsole();
    const list = await waitForList((l) => l.length === 2, 'two sheets');
    assert.deepEqual(list, [
      {
        table: tables[0],
        label: 'fruit.csv',
        file: 'fruit.csv',
        folder: sub,
        tableButton: tables[0],
        columns: [
          ['col_1', null],
          ['col_2', null],
          ['col_3', null],
        ],
      },
      {
        table: tables[1],
        label: 'towns.csv',
        file: 'towns.csv',
        folder: dir,
        tableButton: tables[1],
        columns: [
          ['col_1', null],
          ['col_2', null],
        ],
      },
    ]);
  });

  const renamed = '売上 "2024"';

  it("shows the main window's rename of a table and its columns", async () => {
    await toMain();
    await toolbar(app, 'advanced');
    const dialog = await waitForDialog(app, 'advanced-settings-dialog');
    const name = await dialog.findElement(By.css('[data-testid="advanced-table-name"]'));
    await name.sendKeys(Key.chord(Key.CONTROL, 'a'), Key.BACK_SPACE);
    await name.sendKeys(renamed);
    const [first] = await dialog.findElements(By.css('[data-testid="advanced-column-name"]'));
    await first.sendKeys(Key.chord(Key.CONTROL, 'a'), Key.BACK_SPACE);
    await first.sendKeys('品名');
    await (await dialog.findElement(By.css('[data-testid="advanced-apply"]'))).click();
    await waitForDialogsClosed(app);
    await app.waitForTabs((all) => all[0]?.table === renamed, 'the renamed table');

    await toConsole();
    const list = await waitForList(
      (l) => l[0]?.table === renamed && l[0].columns[0][1] === '品名',
      'the new names',
    );
    assert.equal(list[0].tableButton, renamed);
    assert.equal(list[0].label, 'fruit.csv');
    assert.deepEqual(list[0].columns, [
      ['col_1', '品名'],
      ['col_2', null],
      ['col_3', null],
    ]);
    assert.equal(list[1].table, tables[1]);
    await app.screenshot('console-sheets');
  });

  it('writes a clicked name, quoted where needed, at the cursor, and the statement runs', async () => {
    await replaceQuery('SELECT sum() FROM ');
    await (await sheetButton(renamed, 'console-sheet-table')).click();
    assert.equal(await editorText(), 'SELECT sum() FROM "売上 ""2024"""');
    // The cursor goes back between the brackets; the column's name goes there.
    const editor = await find('sql-editor-content');
    await editor.sendKeys(Key.HOME, ...Array(11).fill(Key.ARROW_RIGHT));
    await (await sheetButton(renamed, 'console-sheet-column', 'col_2')).click();
    assert.equal(await editorText(), 'SELECT sum(col_2) FROM "売上 ""2024"""');
    const cells = await runAndRead(1);
    assert.ok(cells.includes('500'), `the sum in ${JSON.stringify(cells)}`);
  });

  it('completes a table name from its first letters', async () => {
    await (await find('console-tab-editor')).click();
    const prefix = tables[1].slice(0, 3);
    await replaceQuery(`SELECT count(*) FROM ${prefix}`);
    const option = await app.waitFor(async () => {
      const options = await app.driver.findElements(
        By.css('.cm-tooltip-autocomplete li[role="option"]'),
      );
      for (const candidate of options) {
        const label = await candidate.findElement(By.css('.cm-completionLabel')).getText();
        if (label === tables[1]) return candidate;
      }
      return null;
    }, 'the table offered');
    assert.match(await option.getText(), /towns\.csv/);
    await option.click();
    assert.equal(await editorText(), `SELECT count(*) FROM ${tables[1]}`);
    const cells = await runAndRead(2);
    assert.ok(cells.includes('2'), `the count in ${JSON.stringify(cells)}`);
  });

  it('closes the list of completions when the statement runs', async () => {
    await (await find('console-tab-editor')).click();
    const prefix = tables[1].slice(0, 3);
    // Open when 実行 is clicked: that button takes no focus in WebKit, so the editor keeps it.
    await replaceQuery(`SELECT count(*) FROM ${prefix}`);
    await app.waitFor(async () => (await completions()) > 0, 'the list open');
    await (await find('console-run')).click();
    await app.waitFor(async () => (await completions()) === 0, 'the list closed by 実行');
    await app.waitFor(async () => (await findAll('console-notice')).length === 1, 'refused');
    await (await find('console-notice')).findElement(By.css('.btn-close')).click();
    await app.waitFor(async () => (await findAll('console-notice')).length === 0, 'dismissed');

    // Run by Control+Enter right after the last key: the list, asked a moment after that key,
    // opens after the run started, and must not stay over the text either.
    await replaceQuery('');
    await (
      await find('sql-editor-content')
    ).sendKeys(`SELECT count(*) FROM ${prefix}`, Key.chord(Key.CONTROL, Key.ENTER));
    await app.waitFor(
      async () => (await text('console-notice'))?.includes(prefix),
      'the second run refused',
    );
    await new Promise((resolve) => setTimeout(resolve, 1_000));
    assert.equal(await completions(), 0, 'a list left open over the text');
    // Asked for by the user on the same text, the list opens.
    await (await find('sql-editor-content')).sendKeys(Key.chord(Key.CONTROL, Key.SPACE));
    await app.waitFor(async () => (await completions()) > 0, 'the list asked for by Control+Space');
  });

  it('follows the theme and drops a sheet closed in the main window', async () => {
    await (await find('console-tab-editor')).click();
    await toMain();
    await app.shell('test_prefer_dark', { dark: true });
    await toConsole();
    await app.waitFor(
      async () =>
        (await app.driver.executeScript('return document.documentElement.dataset.bsTheme')) ===
        'dark',
      'dark console',
    );
    await app.screenshot('console-sheets-dark');
    await toMain();
    await app.shell('test_prefer_dark', { dark: false });
    await app.driver
      .findElement(
        By.css(`[data-testid="sheet-tab"][data-table="${tables[1]}"] [data-testid="tab-close"]`),
      )
      .click();
    await app.waitForTabs((all) => all.length === 1, 'one sheet left');
    await toConsole();
    await waitForList((l) => l.length === 1 && l[0].table === renamed, 'one sheet listed');
  });
});
