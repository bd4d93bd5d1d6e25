// Sorting and filtering through a column's dialog, searching the loaded page, and the advanced
// settings, on the real program: the backend sorts and filters, the page shows the result.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { By, tempDir, writeCsv } from './support/app.mjs';
import {
  Key,
  backendRows,
  cellText,
  clickCell,
  clickHeaderButton,
  columnHeaders,
  openOne,
  apply,
  textOf,
  toolbar,
  typeIntoCell,
  waitForCell,
  waitForDialog,
  waitForDialogsClosed,
  waitForErrorToast,
  waitForGrid,
  pressWithControl,
} from './support/grid.mjs';

const dir = tempDir();
const rows = ['100,2024-01-15,AB', '2,2024-03-01,cab', "10,2023-12-31,O'Brien山", 'abc,,xAbx'];

// Column texts of the rows the grid shows.
async function columnTexts(app, column) {
  const state = await waitForGrid(app, () => true, 'grid');
  const texts = [];
  for (let row = 0; row < state.rows; row++) texts.push(await cellText(app, column, row));
  return texts;
}

async function waitForColumn(app, column, expected) {
  let last = null;
  await app
    .waitFor(
      async () => {
        last = await columnTexts(app, column);
        return JSON.stringify(last) === JSON.stringify(expected);
      },
      `column ${column} to read ${JSON.stringify(expected)}`,
    )
    .catch(() => {
      throw new Error(
        `column ${column} reads ${JSON.stringify(last)}, not ${JSON.stringify(expected)}`,
      );
    });
}

async function choose(element, value) {
  await element.findElement(By.css(`option[value="${value}"]`)).click();
}

const within = (dialog, testId) => dialog.findElement(By.css(`[data-testid="${testId}"]`));
const allWithin = (dialog, testId) => dialog.findElements(By.css(`[data-testid="${testId}"]`));

// Opens a column's sort and filter dialog from its header funnel.
async function openFilter(app, column) {
  await clickHeaderButton(app, column, 'filter');
  return waitForDialog(app, 'sort-filter-dialog');
}

async function applyDialog(app, dialog, testId) {
  await within(dialog, testId).click();
  await waitForDialogsClosed(app);
}

describe('sort and filter dialog', () => {
  let app;
  before(async () => {
    ({ app } = await openOne(writeCsv(dir, 'sort.csv', rows)));
    await waitForGrid(app, (s) => s.rows === 4, 'four rows');
  });
  after(async () => app?.close());

  it('sorts by number and by date as chosen', async () => {
    let dialog = await openFilter(app, 0);
    assert.equal(
      await textOf(app, dialog.findElement(By.css('.modal-title'))),
      'A - 並べ替え・フィルタ',
    );
    assert.match(await textOf(app, dialog), /フィルタ条件が設定されていません/);
    await choose(await within(dialog, 'sort-order'), 'asc');
    await choose(await within(dialog, 'sort-type'), 'real');
    assert.match(await textOf(app, dialog), /昇順/);
    await app.screenshot('sort-filter-dialog-sort');
    await applyDialog(app, dialog, 'sort-filter-apply');
    // As text the order would be 10, 100, 2; a value that is no number sorts first.
    await waitForColumn(app, 0, ['abc', '2', '10', '100']);

    dialog = await openFilter(app, 1);
    await choose(await within(dialog, 'sort-order'), 'desc');
    await choose(await within(dialog, 'sort-type'), 'date');
    await applyDialog(app, dialog, 'sort-filter-apply');
    await waitForColumn(app, 1, ['2024-03-01', '2024-01-15', '2023-12-31', '']);

    // The first column's sort went away with the second's: the dialog opens without it.
    dialog = await openFilter(app, 0);
    assert.equal(await within(dialog, 'sort-order').getAttribute('value'), 'none');
    await dialog.findElement(By.css('.modal-footer .btn-secondary')).click();
    await waitForDialogsClosed(app);
  });

  it('filters with 含む and a numeric >, and refuses a > that is no number', async () => {
    let dialog = await openFilter(app, 2);
    await within(dialog, 'filter-add-first').click();
    await choose(await within(dialog, 'filter-operator'), 'LIKE');
    await within(dialog, 'filter-value').sendKeys('山');
    assert.match(await textOf(app, within(dialog, 'filter-count')), /1件の条件/);
    await applyDialog(app, dialog, 'sort-filter-apply');
    await waitForGrid(app, (s) => s.rows === 1, 'one row contains 山');
    await waitForCell(app, 2, 0, "O'Brien山");

    dialog = await openFilter(app, 2);
    // The dialog opens with the column's conditions; deleting the only one lifts the filter.
    assert.equal((await allWithin(dialog, 'filter-condition')).length, 1);
    await within(dialog, 'filter-delete').click();
    await applyDialog(app, dialog, 'sort-filter-apply');
    await waitForGrid(app, (s) => s.rows === 4, 'all four rows again');
    // Filtering C chose no sort: the date sort chosen on B before still holds.
    await waitForColumn(app, 1, ['2024-03-01', '2024-01-15', '2023-12-31', '']);

    dialog = await openFilter(app, 0);
    await within(dialog, 'filter-add-first').click();
    await choose(await within(dialog, 'filter-operator'), '>');
    const value = await within(dialog, 'filter-value');
    await value.sendKeys('x');
    assert.equal(await within(dialog, 'sort-filter-apply').isEnabled(), false);
    await value.sendKeys(Key.BACK_SPACE, '50');
    assert.equal(await within(dialog, 'sort-filter-apply').isEnabled(), true);
    await within(dialog, 'filter-add').click();
    await choose((await allWithin(dialog, 'filter-operator'))[1], '<>');
    await (await allWithin(dialog, 'filter-value'))[1].sendKeys('abc');
    await app.screenshot('sort-filter-dialog-conditions');
    await app.screenshotDark('sort-filter-dialog-conditions-dark');
    await applyDialog(app, dialog, 'sort-filter-apply');
    await waitForGrid(app, (s) => s.rows === 1, 'only 100 is above 50 (and not abc)');
    await waitForCell(app, 0, 0, '100');
  });
});

describe('numbers of typed texts', () => {
  let app;
  before(async () => {
    ({ app } = await openOne(
      writeCsv(dir, 'typed.csv', ['12abc,imported', '5,b', '20,c', 'x,typed']),
    ));
    await waitForGrid(app, (s) => s.rows === 4, 'four rows');
  });
  after(async () => app?.close());

  it('sorts a typed 12abc where the imported one sorts: neither is a number', async () => {
    await typeIntoCell(app, 0, 3, '12abc');
    await waitForCell(app, 0, 3, '12abc');
    await apply(app);
    const dialog = await openFilter(app, 0);
    await choose(await within(dialog, 'sort-order'), 'asc');
    await choose(await within(dialog, 'sort-type'), 'real');
    await applyDialog(app, dialog, 'sort-filter-apply');
    // Texts without a number come first, in the sheet's order; a typed text read as 12 would
    // sit between 5 and 20.
    await waitForColumn(app, 1, ['imported', 'typed', 'b', 'c']);
  });
});

describe('search bar', () => {
  let app;
  before(async () => {
    ({ app } = await openOne(writeCsv(dir, 'search.csv', rows)));
    await waitForGrid(app, (s) => s.rows === 4, 'four rows');
  });
  after(async () => app?.close());

  const grid = () => app.driver.findElement(By.css('[data-testid="grid"]'));
  const highlights = async () => (await grid().getAttribute('data-highlights')) ?? '';
  const currentCell = async () => grid().getAttribute('data-current-cell');
  const counter = async () =>
    textOf(app, await app.driver.findElement(By.css('[data-testid="search-counter"]')));
  // The bar's field once the bar has slid in: a click while it moves can miss its target.
  const shownBar = async (message) => {
    const field = await app.waitFor(
      async () => (await app.driver.findElements(By.css('[data-testid="search-text"]')))[0] ?? null,
      message,
    );
    await app.waitFor(
      () =>
        app.driver.executeScript(
          'return document.querySelector(\'[data-testid="search-bar"]\').getAnimations().length === 0',
        ),
      `${message} in place`,
    );
    return field;
  };

  it('finds, counts, wraps and highlights the matches of the loaded page', async () => {
    await clickCell(app, 0, 0);
    await pressWithControl(app, 'f');
    const field = await shownBar('search bar');
    await app.waitFor(
      async () =>
        (await app.driver.executeScript('return document.activeElement?.dataset.testid')) ===
        'search-text',
      'the field has the focus',
    );
    assert.equal(
      await app.driver.findElement(By.css('[data-testid="search-run"]')).isEnabled(),
      false,
    );

    await field.sendKeys('ab', Key.ENTER);
    // AB, cab, abc and xAbx: row by row, left to right; as [column:row].
    await app.waitFor(async () => (await highlights()) === '2:0 2:1 0:3 2:3', 'four highlights');
    assert.equal(await counter(), '1/4');
    assert.equal(await currentCell(), '2:0');
    await app.screenshot('search-bar');
    await app.screenshotDark('search-bar-dark');

    for (const [expected, cell] of [
      ['2/4', '2:1'],
      ['3/4', '0:3'],
      ['4/4', '2:3'],
      ['1/4', '2:0'],
    ]) {
      await field.sendKeys(Key.ENTER);
      await app.waitFor(async () => (await counter()) === expected, `counter ${expected}`);
      assert.equal(await currentCell(), cell);
    }
    await field.sendKeys(Key.chord(Key.SHIFT, Key.ENTER));
    await app.waitFor(async () => (await counter()) === '4/4', 'back to the last');

    // Control+F hides the bar and keeps the highlights; Escape closes it and clears them.
    await pressWithControl(app, 'f');
    await app.waitFor(
      async () =>
        (await app.driver.findElements(By.css('[data-testid="search-bar"]'))).length === 0,
      'bar hidden',
    );
    assert.equal(await highlights(), '2:0 2:1 0:3 2:3');
    await pressWithControl(app, 'f');
    const again = await shownBar('bar again');
    await again.sendKeys(Key.ESCAPE);
    await app.waitFor(async () => (await highlights()) === '', 'highlights cleared');
    await pressWithControl(app, 'f');
    const kept = await shownBar('bar once more');
    assert.equal(await kept.getAttribute('value'), 'ab');
    assert.equal(await counter(), '0件');

    // × empties the field only; spaces only then find nothing.
    await app.driver.findElement(By.css('[data-testid="search-clear"]')).click();
    assert.equal(await kept.getAttribute('value'), '');
    await kept.sendKeys('ab', Key.ENTER);
    await app.waitFor(async () => (await highlights()) !== '', 'found again');
    await app.driver.findElement(By.css('[data-testid="search-clear"]')).click();
    assert.equal(await highlights(), '2:0 2:1 0:3 2:3');
    await kept.sendKeys('  ');
    await app.driver
      .findElement(By.css('[data-testid="search-run"]'))
      .isEnabled()
      .then((enabled) => assert.equal(enabled, false));
    await app.driver.findElement(By.css('[data-testid="search-close"]')).click();
    await app.waitFor(async () => (await highlights()) === '', 'closed by its ×');
  });
});

describe('advanced settings', () => {
  let app;
  let table;
  before(async () => {
    ({ app, table } = await openOne(writeCsv(dir, 'advanced.csv', ['名前,金額,メモ', ...rows])));
    await waitForGrid(app, (s) => s.rows === 5, 'five rows');
  });
  after(async () => app?.close());

  const shownBoxes = (dialog) => allWithin(dialog, 'advanced-column-shown');

  it('hides a column only on 適用, and names columns from the first row', async () => {
    await toolbar(app, 'advanced');
    let dialog = await waitForDialog(app, 'advanced-settings-dialog');
    assert.equal(await textOf(app, within(dialog, 'advanced-shown-count')), '3 / 3 列表示中');
    await (await shownBoxes(dialog))[1].click();
    assert.equal(await textOf(app, within(dialog, 'advanced-shown-count')), '2 / 3 列表示中');
    await dialog.findElement(By.css('.modal-footer .btn-secondary')).click();
    await waitForDialogsClosed(app);
    assert.deepEqual(await columnHeaders(app), ['A', 'B', 'C']);

    await toolbar(app, 'advanced');
    dialog = await waitForDialog(app, 'advanced-settings-dialog');
    assert.equal(await textOf(app, within(dialog, 'advanced-shown-count')), '3 / 3 列表示中');
    await (await shownBoxes(dialog))[1].click();
    await within(dialog, 'advanced-header-row').click();
    const names = await allWithin(dialog, 'advanced-column-name');
    assert.deepEqual(await Promise.all(names.map((n) => n.getAttribute('value'))), [
      '名前',
      'B',
      '金額',
    ]);
    await app.screenshot('advanced-settings-dialog');
    await app.screenshotDark('advanced-settings-dialog-dark');
    await applyDialog(app, dialog, 'advanced-apply');
    await app.waitFor(
      async () => JSON.stringify(await columnHeaders(app)) === '["名前","金額"]',
      'two named columns',
    );
  });

  it('keeps filtering by a hidden column', async () => {
    // Column B is hidden now; its condition set before hiding still filters.
    await toolbar(app, 'advanced');
    let dialog = await waitForDialog(app, 'advanced-settings-dialog');
    await (await shownBoxes(dialog))[1].click();
    await applyDialog(app, dialog, 'advanced-apply');
    dialog = await openFilter(app, 1);
    await within(dialog, 'filter-add-first').click();
    await within(dialog, 'filter-value').sendKeys('2024-01-15');
    await applyDialog(app, dialog, 'sort-filter-apply');
    await waitForGrid(app, (s) => s.rows === 1, 'one row of that date');
    await toolbar(app, 'advanced');
    dialog = await waitForDialog(app, 'advanced-settings-dialog');
    await (await shownBoxes(dialog))[1].click();
    await applyDialog(app, dialog, 'advanced-apply');
    await waitForGrid(app, (s) => s.rows === 1, 'still one row with the column hidden');
    await waitForCell(app, 0, 0, '100');
  });

  it('renames the table; the sheet stays active under the new name, its column names kept', async () => {
    await toolbar(app, 'advanced');
    const dialog = await waitForDialog(app, 'advanced-settings-dialog');
    const name = await within(dialog, 'advanced-table-name');
    await name.sendKeys(Key.chord(Key.CONTROL, 'a'), Key.BACK_SPACE);
    assert.equal(await within(dialog, 'advanced-apply').isEnabled(), false);
    await name.sendKeys('売上');
    // Names from the first row in the same 適用 as the new table name: the filtered page's only
    // row, 100 / 2024-01-15 / AB, with B hidden.
    await within(dialog, 'advanced-header-row').click();
    await applyDialog(app, dialog, 'advanced-apply');
    const tabs = await app.waitForTabs(
      (t) => t.length === 1 && t[0].table === '売上',
      'renamed tab',
    );
    assert.equal(tabs[0].active, true);
    assert.deepEqual(
      (await backendRows(app, '売上', ['col_1'])).data.map(([v]) => v),
      ['名前', ...rows.map((r) => r.split(',')[0])],
    );
    const old = await app.invoke('invoke_info', { table });
    assert.ok(old.err, 'the old name is gone');
    // The page starts afresh under the new name, without the filter; the names from the first
    // row and the hidden column B stay as they were set.
    await waitForGrid(app, (s) => s.rows === 5, 'all rows of the renamed sheet');
    assert.deepEqual(await columnHeaders(app), ['100', 'AB']);
  });

  it('tells when the backend refuses a page', async () => {
    // A console ALTER renames the column the sheet's filter reads: the next load is refused.
    const dialog = await openFilter(app, 0);
    await within(dialog, 'filter-add-first').click();
    await within(dialog, 'filter-value').sendKeys('2');
    await app.invoke('invoke_query_console', {
      query: 'ALTER TABLE "売上" RENAME COLUMN col_1 TO gone',
    });
    await applyDialog(app, dialog, 'sort-filter-apply');
    const toast = await waitForErrorToast(app);
    assert.equal(toast.title, 'ページの読み込みに失敗しました');
    assert.equal(toast.message, 'ページを読み込めませんでした。表示中の行はそのままです。');
    assert.match(toast.detail, /col_1/);
    await waitForGrid(app, (s) => s.rows === 5, 'the rows shown before stay');
  });
});
