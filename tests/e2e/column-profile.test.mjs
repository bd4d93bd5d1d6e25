// The column profile beside the grid on the real program: opened from a header's button and from
// its context menu, its figures read against the file's cells, a click on a bar or a common value
// filtering the sheet through its column's conditions, and a million-row column profiled.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { Origin } from 'selenium-webdriver';
import { By, launch, tempDir, writeCsv } from './support/app.mjs';
import {
  Key,
  cellText,
  clickHeaderButton,
  openOne,
  textOf,
  typeKeys,
  waitForDialog,
  waitForDialogsClosed,
  waitForGrid,
} from './support/grid.mjs';

const dir = tempDir();
// A: numbers with a text and an empty cell; B: dates with a text and an empty cell; C: towns.
const rows = [
  '1,2024-01-05,東京',
  '2,2024-01-20,大阪',
  '3,2024-02-10,東京',
  '4,2024-03-01,名古屋',
  '5,2024-03-15,東京',
  '10,2024-03-31,大阪',
  '10,,東京',
  'abc,notadate,',
  ',2024-02-29,福岡',
  '100,2024-01-01,大阪',
];

// The header's point of one of its drawn buttons: the profile's bars sit left of the two sort
// arrows, which sit left of the funnel, clear of the resize grip at the right edge.
async function headerPoint(app, column, where) {
  const box = await app.waitFor(
    () =>
      app.driver.executeScript(
        'return window.__tabvistaGrid?.bounds(arguments[0], -1) ?? null',
        column,
      ),
    `bounds of header ${column}`,
    5_000,
  );
  const right = box.x + box.width - 7;
  const x = where === 'profile' ? right - 16 - 2 - 12 - 2 - 8 : box.x + 20;
  return { x: Math.round(x), y: Math.round(box.y + box.height / 2) };
}

async function pointAt(app, column, where, button = null) {
  const { x, y } = await headerPoint(app, column, where);
  const actions = app.driver.actions({ async: true }).move({ origin: Origin.VIEWPORT, x, y });
  if (button !== null) actions.press(button).release(button);
  await actions.perform();
}

// The panel once it shows the figures of `origin`.
async function readyPanel(app, origin, timeout = 15_000) {
  let last = null;
  try {
    return await app.driver.wait(async () => {
      last = await app.driver.executeScript(`
        const panel = document.querySelector('[data-testid="profile-panel"]');
        return panel ? { column: panel.dataset.column, state: panel.dataset.state } : null;`);
      if (last?.column !== origin || last.state !== 'ready') return null;
      return app.driver.findElement(By.css('[data-testid="profile-panel"]'));
    }, timeout);
  } catch {
    await app.screenshot(`no-profile-${origin}`).catch(() => undefined);
    const error = await app.driver.executeScript(
      'return document.querySelector(\'[data-testid="profile-error"]\')?.textContent ?? null',
    );
    throw new Error(
      `profile of ${origin} not shown; the panel was ${JSON.stringify(last)}, error ${error}`,
    );
  }
}

// What the panel shows: its figures by test id, its bars' counts and its common values.
function panelFigures(app) {
  return app.driver.executeScript(`
    const panel = document.querySelector('[data-testid="profile-panel"]');
    const figures = {};
    for (const dd of panel.querySelectorAll('dd[data-testid^="profile-"]')) {
      figures[dd.dataset.testid.slice('profile-'.length)] = dd.textContent;
    }
    const bars = (kind) => [...panel.querySelectorAll(
      '[data-testid="profile-histogram-' + kind + '"] [data-testid="profile-bar"]')]
      .map((bar) => Number(bar.dataset.count));
    return {
      title: panel.querySelector('.tv-profile-title').textContent,
      scope: panel.querySelector('[data-testid="profile-scope"]').textContent,
      figures,
      numericBars: bars('real'),
      dateBars: bars('date'),
      dateTitle: panel.querySelector('[data-testid="profile-date"] h6')?.textContent ?? null,
      common: [...panel.querySelectorAll('[data-testid="profile-value"]')]
        .map((item) => [item.dataset.value, Number(item.dataset.count)]),
    };`);
}

async function columnTexts(app, column) {
  const state = await waitForGrid(app, () => true, 'grid');
  const texts = [];
  for (let row = 0; row < state.rows; row++) texts.push(await cellText(app, column, row));
  return texts;
}

// Waits until a column's cells read `expected`: the grid's accessibility table, where the texts
// are read, follows a moment after the rows are painted.
async function waitForColumn(app, column, expected) {
  let last = null;
  await app
    .waitFor(async () => {
      last = await columnTexts(app, column);
      return JSON.stringify(last) === JSON.stringify(expected);
    }, `column ${column}`)
    .catch(() => {
      throw new Error(
        `column ${column} reads ${JSON.stringify(last)}, not ${JSON.stringify(expected)}`,
      );
    });
}

// Takes every condition off a column through its sort and filter dialog.
async function clearFilter(app, column) {
  await clickHeaderButton(app, column, 'filter');
  const dialog = await waitForDialog(app, 'sort-filter-dialog');
  while ((await dialog.findElements(By.css('[data-testid="filter-delete"]'))).length > 0) {
    await dialog.findElement(By.css('[data-testid="filter-delete"]')).click();
  }
  await dialog.findElement(By.css('[data-testid="sort-filter-apply"]')).click();
  await waitForDialogsClosed(app);
}

const panelShown = async (app) =>
  (await app.driver.findElements(By.css('[data-testid="profile-panel"]'))).length > 0;

describe('column profile', () => {
  let app;
  before(async () => {
    ({ app } = await openOne(writeCsv(dir, 'profile.csv', rows)));
    await waitForGrid(app, (s) => s.rows === rows.length, 'ten rows');
  });
  after(async () => app?.close());

  it('opens from the header button, named by its tooltip, with the figures of the cells', async () => {
    await pointAt(app, 0, 'profile');
    const tooltip = await app.waitFor(
      async () =>
        (await app.driver.findElements(By.css('[data-testid="profile-tooltip"]')))[0] ?? null,
      'the profile button tooltip',
      5_000,
    );
    assert.equal(await textOf(app, tooltip), '列のプロファイル');
    await pointAt(app, 0, 'profile', 0);
    await readyPanel(app, 'col_1');
    const shown = await panelFigures(app);
    assert.equal(shown.title, '列のプロファイル: A');
    assert.equal(shown.scope, '全 10 行');
    assert.deepEqual(shown.figures, {
      rows: '10',
      empty: '1',
      distinct: '8',
      'numeric-count': '8',
      'numeric-min': '1',
      'numeric-max': '100',
      'numeric-mean': '16.875',
      'numeric-median': '4.5',
    });
    // Twenty bars of 4.95 over 1–100: 1–5 in the first, the two 10s in the second, 100 last.
    assert.equal(shown.numericBars.length, 20);
    assert.deepEqual(shown.numericBars.slice(0, 2), [5, 2]);
    assert.equal(shown.numericBars[19], 1);
    assert.equal(
      shown.numericBars.reduce((a, b) => a + b, 0),
      8,
    );
    assert.deepEqual(shown.common, [
      ['10', 2],
      ['1', 1],
      ['100', 1],
      ['2', 1],
      ['3', 1],
      ['4', 1],
      ['5', 1],
      ['abc', 1],
    ]);
    assert.equal(shown.dateBars.length, 0);
    await app.screenshot('column-profile-numbers');
    await app.screenshotDark('column-profile-numbers-dark');
  });

  it('opens from the header menu, replacing the column shown', async () => {
    await pointAt(app, 2, 'name', 2);
    const entry = await app.waitFor(
      async () =>
        (await app.driver.findElements(By.css('[data-testid="header-menu-profile"]')))[0] ?? null,
      'the header menu',
      5_000,
    );
    assert.equal(await textOf(app, entry), '列のプロファイル');
    await entry.click();
    await readyPanel(app, 'col_3');
    const shown = await panelFigures(app);
    assert.equal(shown.title, '列のプロファイル: C');
    assert.deepEqual(shown.figures, { rows: '10', empty: '1', distinct: '4' });
    assert.deepEqual(shown.common, [
      ['東京', 4],
      ['大阪', 3],
      ['名古屋', 1],
      ['福岡', 1],
    ]);
    assert.equal(
      (await app.driver.findElements(By.css('[data-testid="profile-panel"]'))).length,
      1,
    );
  });

  it('filters the grid to a common value, and profiles what the filter lets through', async () => {
    await readyPanel(app, 'col_3');
    await app.driver
      .findElement(By.css('[data-testid="profile-value"][data-value="大阪"]'))
      .click();
    const state = await waitForGrid(app, (s) => s.rows === 3, 'the three rows of 大阪');
    assert.equal(state.total, '3 件（全 10 件）');
    await waitForColumn(app, 2, ['大阪', '大阪', '大阪']);
    await waitForColumn(app, 0, ['2', '10', '100']);
    await app.waitFor(
      async () => (await panelFigures(app)).scope === 'フィルター適用中: 3 行',
      'the profile of the filtered rows',
    );
    const shown = await panelFigures(app);
    assert.deepEqual(shown.figures, { rows: '3', empty: '0', distinct: '1' });
    assert.deepEqual(shown.common, [['大阪', 3]]);

    // The condition is the column's own: its dialog shows it, and lifting it there shows all.
    await clickHeaderButton(app, 2, 'filter');
    const dialog = await waitForDialog(app, 'sort-filter-dialog');
    assert.equal(
      await dialog.findElement(By.css('[data-testid="filter-value"]')).getAttribute('value'),
      '大阪',
    );
    await dialog.findElement(By.css('[data-testid="filter-delete"]')).click();
    await dialog.findElement(By.css('[data-testid="sort-filter-apply"]')).click();
    await waitForDialogsClosed(app);
    await waitForGrid(app, (s) => s.rows === 10 && s.total === '全 10 件', 'every row again');
    await app.waitFor(
      async () => (await panelFigures(app)).scope === '全 10 行',
      'the profile of every row',
    );
  });

  it('filters the grid to a histogram bar of numbers, told on hover', async () => {
    await pointAt(app, 0, 'profile', 0);
    await readyPanel(app, 'col_1');
    const bars = await app.driver.findElements(
      By.css('[data-testid="profile-histogram-real"] [data-testid="profile-bar"]'),
    );
    await app.driver.actions({ async: true }).move({ origin: bars[1] }).perform();
    let told = null;
    await app
      .waitFor(
        async () => {
          told = await textOf(
            app,
            await app.driver.findElement(By.css('[data-testid="profile-hover"]')),
          );
          return told === '5.95 – 10.9: 2 行';
        },
        'the hovered bar told',
        5_000,
      )
      .catch(() => {
        throw new Error(`the hovered bar is told as ${JSON.stringify(told)}`);
      });
    await bars[1].click();
    const state = await waitForGrid(app, (s) => s.rows === 2, 'the two rows of the bar');
    assert.equal(state.total, '2 件（全 10 件）');
    await waitForColumn(app, 0, ['10', '10']);
    await app.waitFor(
      async () => (await panelFigures(app)).scope === 'フィルター適用中: 2 行',
      'the profile of the bar',
    );
    await clearFilter(app, 0);
    await waitForGrid(app, (s) => s.rows === 10, 'every row again');
  });

  it('shows dates by month and filters to a month', async () => {
    await pointAt(app, 1, 'profile', 0);
    await readyPanel(app, 'col_2');
    const shown = await panelFigures(app);
    assert.equal(shown.dateTitle, '日付 (月ごと)');
    assert.deepEqual(shown.dateBars, [3, 2, 3]);
    assert.equal(shown.figures['date-count'], '8');
    assert.equal(shown.figures['date-min'], '2024-01-01');
    assert.equal(shown.figures['date-max'], '2024-03-31');
    await app.screenshot('column-profile-dates');
    await app.screenshotDark('column-profile-dates-dark');

    const bars = await app.driver.findElements(
      By.css('[data-testid="profile-histogram-date"] [data-testid="profile-bar"]'),
    );
    await bars[1].click();
    const state = await waitForGrid(app, (s) => s.rows === 2, 'the two rows of February');
    assert.equal(state.total, '2 件（全 10 件）');
    await waitForColumn(app, 1, ['2024-02-10', '2024-02-29']);
    // The dialog reads the bounds as dates, compared as dates.
    await clickHeaderButton(app, 1, 'filter');
    const dialog = await waitForDialog(app, 'sort-filter-dialog');
    const values = await dialog.findElements(By.css('[data-testid="filter-value"]'));
    assert.deepEqual(await Promise.all(values.map((v) => v.getAttribute('value'))), [
      '2024-01-20',
      '2024-03-01',
    ]);
    const compare = await dialog.findElements(By.css('[data-testid="filter-compare"]'));
    assert.deepEqual(await Promise.all(compare.map((c) => c.getAttribute('value'))), [
      'date',
      'date',
    ]);
    await dialog.findElement(By.css('.modal-footer .btn-secondary')).click();
    await waitForDialogsClosed(app);
    await clearFilter(app, 1);
    await waitForGrid(app, (s) => s.rows === 10, 'every row again');
  });

  it('closes with Escape and with ×', async () => {
    await readyPanel(app, 'col_2');
    // The keyboard is in the grid, where the dialog handed it back.
    assert.equal(
      await app.driver.executeScript('return document.activeElement?.dataset.testid'),
      'cell-input',
    );
    await typeKeys(app, Key.ESCAPE);
    await app.waitFor(async () => !(await panelShown(app)), 'the panel closed by Escape', 5_000);
    await pointAt(app, 0, 'profile', 0);
    await readyPanel(app, 'col_1');
    await app.driver.findElement(By.css('[data-testid="profile-close"]')).click();
    await app.waitFor(async () => !(await panelShown(app)), 'the panel closed by ×', 5_000);
  });
});

describe('column profile of a million rows', () => {
  const ROWS = 1_000_000;
  let app;
  before(async () => {
    const lines = Array.from({ length: ROWS }, (_, i) => `${i + 1},w${(i + 1) % 7}`);
    app = await launch([writeCsv(dir, 'million.csv', lines)]);
    await app.waitForTabs(
      (tabs) => tabs.length === 1 && tabs[0].status === 'loaded',
      'the million rows imported',
      180_000,
    );
    await waitForGrid(app, (s) => s.rows === 1000, 'first page');
  });
  after(async () => app?.close());

  it('profiles a numeric column, and a column switched to meanwhile wins', async () => {
    // Every figure the panel shows, with the column it says it is for.
    await app.driver.executeScript(`
      window.__profileSeen = [];
      new MutationObserver(() => {
        const panel = document.querySelector('[data-testid="profile-panel"]');
        if (panel?.dataset.state !== 'ready') return;
        window.__profileSeen.push({
          column: panel.dataset.column,
          numeric: !!panel.querySelector('[data-testid="profile-numeric"]'),
        });
      }).observe(document.body, { subtree: true, childList: true, attributes: true });`);
    await pointAt(app, 0, 'profile', 0);
    // Before the first answer comes, the second column is asked for.
    await pointAt(app, 1, 'profile', 0);
    await readyPanel(app, 'col_2', 30_000);
    assert.deepEqual((await panelFigures(app)).figures, {
      rows: '1,000,000',
      empty: '0',
      distinct: '7',
    });

    // Switched once an answer is shown: the old one must not stand for the new column meanwhile.
    await pointAt(app, 0, 'profile', 0);
    await readyPanel(app, 'col_1', 30_000);
    const shown = await panelFigures(app);
    assert.deepEqual(shown.figures, {
      rows: '1,000,000',
      empty: '0',
      distinct: '1,000,000',
      'numeric-count': '1,000,000',
      'numeric-min': '1',
      'numeric-max': '1,000,000',
      'numeric-mean': '500,000.5',
      'numeric-median': '500,000.5',
    });
    assert.equal(shown.numericBars.length, 20);
    assert.equal(
      shown.numericBars.reduce((a, b) => a + b, 0),
      ROWS,
    );
    await pointAt(app, 1, 'profile', 0);
    await readyPanel(app, 'col_2', 30_000);
    // A has numbers, B none: any look at one column with the other's figures was a stale answer.
    const seen = await app.driver.executeScript('return window.__profileSeen');
    assert.ok(seen.length > 0);
    assert.ok(
      seen.every((look) => look.numeric === (look.column === 'col_1')),
      `a stale profile was shown: ${JSON.stringify(seen)}`,
    );
    await pointAt(app, 0, 'profile', 0);
    await readyPanel(app, 'col_1', 30_000);
    await app.screenshot('column-profile-million');
  });
});
