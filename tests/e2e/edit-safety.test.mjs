// A user's edits on the real program: clearing and cutting cells are edits like any other, edits
// not yet applied are never dropped without asking, rows added by apply can be reached, failures
// are told in Japanese, long cells keep their rows readable, and two characters typed at once
// both reach the cell.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { By, launch, tempDir, writeCsv } from './support/app.mjs';
import {
  Key,
  answerUnappliedEdits,
  apply,
  backendRows,
  chooseMenu,
  choosePageSize,
  clickCell,
  openOne,
  rightClickCell,
  toolbar,
  typeIntoCell,
  typeKeys,
  waitForCell,
  waitForErrorToast,
  waitForGrid,
  pressWithControl,
} from './support/grid.mjs';

const dir = tempDir();
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const setClipboard = (text) =>
  execFileSync('xclip', ['-selection', 'clipboard', '-i'], {
    input: text,
    stdio: ['pipe', 'ignore', 'ignore'],
  });
const threeRows = (name) => writeCsv(dir, name, ['a1,b1,c1', 'a2,b2,c2', 'a3,b3,c3']);

async function waitForClipboard(app, expected) {
  let last = null;
  try {
    await app.waitFor(
      async () => (last = await app.shell('clipboard_text')) === expected,
      'clipboard',
      5_000,
    );
  } catch {
    throw new Error(`the clipboard holds ${JSON.stringify(last)}, not ${JSON.stringify(expected)}`);
  }
}

describe('clearing and cutting cells', () => {
  let app;
  let table;
  before(async () => {
    ({ app, table } = await openOne(threeRows('clear.csv')));
    await waitForGrid(app, (s) => s.rows === 3, 'three rows');
  });
  after(async () => app?.close());

  it('Delete and Backspace empty the selection as one change that undo takes back', async () => {
    await clickCell(app, 0, 0);
    await app.driver
      .actions({ async: true })
      .keyDown(Key.SHIFT)
      .sendKeys(Key.ARROW_RIGHT, Key.ARROW_DOWN)
      .keyUp(Key.SHIFT)
      .perform();
    await typeKeys(app, Key.DELETE);
    await waitForGrid(app, (s) => s.applyEnabled, 'the clearing waits to be applied');
    for (const [column, row] of [
      [0, 0],
      [1, 0],
      [0, 1],
      [1, 1],
    ])
      await waitForCell(app, column, row, '');
    await waitForCell(app, 2, 0, 'c1');

    // One step of history: a single undo brings all four back and leaves nothing to apply.
    await pressWithControl(app, 'z');
    await waitForGrid(app, (s) => !s.applyEnabled, 'nothing left to apply');
    await waitForCell(app, 0, 0, 'a1');
    await waitForCell(app, 1, 1, 'b2');
    await pressWithControl(app, 'y');
    await waitForCell(app, 1, 1, '');

    await clickCell(app, 2, 2);
    await typeKeys(app, Key.BACK_SPACE);
    await waitForCell(app, 2, 2, '');
    await apply(app);
    const page = await backendRows(app, table, ['col_1', 'col_2', 'col_3']);
    assert.deepEqual(page.data, [
      ['', '', 'c1'],
      ['', '', 'c2'],
      ['a3', 'b3', ''],
    ]);
  });

  it("Control+X and the menu's cut copy the cells and empty them", async () => {
    setClipboard('nothing yet');
    await clickCell(app, 2, 0);
    await pressWithControl(app, 'x');
    await waitForClipboard(app, 'c1');
    await waitForCell(app, 2, 0, '');

    await rightClickCell(app, 1, 2);
    await chooseMenu(app, 'cut');
    await waitForClipboard(app, 'b3');
    await waitForCell(app, 1, 2, '');
    await apply(app);
    const page = await backendRows(app, table, ['col_1', 'col_2', 'col_3']);
    assert.deepEqual(page.data, [
      ['', '', ''],
      ['', '', 'c2'],
      ['a3', '', ''],
    ]);
  });
});

describe('edits not yet applied', () => {
  let app;
  let tables;
  before(async () => {
    app = await launch([threeRows('first.csv'), threeRows('second.csv')]);
    tables = (
      await app.waitForTabs(
        (tabs) => tabs.length === 2 && tabs.every((tab) => tab.status === 'loaded'),
        'two loaded sheets',
      )
    ).map((tab) => tab.table);
    await waitForGrid(app, (s) => s.rows === 3, 'three rows');
    await typeIntoCell(app, 0, 0, 'edited');
    await waitForGrid(app, (s) => s.applyEnabled, 'an edit waiting');
  });
  after(async () => app?.close());

  const marked = () =>
    app.driver.executeScript(`
      return [...document.querySelectorAll('[data-testid="sheet-tab"]')]
        .map((tab) => !!tab.querySelector('[data-testid="tab-unsaved"]'));`);
  const stillEdited = async () => {
    const state = await waitForGrid(app, () => true, 'grid');
    assert.equal(state.applyEnabled, true);
    await waitForCell(app, 0, 0, 'edited');
  };
  const tabElement = (table) =>
    app.driver.findElement(By.css(`[data-testid="sheet-tab"][data-table="${table}"]`));

  it("marks the sheet's tab", async () => {
    assert.deepEqual(await marked(), [true, false]);
  });

  it('asks before reloading, changing the page size, switching or closing the tab; キャンセル keeps them', async () => {
    await toolbar(app, 'reload');
    await answerUnappliedEdits(app, 'キャンセル');
    await stillEdited();

    await choosePageSize(app, 100);
    await answerUnappliedEdits(app, 'キャンセル');
    await stillEdited();
    assert.equal((await gridPageSize()).trim(), '1,000 件');

    await tabElement(tables[1]).click();
    await answerUnappliedEdits(app, 'キャンセル');
    assert.equal((await app.tabs()).find((tab) => tab.active).table, tables[0]);
    await stillEdited();

    await tabElement(tables[0]).findElement(By.css('[data-testid="tab-close"]')).click();
    await answerUnappliedEdits(app, 'キャンセル');
    assert.equal((await app.tabs()).length, 2);
    await stillEdited();
  });

  async function gridPageSize() {
    return (await waitForGrid(app, () => true, 'grid')).pageSize;
  }

  it("keeps them when another file's first rows arrive", async () => {
    await typeIntoCell(app, 1, 1, 'again');
    await waitForGrid(app, (s) => s.applyEnabled, 'an edit waiting');
    const other = writeCsv(
      dir,
      'third.csv',
      Array.from({ length: 50 }, (_, i) => `x${i},y${i}`),
    );
    const opened = await app.invoke('invoke_open', { file: other });
    assert.ok(opened.ok, opened.err);
    await app.waitFor(async () => {
      const info = await app.invoke('invoke_info', { table: opened.ok });
      return info.ok?.total === 50;
    }, 'the other file imported');
    // The first-rows event reaches the page a moment after the rows are stored.
    await sleep(1_000);
    await stillEdited();
    await waitForCell(app, 1, 1, 'again');
  });

  it('drops them once the user goes on', async () => {
    await tabElement(tables[1]).click();
    await answerUnappliedEdits(app, 'このまま続ける');
    await app.waitForTabs(
      (tabs) => tabs.find((tab) => tab.active)?.table === tables[1],
      'second sheet shown',
    );
    assert.deepEqual(await marked(), [false, false]);
    assert.deepEqual((await backendRows(app, tables[0], ['col_1'])).data[0], ['a1']);
  });
});

describe('rows added by apply', () => {
  let app;
  before(async () => {
    ({ app } = await openOne(threeRows('grow.csv')));
    await waitForGrid(app, (s) => s.rows === 3, 'three rows');
  });
  after(async () => app?.close());

  it('count in the total at once, so every page can be reached', async () => {
    setClipboard(Array.from({ length: 2_500 }, (_, i) => `p${i + 1}`).join('\n'));
    await clickCell(app, 0, 0);
    await pressWithControl(app, 'v');
    await waitForGrid(app, (s) => s.rows === 2_500 && s.applyEnabled, 'pasted past the end');
    await apply(app);
    const state = await waitForGrid(app, (s) => s.total === '全 2,500 件', 'the new total');
    assert.equal(state.range, '1-1,000件');
    assert.equal(state.nextEnabled, true);
    await toolbar(app, 'page-last');
    await waitForGrid(app, (s) => s.range === '1,501-2,500件', 'the last page');
  });
});

describe('a file wider than a sheet', () => {
  let app;
  before(async () => {
    const wide = Array.from({ length: 700 }, (_, i) => `v${i}`).join(',');
    app = await launch([writeCsv(dir, 'wide.csv', ['a,b', 'c,d', wide])]);
  });
  after(async () => app?.close());

  it('fails with the reason in Japanese, the columns it has and the most a sheet takes', async () => {
    const toast = await waitForErrorToast(app, 20_000);
    assert.equal(toast.title, '読み込みに失敗しました');
    assert.match(toast.message, /700 列/);
    assert.match(toast.message, /665 列/);
    assert.match(toast.message, /3 行目/);
    // The library's own text is there, as detail only.
    assert.notEqual(toast.detail, '');
  });
});

describe('a row with a very long cell', () => {
  let app;
  before(async () => {
    const long = '長い文章。'.repeat(20_000);
    ({ app } = await openOne(writeCsv(dir, 'long.csv', [`short,${long}`, 'next,line'])));
    await waitForGrid(app, (s) => s.rows === 2, 'two rows');
  });
  after(async () => app?.close());

  it('grows to ten lines at most and keeps the next row on screen', async () => {
    const [first, second] = await app.waitFor(
      () =>
        app.driver.executeScript(
          'return [window.__tabvistaGrid?.bounds(0, 0), window.__tabvistaGrid?.bounds(0, 1)]',
        ),
      'row bounds',
    );
    assert.ok(first.height > 100, `the long row is ${first.height} px`);
    assert.ok(first.height < 260, `the long row is ${first.height} px`);
    assert.ok(second.y < 600, `the next row starts at ${second.y} px`);
    await app.screenshot('long-cell-row');
    // The whole text is still the cell's, for the editor and the table.
    await clickCell(app, 1, 0);
    await typeKeys(app, Key.F2);
    const length = await app.waitFor(
      () =>
        app.driver.executeScript(
          `const input = document.querySelector('[data-testid="cell-input"]');
         return input?.dataset.editing === "true" ? input.value.length : null;`,
        ),
      'editor open',
    );
    assert.equal(length, 100_000);
    await typeKeys(app, Key.ESCAPE);
  });
});

// From now on the page notes where each key and text went, for a failure message.
async function traceKeys(app) {
  await app.driver.executeScript(`
    window.__keyTrace = [];
    if (window.__keyTraced) return;
    window.__keyTraced = true;
    const note = (text) => window.__keyTrace.push(Math.round(performance.now()) + " " + text);
    const where = (e) => (e.target?.dataset?.testid ?? e.target?.tagName ?? "?");
    for (const name of ["keydown", "keyup", "input", "compositionstart", "compositionend", "focusin", "focusout"])
      document.addEventListener(name, (e) => {
        const input = document.querySelector('[data-testid="cell-input"]');
        note(name + " " + where(e) + " key=" + (e.key ?? "") + " code=" + (e.keyCode ?? "") +
          " data=" + JSON.stringify(e.data ?? "") + " value=" + JSON.stringify(input?.value ?? null) +
          " editing=" + input?.dataset.editing);
      }, true);`);
}

describe('two characters typed at once into a just-clicked cell', () => {
  let app;
  let table;
  const ROWS = 8;
  before(async () => {
    ({ app, table } = await openOne(
      writeCsv(
        dir,
        'fast.csv',
        Array.from({ length: ROWS }, (_, i) => `a${i},b${i}`),
      ),
    ));
    await waitForGrid(app, (s) => s.rows === ROWS, 'rows');
  });
  after(async () => app?.close());

  it('keeps both', async () => {
    // Each character is its own key event, right after the click: the first key opens the
    // editor while the grid may still be taking the focus back. (The desktop's own keys are not
    // used here: xdotool types a character missing from the keyboard by changing the keymap for
    // a moment, and GTK may read the keymap after it was changed back, so the key arrives with no
    // character at all, editor open or not.)
    for (let row = 0; row < ROWS; row++) {
      await clickCell(app, 0, row);
      await traceKeys(app);
      await typeKeys(app, '東', '京', Key.ENTER);
      try {
        await waitForCell(app, 0, row, '東京');
      } catch (error) {
        const trace = await app.driver.executeScript('return window.__keyTrace');
        throw new Error(`${error.message}\n${trace.join('\n')}`);
      }
    }
    await apply(app);
    const page = await backendRows(app, table, ['col_1']);
    assert.deepEqual(
      page.data,
      Array.from({ length: ROWS }, () => ['東京']),
    );
  });
});
