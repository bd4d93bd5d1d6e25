// The search bar moves the view to the match it selects, on the real window: on a page of 1,000
// rows whose rows have different heights (cells of several lines), and on a "全て" page of
// 120,000 rows that are fetched only as they come into view, whose rows on their way show their
// number and a loading mark.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { By, launch, tempDir, writeCsv } from './support/app.mjs';
import {
  Key,
  choosePageSize,
  clickCell,
  openOne,
  rowHeader,
  textOf,
  toolbar,
  waitForCell,
  waitForGrid,
  pressWithControl,
} from './support/grid.mjs';

const dir = tempDir();

const counter = async (app) =>
  textOf(app, await app.driver.findElement(By.css('[data-testid="search-counter"]')));

async function openSearch(app, text) {
  // From the top left, where the first cell can be clicked.
  await app.driver.executeScript('document.querySelector(".dvn-scroller")?.scrollTo(0, 0)');
  await app.waitFor(
    () =>
      app.driver.executeScript(`
      const box = window.__tabvistaGrid?.bounds(0, 0);
      const area = document.querySelector(".dvn-scroller")?.getBoundingClientRect();
      return !!box && !!area && box.y >= area.top && box.x >= area.left;`),
    'the first cell in view',
  );
  await clickCell(app, 0, 0);
  await pressWithControl(app, 'f');
  const field = await app.waitFor(
    async () => (await app.driver.findElements(By.css('[data-testid="search-text"]')))[0] ?? null,
    'search bar',
  );
  await app.waitFor(
    () =>
      app.driver.executeScript(
        'return document.querySelector(\'[data-testid="search-bar"]\').getAnimations().length === 0',
      ),
    'search bar in place',
  );
  // The field keeps the text of the search before; its × empties it.
  if ((await field.getAttribute('value')) !== '') {
    await app.driver.findElement(By.css('[data-testid="search-clear"]')).click();
  }
  await field.sendKeys(text, Key.ENTER);
  return field;
}

// Where the selected cell is against the part of the grid that shows rows: below the column
// headers, above the horizontal scroll bar, right of the row headers.
async function selectedPlacement(app) {
  return app.driver.executeScript(`
    const grid = document.querySelector('[data-testid="grid"]');
    const current = grid.dataset.currentCell;
    if (!current) return null;
    const [column, row] = current.split(':').map(Number);
    const box = window.__tabvistaGrid.bounds(column, row);
    const scroller = grid.querySelector('.dvn-scroller');
    const area = scroller.getBoundingClientRect();
    return {
      row,
      column,
      top: box.y - area.top - 36,
      bottom: area.top + scroller.clientHeight - (box.y + box.height - 1),
      left: box.x - area.left - 100,
      right: area.left + scroller.clientWidth - (box.x + box.width - 1),
      scrollTop: scroller.scrollTop,
    };`);
}

// Waits until the selected cell is `row` and it lies wholly inside the view.
async function waitForMatchInView(app, row, message) {
  let last = null;
  try {
    return await app.driver.wait(async () => {
      last = await selectedPlacement(app);
      return last &&
        last.row === row &&
        last.top >= 0 &&
        last.bottom >= 0 &&
        last.left >= 0 &&
        last.right >= 0
        ? last
        : null;
    }, 5_000);
  } catch {
    throw new Error(`${message}: the selected cell is ${JSON.stringify(last)}`);
  }
}

describe('search on a page of 1,000 rows of different heights', () => {
  let app;
  // Row n (from 1): "row n" in A; every seventh row holds three lines in B, so that rows have
  // different heights; eight more columns reach beyond the window's width, "c n" in the last.
  const lines = Array.from({ length: 1000 }, (_, i) => {
    const n = i + 1;
    const b = n % 7 === 0 ? `"first ${n}\nsecond\nthird"` : `b${n}`;
    const wide = Array.from({ length: 7 }, (_, k) => `some wider value ${k} ${n}`);
    return [`row ${n}`, b, ...wide, `c${n}`].join(',');
  });
  before(async () => {
    ({ app } = await openOne(writeCsv(dir, 'rows.csv', lines)));
    // A page shown while the import still ran keeps the rows it had; a reload shows them all.
    const state = await waitForGrid(app, (s) => s.rows > 0, 'the first rows');
    if (state.rows !== 1000) await toolbar(app, 'reload');
    await waitForGrid(app, (s) => s.rows === 1000, 'the page of 1,000 rows');
  });
  after(async () => app?.close());

  it('scrolls each match it steps to into view, and leaves the view when the match is in it', async () => {
    const field = await openSearch(app, 'row 5');
    // row 5, rows 50-59 and rows 500-599: 111 matches, all in A.
    await app.waitFor(async () => (await counter(app)) === '1/111', 'counter 1/111');
    await waitForMatchInView(app, 4, 'first match');
    for (let step = 2; step <= 13; step++) await field.sendKeys(Key.ENTER);
    await app.waitFor(async () => (await counter(app)) === '13/111', 'counter 13/111');
    // The thirteenth is row 501, some 15,000 px below the top.
    const far = await waitForMatchInView(app, 500, 'after thirteen steps');
    await app.screenshot('search-view-row-501');

    // Row 500 sits just above 501, in view: the view stays where it is.
    await field.sendKeys(Key.chord(Key.SHIFT, Key.ENTER));
    await app.waitFor(async () => (await counter(app)) === '12/111', 'counter 12/111');
    const near = await waitForMatchInView(app, 499, 'one back');
    assert.equal(near.scrollTop, far.scrollTop, 'the view moved for a match already in view');

    // Back to the first, at the top, and round to the last from there.
    for (let step = 12; step > 1; step--) await field.sendKeys(Key.chord(Key.SHIFT, Key.ENTER));
    await app.waitFor(async () => (await counter(app)) === '1/111', 'back at 1/111');
    await waitForMatchInView(app, 4, 'the first again');
    await field.sendKeys(Key.chord(Key.SHIFT, Key.ENTER));
    await app.waitFor(async () => (await counter(app)) === '111/111', 'the last match');
    await waitForMatchInView(app, 598, 'the last match');
    await field.sendKeys(Key.ESCAPE);
  });

  it('brings a match in the far right column into view', async () => {
    const field = await openSearch(app, 'c777');
    await app.waitFor(async () => (await counter(app)) === '1/1', 'one match');
    const placed = await waitForMatchInView(app, 776, 'the match in the last column');
    assert.equal(placed.column, 9);
    await field.sendKeys(Key.ESCAPE);
  });
});

describe('search on a page of all 120,000 rows', () => {
  const ROWS = 120_000;
  let app;
  before(async () => {
    // "zulu" on every 9,000th row, and three lines on every 13th row.
    const lines = Array.from({ length: ROWS }, (_, i) => {
      const n = i + 1;
      const b = n % 9000 === 0 ? `zulu${n}` : n % 13 === 0 ? `"x${n}\ny\nz"` : `w${n}`;
      return `${n},${b}`;
    });
    app = await launch([writeCsv(dir, 'all.csv', lines)]);
    await app.waitForTabs(
      (tabs) => tabs.length === 1 && tabs[0].status === 'loaded',
      'imported',
      60_000,
    );
    await waitForGrid(app, (s) => s.rows === 1000, 'first page');
    await choosePageSize(app, 0);
    await waitForGrid(app, (s) => s.rows === ROWS, 'all rows', 30_000);
  });
  after(async () => app?.close());

  it('numbers rows on their way by their place on the page', async () => {
    // Row 100,001 has never been near the view: its block was never asked for.
    assert.equal(await rowHeader(app, 100_000), '100,001');
    // Set again until it holds: the page loaded last may still put its own position back.
    await app.waitFor(
      () =>
        app.driver.executeScript(`
        const scroller = document.querySelector(".dvn-scroller");
        scroller.scrollTop = 2000000;
        return new Promise((done) => setTimeout(() => done(scroller.scrollTop > 1000000), 50));`),
      'scrolled far down',
    );
    await app.screenshot('lazy-rows-on-their-way');
    // The first row drawn down there, once fetched (the grid's accessibility table follows it).
    const first = await app.waitFor(
      () =>
        app.driver.executeScript(`
        const cell = [...document.querySelectorAll("[data-testid=grid] td[id^='glide-cell-1-']")]
          .find((td) => Number(td.id.split("-").pop()) > 50000 && td.textContent !== "");
        return cell ? Number(cell.id.split("-").pop()) : null;`),
      'rows far down fetched',
    );
    // Fetched, the header shows the row's own position, the same number here (stored order).
    await waitForCell(app, 0, first, String(first + 1));
    assert.equal(await rowHeader(app, first), (first + 1).toLocaleString('en-US'));
  });

  it('scrolls to each match forward and back, rows never fetched included', async () => {
    const field = await openSearch(app, 'ZULU');
    await app.waitFor(async () => (await counter(app)) === '1/13', 'counter 1/13', 10_000);
    await waitForMatchInView(app, 8999, 'first match');
    for (let k = 2; k <= 13; k++) {
      await field.sendKeys(Key.ENTER);
      await app.waitFor(async () => (await counter(app)) === `${k}/13`, `counter ${k}/13`);
      await waitForMatchInView(app, k * 9000 - 1, `match ${k}`);
    }
    await app.screenshot('search-view-all-rows');
    for (const k of [1, 13, 12]) {
      await field.sendKeys(k === 1 ? Key.ENTER : Key.chord(Key.SHIFT, Key.ENTER));
      await app.waitFor(async () => (await counter(app)) === `${k}/13`, `counter ${k}/13`);
      await waitForMatchInView(app, k * 9000 - 1, `match ${k} again`);
    }
  });
});
