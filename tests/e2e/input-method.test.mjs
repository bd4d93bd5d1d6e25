// Typing Japanese into the grid through a real input method: the first key of the word is
// composed like the rest, and the converted word is what the cell and then the table hold.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { By, launch, tempDir, writeCsv } from './support/app.mjs';
import { clickCell, toolbar, waitForCell, waitForGrid } from './support/grid.mjs';
import { focus, waitForWindow } from './support/desktop.mjs';
import { inputMethodEnv, startInputMethod } from './support/input-method.mjs';

// Every word's first key races the web view's own handling of the editor that opens for it, so
// the scenario types a word into each of several cells.
const ROWS = 5;
const COLUMNS = 2;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// From now on the page notes what the cell input sees, for a failure message: which keys reached
// it while composing and which as plain letters.
async function traceInput(app) {
  await app.driver.executeScript(`
    const input = document.querySelector('[data-testid="cell-input"]');
    window.__inputTrace = [];
    if (input.dataset.traced) return;
    input.dataset.traced = "true";
    const note = (text) => window.__inputTrace.push(Math.round(performance.now()) + " " + text);
    input.addEventListener("keydown", (e) =>
      note("keydown " + e.key + " " + e.keyCode + " value=" + JSON.stringify(input.value)), true);
    for (const name of ["compositionstart", "compositionend", "focus", "blur"])
      input.addEventListener(name, (e) => note(name + " " + JSON.stringify(e.data ?? "")), true);
    input.addEventListener("input", (e) =>
      note("input " + e.inputType + " value=" + JSON.stringify(input.value)), true);`);
}

describe('typing through a Japanese input method', () => {
  let app;
  let table;
  let ime;
  before(async () => {
    ime = await startInputMethod();
    const lines = Array.from({ length: ROWS }, (_, row) => `a${row},b${row}`);
    const file = writeCsv(tempDir(), 'ime.csv', lines);
    app = await launch([file], inputMethodEnv);
    ({ table } = (
      await app.waitForTabs(
        (tabs) => tabs.length === 1 && tabs[0].status === 'loaded',
        'one loaded sheet',
      )
    )[0]);
    await waitForGrid(app, (s) => s.rows === ROWS, `${ROWS} rows`);
  });
  after(async () => {
    await app?.close();
    ime?.stop();
  });

  it('composes from the first key into the selected cell', async () => {
    for (let row = 0; row < ROWS; row++) {
      for (let column = 0; column < COLUMNS; column++) {
        await clickCell(app, column, row);
        await traceInput(app);
        // A person's first key comes a moment after the click; the web view tells the input
        // method about the newly focused field a little after the page has it.
        await sleep(150);
        ime.type('nihon');
        ime.keys('space'); // convert にほん
        ime.keys('Return'); // accept 日本
        ime.keys('Return'); // commit the cell
        try {
          await waitForCell(app, column, row, '日本');
        } catch (error) {
          const trace = await app.driver.executeScript('return window.__inputTrace');
          throw new Error(`${error.message}\n${trace.join('\n')}`);
        }
      }
    }
    await waitForGrid(app, (s) => s.applyEnabled, 'edits waiting');
    await toolbar(app, 'apply');
    await waitForGrid(app, (s) => !s.applyEnabled, 'applied');
    const answer = await app.invoke('invoke_query_console', {
      query: `SELECT col_1, col_2 FROM "${table}" ORDER BY id`,
    });
    assert.deepEqual(
      answer.ok,
      Array.from({ length: ROWS }, () => ['日本', '日本']),
    );
  });

  it("composes into the SQL console's editor", async () => {
    const main = await app.driver.getWindowHandle();
    const version = await app.shell('version');
    await toolbar(app, 'open-console');
    const handles = await app.waitFor(async () => {
      const all = await app.driver.getAllWindowHandles();
      return all.length === 2 ? all : null;
    }, 'the console window');
    await app.driver.switchTo().window(handles.find((handle) => handle !== main));
    const editor = await app.waitFor(
      async () =>
        (await app.driver.findElements(By.css('[data-testid="sql-editor-content"]')))[0] ?? null,
      'the editor',
    );
    // Keys from the desktop go to the window that has the focus, which a new window does not get
    // by itself without a window manager.
    focus(await waitForWindow(`Tabvista v${version} - SQL Editor`));
    await editor.click();
    await sleep(300);
    ime.type('nihon');
    ime.keys('space'); // convert にほん
    ime.keys('Return'); // accept 日本
    const text = () =>
      app.driver.executeScript(
        `return document.querySelector('[data-testid="sql-editor-content"]').textContent`,
      );
    let last = null;
    await app
      .waitFor(async () => (last = await text()) === '日本', '日本 in the editor', 5_000)
      .catch(() => assert.fail(`the editor holds ${JSON.stringify(last)}`));
    await app.driver.close();
    await app.driver.switchTo().window(main);
  });
});
