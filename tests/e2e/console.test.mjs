// The SQL console window on the real program: opened from the sheet toolbar once, SQL typed into
// its editor with the keyboard, run by the button and by Control+Enter, results in tabs under
// their column names, a refused query told, a running query stopped, and a change made here seen
// by the main window's grid.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { By, launch, tempDir, writeCsv } from './support/app.mjs';
import {
  Key,
  openOne,
  toolbar,
  waitForCell,
  waitForGrid,
  pressWithControl,
} from './support/grid.mjs';

const dir = tempDir();

describe('the SQL console', () => {
  let app;
  let table;
  let mainHandle;
  let consoleHandle;
  before(async () => {
    ({ app, table } = await openOne(
      writeCsv(dir, 'people.csv', ['山田,30', '佐藤,25', '鈴木,41']),
    ));
    await waitForGrid(app, (s) => s.rows === 3, 'three rows');
    mainHandle = await app.driver.getWindowHandle();
  });
  after(async () => app?.close());

  const find = (testId) => app.driver.findElement(By.css(`[data-testid="${testId}"]`));
  const findAll = (testId) => app.driver.findElements(By.css(`[data-testid="${testId}"]`));
  const text = async (testId) =>
    app.driver.executeScript(
      `return document.querySelector('[data-testid="${testId}"]')?.textContent ?? null`,
    );
  const runButtonEnabled = async () => (await find('console-run')).isEnabled();
  const replaceQuery = async (query) => {
    const editor = await find('sql-editor-content');
    await editor.click();
    await editor.sendKeys(Key.chord(Key.CONTROL, 'a'), Key.BACK_SPACE);
    if (query) await editor.sendKeys(query);
  };
  const resultTabs = async () =>
    app.driver.executeScript(
      `return [...document.querySelectorAll('[data-testid="console-tab-result"]')].map((t) => t.textContent)`,
    );
  const waitForResults = async (count) =>
    app.waitFor(
      async () =>
        (await resultTabs()).length === count && !(await findAll('console-running')).length,
      `${count} result tabs`,
    );

  it('opens once from the toolbar; a second click brings the same window forward', async () => {
    await toolbar(app, 'open-console');
    const handles = await app.waitFor(async () => {
      const all = await app.driver.getAllWindowHandles();
      return all.length === 2 ? all : null;
    }, 'the console window');
    await toolbar(app, 'open-console');
    await new Promise((resolve) => setTimeout(resolve, 500));
    assert.equal((await app.driver.getAllWindowHandles()).length, 2);
    assert.deepEqual((await app.shell('list_windows')).sort(), ['editor-sql', 'main']);
    consoleHandle = handles.find((handle) => handle !== mainHandle);
    await app.driver.switchTo().window(consoleHandle);
    await app.waitFor(async () => (await findAll('sql-editor-content')).length === 1, 'the editor');
    assert.equal(await runButtonEnabled(), false);
    assert.match(await text('console-page'), /SQLクエリを入力してください/);
  });

  it('runs typed SQL with the button and with Control+Enter, one result tab each', async () => {
    await replaceQuery(`SELECT col_1 AS 名前, col_2 AS 年齢 FROM "${table}" ORDER BY col_2_real`);
    assert.equal(await runButtonEnabled(), true);
    assert.match(await text('console-tab-editor'), /編集中/);
    await (await find('console-run')).click();
    await waitForResults(1);
    assert.deepEqual(await resultTabs(), ['結果 #13行']);
    assert.equal(await text('console-result-rows'), '3行');
    assert.equal(await text('console-result-columns'), '2列');
    assert.match(await text('console-elapsed'), /^\d+ms$/);
    assert.equal(await text('console-result-count'), '1件の結果');
    await app.screenshot('console-result');
    // The grid's accessibility table follows its paint a moment later.
    let headers = null;
    await app
      .waitFor(
        async () => {
          headers = await app.driver.executeScript(
            `return [...document.querySelectorAll('[data-testid="result-grid"] th[role="columnheader"]')].map((th) => th.textContent).filter((h) => h !== "")`,
          );
          return JSON.stringify(headers) === '["名前","年齢"]';
        },
        'column names as headers',
        5_000,
      )
      .catch(() => assert.fail(`headers ${JSON.stringify(headers)}`));

    await (await find('console-tab-editor')).click();
    await replaceQuery('SELECT 1 AS one WHERE 0');
    await pressWithControl(app, Key.ENTER);
    await waitForResults(2);
    assert.equal(await text('console-result-rows'), '0行');
    assert.equal(await text('console-result-columns'), '1列');
    assert.equal(await text('console-result-count'), '2件の結果');
  });

  it('tells of a refused query and keeps it in the editor', async () => {
    await (await find('console-tab-editor')).click();
    await replaceQuery('SELEC 1');
    await (await find('console-run')).click();
    await app.waitFor(async () => (await findAll('console-notice')).length === 1, 'the refusal');
    assert.match(await text('console-notice'), /クエリを実行できませんでした: .*syntax error/);
    assert.equal((await resultTabs()).length, 2);
    assert.equal(
      await app.driver.executeScript(
        `return document.querySelector('[data-testid="sql-editor-content"]').textContent`,
      ),
      'SELEC 1',
    );
    await app.screenshot('console-error');
    await app.driver.switchTo().window(mainHandle);
    await app.shell('test_prefer_dark', { dark: true });
    await app.driver.switchTo().window(consoleHandle);
    await app.waitFor(
      async () =>
        (await app.driver.executeScript('return document.documentElement.dataset.bsTheme')) ===
        'dark',
      'dark theme',
    );
    await (await find('console-tab-result')).click();
    await app.screenshot('console-result-dark');
    await (await find('console-tab-editor')).click();
    await app.screenshot('console-editor-dark');
    await app.driver.switchTo().window(mainHandle);
    await app.shell('test_prefer_dark', { dark: false });
    await app.driver.switchTo().window(consoleHandle);
    await (await find('console-notice')).findElement(By.css('.btn-close')).click();
    await app.waitFor(
      async () => (await findAll('console-notice')).length === 0,
      'the notice dismissed',
    );
  });

  it('stops a query that never ends', async () => {
    await replaceQuery(
      'WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT count(*) FROM r',
    );
    await (await find('console-run')).click();
    const stop = await app.waitFor(
      async () => (await findAll('console-stop'))[0] ?? null,
      'the stop button',
    );
    // The statement holds the database: the stop gets through without waiting behind it.
    await stop.click();
    await app.waitFor(async () => (await text('console-notice')) === '中止しました', 'stopped');
    assert.equal((await resultTabs()).length, 2);
    assert.equal(await runButtonEnabled(), true);

    // One that never ends giving rows shows its first ones; stopped, it takes its tab with it.
    await replaceQuery(
      'WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT n FROM r',
    );
    await (await find('console-run')).click();
    await app.waitFor(
      async () =>
        (await resultTabs()).length === 3 && (await findAll('console-result-reading')).length === 1,
      'the first rows shown while it reads',
    );
    await (await find('console-stop')).click();
    await app.waitFor(
      async () => (await text('console-notice')) === '中止しました',
      'stopped after its first rows',
    );
    assert.equal((await resultTabs()).length, 2);
    assert.equal(await runButtonEnabled(), true);
  });

  it('clears the results, and a change it makes shows in the grid after a reload', async () => {
    await (await find('console-tab-result')).click();
    const shown = await app.driver.executeScript(
      `return Number(document.querySelector('[data-testid="result-grid"]').dataset.result)`,
    );
    assert.ok(
      'ok' in (await app.invoke('invoke_console_rows', { result: shown, offset: 0, limit: 1 })),
    );
    await (await find('console-options')).click();
    await (await find('console-clear')).click();
    await app.waitFor(async () => (await resultTabs()).length === 0, 'results cleared');
    assert.equal((await findAll('console-elapsed')).length, 0);
    assert.equal((await findAll('console-result-count')).length, 0);
    // The backend let go of them too.
    await app.waitFor(
      async () =>
        'err' in (await app.invoke('invoke_console_rows', { result: shown, offset: 0, limit: 1 })),
      'the result dropped',
    );

    await replaceQuery(`UPDATE "${table}" SET col_1 = '変更済み' WHERE col_1 = '佐藤'`);
    await (await find('console-run')).click();
    await waitForResults(1);
    await app.driver.switchTo().window(mainHandle);
    await toolbar(app, 'reload');
    await waitForCell(app, 0, 1, '変更済み');
  });
});

describe('a long console statement beside the main window', () => {
  const ROWS = 300_000;
  let app;
  let table;
  let mainHandle;
  let consoleHandle;
  before(async () => {
    const lines = Array.from({ length: ROWS }, (_, i) => `${i + 1},r${i + 1}`);
    app = await launch([writeCsv(dir, 'big.csv', lines)]);
    [{ table }] = await app.waitForTabs(
      (tabs) => tabs.length === 1 && tabs[0].status === 'loaded',
      'the big sheet imported',
      120_000,
    );
    await waitForGrid(app, (s) => s.rows === 1000 && s.range === '1-1,000件', 'the first page');
  });
  after(async () => app?.close());

  it('leaves the main window paging while only the console shows itself busy', async (t) => {
    mainHandle = await app.driver.getWindowHandle();
    await toolbar(app, 'open-console');
    consoleHandle = await app.waitFor(async () => {
      const all = await app.driver.getAllWindowHandles();
      return all.length === 2 ? all.find((handle) => handle !== mainHandle) : null;
    }, 'the console window');
    await app.driver.switchTo().window(consoleHandle);
    const editor = await app.waitFor(
      async () =>
        (await app.driver.findElements(By.css('[data-testid="sql-editor-content"]')))[0] ?? null,
      'the editor',
    );
    // Seconds of counting, reading the sheet for each of its hundred rows.
    await editor.click();
    await editor.sendKeys(
      'WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 8000000) ' +
        `SELECT n, (SELECT col_2 FROM "${table}" WHERE id = n / 80000) AS v FROM r WHERE n % 80000 = 0`,
    );
    const started = Date.now();
    await app.driver.findElement(By.css('[data-testid="console-run"]')).click();
    await app.waitFor(
      async () =>
        (await app.driver.findElements(By.css('[data-testid="console-running"]'))).length === 1,
      'the console busy',
    );

    await app.driver.switchTo().window(mainHandle);
    const asked = Date.now();
    await toolbar(app, 'page-next');
    const state = await waitForGrid(
      app,
      (s) => s.range === '1,001-2,000件',
      'the next page',
      30_000,
    );
    await waitForCell(app, 1, 0, 'r1001', 30_000);
    const waited = Date.now() - asked;
    // The blocks around the view follow, each as quick as the page.
    await waitForGrid(app, (s) => s.range === '1,001-2,000件', 'the page settled', 5_000);
    await app.screenshot('console-beside-main-window');
    await app.driver.switchTo().window(consoleHandle);
    const stillRunning =
      (await app.driver.findElements(By.css('[data-testid="console-running"]'))).length === 1;
    await app.screenshot('console-running-beside-main-window');
    t.diagnostic(`the next page came in ${waited} ms while the console ran`);
    assert.ok(waited < 2_000, `the next page took ${waited} ms (${JSON.stringify(state)})`);
    assert.ok(
      stillRunning,
      `the console statement ended within ${Date.now() - started} ms, before the page was checked`,
    );

    await app.waitFor(
      async () =>
        (await app.driver.findElements(By.css('[data-testid="console-tab-result"]'))).length === 1,
      "the console's result",
      120_000,
    );
    assert.equal(
      await app.driver.executeScript(
        `return document.querySelector('[data-testid="console-result-rows"]').textContent`,
      ),
      '100行',
    );
  });

  // The rows the result grid holds, and where a cell is drawn, as its test probe tells them.
  const held = (row, column) =>
    app.driver.executeScript(`return window.__tabvistaResult?.cell(${row}, ${column}) ?? null`);
  const inView = (row) =>
    app.driver.executeScript(`
      const box = window.__tabvistaResult?.bounds(0, ${row});
      const view = document.querySelector('[data-testid="result-grid"] .dvn-scroller')?.getBoundingClientRect();
      return !!box && !!view && box.y >= view.top && box.y + box.height <= view.bottom + 1;`);
  const pressInGrid = async (row, ...keys) => {
    const { x, y } = await app.driver.executeScript(`
      const box = window.__tabvistaResult.bounds(0, ${row});
      return { x: Math.round(box.x + box.width / 2), y: Math.round(box.y + box.height / 2) };`);
    await app.driver.actions({ async: true }).move({ origin: 'viewport', x, y }).click().perform();
    await pressWithControl(app, ...keys);
  };
  const text = (testId) =>
    app.driver.executeScript(
      `return document.querySelector('[data-testid="${testId}"]')?.textContent ?? null`,
    );

  it('shows every row of a 300,000-row result, scrolled to its last one and sorted', async () => {
    await app.driver.switchTo().window(consoleHandle);
    await (await app.driver.findElement(By.css('[data-testid="console-tab-editor"]'))).click();
    const editor = await app.driver.findElement(By.css('[data-testid="sql-editor-content"]'));
    await editor.click();
    await editor.sendKeys(Key.chord(Key.CONTROL, 'a'), Key.BACK_SPACE);
    // Each row waits for a short look further into the sheet, so that the statement reads for a
    // second or more after its first rows, however quick the machine.
    await editor.sendKeys(
      `SELECT col_1 AS n, col_2 AS name FROM "${table}" AS t WHERE (SELECT count(*) FROM ` +
        `(SELECT 1 FROM "${table}" AS u WHERE u.rowid >= t.rowid LIMIT 30)) > 0`,
    );
    // The first rows show before the statement has read the sheet to its end. WebDriver's polls
    // are too coarse under load to see that short while, so the page itself looks at every frame
    // and keeps what the new result's grid showed when its first row was first there.
    await app.driver.executeScript(`
      const before = document.querySelector('[data-testid="result-grid"]')?.dataset.result ?? null;
      window.__firstRows = null;
      const look = () => {
        const grid = document.querySelector('[data-testid="result-grid"]');
        const probe = window.__tabvistaResult;
        if (grid && probe && String(probe.result) === grid.dataset.result &&
            grid.dataset.result !== before && probe.cell(0, 1) === "r1") {
          window.__firstRows = { done: grid.dataset.done, rows: grid.dataset.rows };
          return;
        }
        requestAnimationFrame(look);
      };
      requestAnimationFrame(look);`);
    await app.driver.findElement(By.css('[data-testid="console-run"]')).click();
    const first = await app.waitFor(
      async () => app.driver.executeScript('return window.__firstRows'),
      'the first rows painted',
    );
    assert.equal(first.done, 'false', `the first rows came with all ${first.rows} rows`);
    await app.screenshot('console-result-first-rows');
    await app.waitFor(
      async () =>
        (await text('console-result-rows')) === '300,000行' &&
        (await app.driver.findElements(By.css('[data-testid="console-result-reading"]'))).length ===
          0,
      'every row stored',
      60_000,
    );
    assert.equal(await text('console-result-columns'), '2列');
    const tabs = await app.driver.executeScript(
      `return [...document.querySelectorAll('[data-testid="console-tab-result"]')].map((t) => t.textContent)`,
    );
    assert.deepEqual(tabs, ['結果 #1100行', '結果 #2300,000行']);

    await pressInGrid(0, Key.END);
    await app.waitFor(
      async () => (await held(ROWS - 1, 1)) === `r${ROWS}` && (await inView(ROWS - 1)),
      'the last row in view',
      15_000,
    );
    await app.screenshot('console-result-last-row');

    // Sorted down by the first column (a second click), in the backend: the last row is now 1.
    const header = await app.driver.executeScript(`
      const box = window.__tabvistaResult.bounds(0, -1);
      return { x: Math.round(box.x + box.width / 2), y: Math.round(box.y + box.height / 2) };`);
    for (let click = 0; click < 2; click++) {
      await app.driver
        .actions({ async: true })
        .move({ origin: 'viewport', ...header })
        .click()
        .perform();
      await new Promise((resolve) => setTimeout(resolve, 300));
    }
    await app.waitFor(async () => (await held(ROWS - 1, 0)) === '1', 'the sorted last row', 15_000);
    await pressInGrid(ROWS - 1, Key.HOME);
    await app.waitFor(
      async () => (await held(0, 0)) === String(ROWS) && (await inView(0)),
      'the sorted first row in view',
      15_000,
    );
    await app.screenshot('console-result-sorted');

    // A copy of every row, most of them never read into the window, in the order shown.
    await app.driver
      .actions({ async: true })
      .keyDown(Key.CONTROL)
      .keyDown(Key.SHIFT)
      .sendKeys(Key.END)
      .keyUp(Key.SHIFT)
      .keyUp(Key.CONTROL)
      .perform();
    await pressWithControl(app, 'c');
    await app.driver.switchTo().window(mainHandle);
    let copied = '';
    await app
      .waitFor(
        async () => (copied = (await app.shell('clipboard_text')) ?? '').split('\n').length >= ROWS,
        'every row on the clipboard',
        30_000,
      )
      .catch(() => assert.fail(`the clipboard holds ${copied.length} characters`));
    const lines = copied.split('\n');
    assert.deepEqual(
      [lines[0], lines[1], lines[ROWS - 1]],
      [`${ROWS}\tr${ROWS}`, `${ROWS - 1}\tr${ROWS - 1}`, '1\tr1'],
    );
    await app.driver.switchTo().window(consoleHandle);

    // Closing the window lets the backend drop its results.
    const shown = await app.driver.executeScript(
      `return Number(document.querySelector('[data-testid="result-grid"]').dataset.result)`,
    );
    await app.driver.close();
    await app.driver.switchTo().window(mainHandle);
    await app.waitFor(
      async () =>
        'err' in (await app.invoke('invoke_console_rows', { result: shown, offset: 0, limit: 1 })),
      'the results dropped with the window',
    );
  });
});
