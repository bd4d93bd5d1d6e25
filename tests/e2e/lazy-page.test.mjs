// A page of a million rows on the real window: "全て" shows them all at once, Control+End reaches
// the last one, an edit far down is applied, a paste runs past the end, and the search counts the
// matches of rows never fetched along with the rows the grid holds itself.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { By, launch, tempDir, writeCsv } from './support/app.mjs';
import { Origin } from 'selenium-webdriver';
import {
  Key,
  apply,
  openOne,
  cellText,
  choosePageSize,
  clickCell,
  rowHeader,
  textOf,
  typeKeys,
  waitForCell,
  waitForGrid,
  pressWithControl,
} from './support/grid.mjs';

const ROWS = 1_000_000;
const dir = tempDir();
// Column B holds "zulu…" on every thousandth row: 1,000 matches, spread over the whole sheet.
const lines = Array.from({ length: ROWS }, (_, i) => {
  const n = i + 1;
  return `${n},${n % 1000 === 0 ? `zulu${n}` : `w${n % 7}`}`;
});

describe('a page of a million rows', () => {
  let app;
  let table;
  before(async () => {
    const file = writeCsv(dir, 'million.csv', lines);
    app = await launch([file]);
    [{ table }] = await app.waitForTabs(
      (tabs) => tabs.length === 1 && tabs[0].status === 'loaded',
      'the million rows imported',
      180_000,
    );
    await waitForGrid(app, (s) => s.rows === 1000, 'first page');
  });
  after(async () => app?.close());

  it('shows every row with 全て and reaches the last with Control+End', async () => {
    await choosePageSize(app, 0);
    const state = await waitForGrid(app, (s) => s.rows === ROWS, 'all rows');
    assert.equal(state.range, '1-1,000,000件');
    await clickCell(app, 0, 0);
    await pressWithControl(app, Key.END);
    await waitForCell(app, 0, ROWS - 1, String(ROWS), 10_000);
    assert.equal(await rowHeader(app, ROWS - 1), '1,000,000');
    assert.equal(await rowHeader(app, ROWS - 2), '999,999');
    await app.screenshot('lazy-page-last-row');
  });

  it('applies an edit of row 999,999 and reads it back', async () => {
    await clickCell(app, 1, ROWS - 2);
    await typeKeys(app, 'edited far down', Key.ENTER);
    await apply(app);
    const answer = await app.invoke('invoke_select', {
      table,
      columns: ['col_1', 'col_2'],
      offset: ROWS - 2,
      limit: 1,
      order: {},
      filters: [],
    });
    assert.deepEqual(answer.ok.data, [['999999', 'edited far down']]);
    // The page came back after applying, still at its end.
    await waitForCell(app, 1, ROWS - 2, 'edited far down', 10_000);
  });

  it('pastes past the end and searches the rows never fetched with the rows added', async () => {
    execFileSync('xclip', ['-selection', 'clipboard', '-i'], {
      input: 'p1\tzulu-pasted\np2\tzulu-too\n',
      stdio: ['pipe', 'ignore', 'ignore'],
    });
    await clickCell(app, 0, ROWS - 1);
    await pressWithControl(app, 'v');
    await waitForGrid(
      app,
      (s) => s.rows === ROWS + 1 && s.applyEnabled,
      'a row added by the paste',
    );
    assert.equal(await rowHeader(app, ROWS), '[new]');
    await waitForCell(app, 1, ROWS, 'zulu-too');

    // 1,000 stored matches, one of them pasted over (still a match), and the row added.
    await pressWithControl(app, 'f');
    const field = await app.waitFor(
      async () => (await app.driver.findElements(By.css('[data-testid="search-text"]')))[0] ?? null,
      'search bar',
    );
    const counter = async () =>
      textOf(app, await app.driver.findElement(By.css('[data-testid="search-counter"]')));
    const currentCell = () =>
      app.driver.findElement(By.css('[data-testid="grid"]')).getAttribute('data-current-cell');
    await field.sendKeys('ZULU', Key.ENTER);
    await app.waitFor(async () => (await counter()) === '1/1,001', 'counter 1/1,001', 10_000);
    assert.equal(await currentCell(), '1:999');
    await field.sendKeys(Key.SHIFT, Key.ENTER);
    await app.waitFor(async () => (await counter()) === '1,001/1,001', 'counter at the last match');
    assert.equal(await currentCell(), '1:1000000');
    await field.sendKeys(Key.SHIFT, Key.ENTER);
    await app.waitFor(async () => (await counter()) === '1,000/1,001', 'counter at the pasted row');
    assert.equal(await currentCell(), '1:999999');
    assert.equal(await cellText(app, 1, ROWS - 1), 'zulu-pasted');
    await app.screenshot('lazy-page-search');
    await field.sendKeys(Key.ESCAPE);

    await apply(app);
    const answer = await app.invoke('invoke_select', {
      table,
      columns: ['col_1', 'col_2'],
      offset: ROWS - 1,
      limit: 2,
      order: {},
      filters: [],
    });
    assert.deepEqual(answer.ok.data, [
      ['p1', 'zulu-pasted'],
      ['p2', 'zulu-too'],
    ]);
  });
});

describe('a copy of rows never fetched', () => {
  let app;
  before(async () => {
    const file = writeCsv(
      dir,
      'thousand.csv',
      Array.from({ length: 1000 }, (_, i) => `v${i + 1},x`),
    );
    ({ app } = await openOne(file));
    await waitForGrid(app, (s) => s.rows === 1000, 'the page of 1,000 rows');
  });
  after(async () => app?.close());

  it('copies a whole column with every value, and sums it in the status bar', async () => {
    // Only the rows near the top are fetched: a column header selects all 1,000.
    const box = await app.waitFor(
      () => app.driver.executeScript('return window.__tabvistaGrid?.bounds(0, -1) ?? null'),
      'header bounds',
      5_000,
    );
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
    await pressWithControl(app, 'c');
    const expected = Array.from({ length: 1000 }, (_, i) => `v${i + 1}`).join('\n');
    await app.waitFor(
      async () => (await app.shell('clipboard_text')) === expected,
      'the whole column copied',
      10_000,
    );
    const summary = () =>
      app.driver.executeScript(
        `return [...document.querySelectorAll('[data-testid="selection-summary"] span')].map((s) => s.textContent)`,
      );
    await app.waitFor(
      async () => (await summary()).includes('個数: 1,000'),
      'the status bar counts 1,000 values',
    );
  });
});
