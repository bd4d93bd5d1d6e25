// The sheet toolbar and column widths on the real program: a tooltip goes when its button turns
// disabled, the page-size button reads well in the dark theme, columns widen for a later page's
// longer values and never narrow again, a header sort asks before dropping edits, a filtered
// sheet is paged by the rows the filter passes, and another page opens at its top.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { By } from 'selenium-webdriver';
import { tempDir, writeCsv } from './support/app.mjs';
import {
  answerUnappliedEdits,
  clickHeaderButton,
  openOne,
  toolbar,
  typeIntoCell,
  waitForCell,
  waitForDialog,
  waitForDialogsClosed,
  waitForGrid,
} from './support/grid.mjs';

const dir = tempDir();
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Page 1 holds short values; on page 2 both columns hold long ones.
const lines = Array.from({ length: 2_500 }, (_, i) =>
  i < 1_000 ? `a${i},b${i}` : `${'long value '.repeat(2)}${i},${'other long value '.repeat(2)}${i}`,
);

const columnWidths = async (app) =>
  (
    await app.driver.executeScript(
      `return document.querySelector('[data-testid="grid"]').dataset.columnWidths`,
    )
  )
    .split(',')
    .map(Number);

describe('the sheet toolbar and column widths', () => {
  let app;
  before(async () => {
    ({ app } = await openOne(writeCsv(dir, 'pages.csv', lines)));
    await waitForGrid(app, (s) => s.rows === 1_000, 'first page');
  });
  after(async () => app?.close());

  // First, while no later page has been shown.
  // A column the user sized is left alone: the Vitest table of the width rule covers that.
  it("widens columns for a later page's longer values and never narrows them again", async () => {
    const [first, second] = await columnWidths(app);
    await toolbar(app, 'page-next');
    await waitForGrid(app, (s) => s.range === '1,001-2,000件', 'second page');
    const [widened, widenedB] = await columnWidths(app);
    assert.ok(widened > first, `column A is ${widened} px, was ${first} px`);
    assert.ok(widenedB > second, `column B is ${widenedB} px, was ${second} px`);

    // Back on the short values, nothing shrinks.
    await toolbar(app, 'page-first');
    await waitForGrid(app, (s) => s.range === '1-1,000件', 'first page');
    assert.deepEqual(await columnWidths(app), [widened, widenedB]);
  });

  it("hides a button's tooltip when the button turns disabled under the pointer", async () => {
    await toolbar(app, 'page-first');
    await waitForGrid(app, (s) => s.range === '1-1,000件', 'first page');
    const next = await app.driver.findElement(By.css('[data-testid="page-next"]'));
    const tooltips = () => app.driver.findElements(By.css('.tooltip'));
    await app.driver.actions({ async: true }).move({ origin: next }).perform();
    await app.waitFor(
      async () => (await tooltips()).length === 1,
      "the next button's tooltip",
      5_000,
    );
    await next.click();
    await waitForGrid(app, (s) => s.range === '1,001-2,000件', 'second page');
    await next.click();
    await waitForGrid(app, (s) => s.range === '1,501-2,500件' && !s.nextEnabled, 'last page');
    // The pointer has not moved; the button under it is disabled now.
    await app.waitFor(async () => (await tooltips()).length === 0, 'tooltip gone', 3_000);
    await toolbar(app, 'page-first');
    await waitForGrid(app, (s) => s.range === '1-1,000件', 'first page again');
  });

  it('asks before a header sort drops edits', async () => {
    await typeIntoCell(app, 0, 0, 'edited');
    await waitForGrid(app, (s) => s.applyEnabled, 'an edit waiting');
    await clickHeaderButton(app, 0, 'down');
    await answerUnappliedEdits(app, 'キャンセル');
    await waitForCell(app, 0, 0, 'edited');
    await clickHeaderButton(app, 0, 'down');
    await answerUnappliedEdits(app, 'このまま続ける');
    await waitForGrid(app, (s) => !s.applyEnabled, 'sorted, the edit dropped');
    // Text descending: the long values of page 2 come before the short ones.
    await waitForCell(app, 0, 0, 'long value long value 2499');
  });

  it('reads the page-size button in the dark theme with enough contrast', async () => {
    await app.shell('test_prefer_dark', { dark: true });
    await app.waitFor(
      () => app.driver.executeScript("return document.documentElement.dataset.bsTheme === 'dark'"),
      'dark theme',
      5_000,
    );
    await sleep(300);
    const ratio = await app.driver.executeScript(`
      const parse = (text) => text.match(/[\\d.]+/g).map(Number);
      const luminance = ([r, g, b]) => {
        const channel = (c) => { c /= 255; return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4; };
        return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
      };
      const button = document.querySelector('[data-testid="page-size"]');
      let background = null;
      for (let node = button; node && !background; node = node.parentElement) {
        const value = parse(getComputedStyle(node).backgroundColor);
        if (value.length < 4 || value[3] > 0) background = value;
      }
      const [a, b] = [luminance(parse(getComputedStyle(button).color)), luminance(background)];
      return (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);`);
    assert.ok(ratio >= 4.5, `contrast ${ratio.toFixed(2)}:1`);
    await app.shell('test_prefer_dark', { dark: false });
  });
});

// Column B holds "keep" on the first 150 of 2,502 rows.
const filtered = Array.from({ length: 2_502 }, (_, i) => `${i + 1},${i < 150 ? 'keep' : 'drop'}`);

async function filterColumnB(app, value) {
  await clickHeaderButton(app, 1, 'filter');
  const dialog = await waitForDialog(app, 'sort-filter-dialog');
  const within = (id) => dialog.findElement(By.css(`[data-testid="${id}"]`));
  for (const remove of await dialog.findElements(By.css('[data-testid="filter-delete"]')))
    await remove.click();
  if (value !== null) {
    await within('filter-add-first').click();
    await within('filter-value').sendKeys(value);
  }
  await within('sort-filter-apply').click();
  await waitForDialogsClosed(app);
}

const scrollTop = (app) =>
  app.driver.executeScript('return document.querySelector(".dvn-scroller").scrollTop');

describe('paging a filtered sheet, and where another page opens', () => {
  let app;
  before(async () => {
    ({ app } = await openOne(writeCsv(dir, 'filtered.csv', filtered)));
    // A page shown while the import still ran keeps the rows it had; a reload shows them all.
    const state = await waitForGrid(app, (s) => s.rows > 0, 'the first rows');
    if (state.rows !== 1_000) await toolbar(app, 'reload');
    await waitForGrid(app, (s) => s.rows === 1_000, 'first page');
  });
  after(async () => app?.close());

  it('pages by the rows the filter passes and names both counts', async () => {
    await filterColumnB(app, 'keep');
    let state = await waitForGrid(app, (s) => s.rows === 150, '150 rows pass');
    assert.equal(state.range, '1-150件');
    assert.equal(state.total, '150 件（全 2,502 件）');
    assert.equal(state.nextEnabled, false);
    await app.screenshot('toolbar-filtered');

    await filterColumnB(app, 'none of them');
    state = await waitForGrid(app, (s) => s.total === '0 件（全 2,502 件）', 'no row passes');
    assert.equal(state.range, '0件');
    const enabled = await app.driver
      .executeScript(`return ["page-first", "page-previous", "page-next", "page-last"]
      .map((id) => !document.querySelector('[data-testid="' + id + '"]').disabled)`);
    assert.deepEqual(enabled, [false, false, false, false]);

    await filterColumnB(app, null);
    state = await waitForGrid(app, (s) => s.total === '全 2,502 件', 'the filter lifted');
    assert.equal(state.range, '1-1,000件');
    assert.equal(state.nextEnabled, true);
  });

  it('opens another page at its top, and keeps the place on a reload', async () => {
    await app.waitFor(
      () => app.driver.executeScript('return !!document.querySelector(".dvn-scroller")'),
      "the grid's scroll area",
    );
    // Set again until it holds: the page loaded last may still put its own position back.
    await app.waitFor(async () => {
      await app.driver.executeScript('document.querySelector(".dvn-scroller").scrollTop = 6000');
      await sleep(100);
      return (await scrollTop(app)) === 6000;
    }, 'scrolled down');
    await toolbar(app, 'reload');
    await waitForGrid(app, (s) => s.range === '1-1,000件', 'reloaded');
    await sleep(300);
    assert.equal(await scrollTop(app), 6000);

    await toolbar(app, 'page-next');
    await waitForGrid(app, (s) => s.range === '1,001-2,000件', 'second page');
    await sleep(300);
    assert.equal(await scrollTop(app), 0);
    await waitForCell(app, 0, 0, '1001');
  });
});
