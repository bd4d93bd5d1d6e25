// Rows inserted in the grid land right next to the row they were inserted at, in the sheet's own
// order, even where that row's neighbour is not on the page: the last row of a page followed by
// rows a paste added, and a sorted page, whose grid neighbours are not the sheet's. Where two
// rows leave no room between them, the insertion is refused with a notice.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { tempDir, writeCsv } from './support/app.mjs';
import {
  Key,
  apply,
  chooseMenu,
  clickCell,
  clickHeaderButton,
  openOne,
  rightClickCell,
  rowHeader,
  toolbar,
  typeKeys,
  runSql,
  waitForCell,
  waitForErrorToast,
  waitForGrid,
  pressWithControl,
} from './support/grid.mjs';

const dir = tempDir();
const ROWS = 5000;

describe('a row inserted below the last row of a page', () => {
  let app;
  let table;
  before(async () => {
    const lines = Array.from({ length: ROWS }, (_, i) => `r${i + 1},${i + 1}`);
    ({ app, table } = await openOne(writeCsv(dir, 'five-thousand.csv', lines)));
    await waitForGrid(app, (s) => s.rows === 1000, 'first page');
  });
  after(async () => app?.close());

  /** Column A of the sheet rows at positions from, from + 1, … in the sheet's own order. */
  const sheetRows = async (from, count) => {
    const answer = await app.invoke('invoke_select', {
      table,
      columns: ['col_1'],
      offset: from - 1,
      limit: count,
      order: {},
      filters: [],
    });
    assert.ok(answer.ok, answer.err);
    return answer.ok.data.map(([text]) => text);
  };
  /** Goes to the last row of the page on screen, which shows `text` in column A, and selects A. */
  const lastRowOfPage = async (text) => {
    await toTop();
    await clickCell(app, 0, 0);
    await pressWithControl(app, Key.END);
    await waitForCell(app, 0, 999, text, 10_000);
    await clickCell(app, 0, 999);
  };

  /** Scrolls the grid to its first row: a page loaded keeps the view where it was. */
  const toTop = () =>
    app.waitFor(
      () =>
        app.driver.executeScript(`
          const scroller = document.querySelector('[data-testid="grid"] .dvn-scroller');
          if (!scroller) return false;
          if (scroller.scrollTop > 0) {
            scroller.scrollTop = 0;
            return false;
          }
          const cell = window.__tabvistaGrid?.bounds(0, 0);
          return !!cell && cell.y >= 0 && cell.y + cell.height <= window.innerHeight;`),
      'the first row in view',
      5_000,
    );

  /** Sorts a column downwards from its header arrow; `first` is the top cell it then shows. */
  const sortDown = async (column, first) => {
    await clickHeaderButton(app, column, 'down');
    await waitForCell(app, column, 0, first, 5_000);
  };

  it('goes right below it, before the rows a paste added after it', async () => {
    // Five lines pasted at A1000: one row written, four added past the end, then applied.
    execFileSync('xclip', ['-selection', 'clipboard', '-i'], {
      input: 'P1\nP2\nP3\nP4\nP5\n',
      stdio: ['pipe', 'ignore', 'ignore'],
    });
    await lastRowOfPage('r1000');
    await pressWithControl(app, 'v');
    await waitForGrid(
      app,
      (s) => s.rows === 1004 && s.applyEnabled,
      'four rows added by the paste',
    );
    await apply(app);
    assert.deepEqual(await sheetRows(1000, 6), ['P1', 'P2', 'P3', 'P4', 'P5', 'r1001']);
    await waitForGrid(app, (s) => s.rows === 1000, 'the first page again');

    await lastRowOfPage('P1');
    await rightClickCell(app, 0, 999);
    await chooseMenu(app, 'insertBelow');
    await waitForGrid(
      app,
      (s) => s.rows === 1001 && s.applyEnabled,
      'one row inserted below row 1,000',
    );
    assert.equal(await rowHeader(app, 1000), '[new]');
    await clickCell(app, 0, 999);
    await typeKeys(app, Key.ARROW_DOWN, 'typed', Key.ENTER);
    await waitForCell(app, 0, 1000, 'typed');
    await app.screenshot('insert-place-below-last-row');
    await apply(app);

    assert.deepEqual(await sheetRows(1000, 7), ['P1', 'typed', 'P2', 'P3', 'P4', 'P5', 'r1001']);
    // The next page starts with it, numbered 1,001.
    await toolbar(app, 'page-next');
    await waitForGrid(app, (s) => s.range === '1,001-2,000件', 'the second page');
    await toTop();
    await waitForCell(app, 0, 0, 'typed');
    assert.equal(await rowHeader(app, 0), '1,001');
    await waitForCell(app, 0, 1, 'P2');
    assert.equal(await rowHeader(app, 1), '1,002');
  });

  it('goes right after its row in the sheet on a sorted page', async () => {
    await toolbar(app, 'page-first');
    await waitForGrid(app, (s) => s.range === '1-1,000件', 'the first page');
    await toTop();
    // Column B sorted downwards as text: 999 first, 998 next. P1 (B 1000) follows r999 in the
    // sheet, far down the sorted page.
    await sortDown(1, '999');
    await waitForCell(app, 1, 1, '998');
    assert.equal(await rowHeader(app, 0), '999');
    await rightClickCell(app, 0, 0);
    await chooseMenu(app, 'insertBelow');
    await waitForGrid(app, (s) => s.applyEnabled, 'one row inserted below r999');
    assert.equal(await rowHeader(app, 1), '[new]');
    await clickCell(app, 0, 1);
    await typeKeys(app, 'under r999', Key.ENTER);
    await waitForCell(app, 0, 1, 'under r999');
    await app.screenshot('insert-place-sorted');
    await apply(app);
    assert.deepEqual(await sheetRows(999, 3), ['r999', 'under r999', 'P1']);
  });
});

describe('a row inserted between rows that leave no room', () => {
  let app;
  let table;
  before(async () => {
    ({ app, table } = await openOne(writeCsv(dir, 'tied.csv', ['a,1', 'b,2', 'c,3'])));
    await waitForGrid(app, (s) => s.rows === 3, 'three rows');
  });
  after(async () => app?.close());

  it('is refused with a notice, and nothing waits to be applied', async () => {
    // Rows b and c share one ordinal: they order by id, and nothing fits between them.
    await runSql(app, `UPDATE "${table}" SET ordinal = 2 WHERE col_1 = 'c'`);
    await toolbar(app, 'reload');
    await waitForGrid(app, (s) => s.rows === 3, 'the page read again');
    await waitForCell(app, 0, 1, 'b');
    await rightClickCell(app, 0, 1);
    await chooseMenu(app, 'insertBelow');
    const toast = await waitForErrorToast(app);
    assert.equal(toast.title, '行を追加できませんでした');
    assert.match(toast.message, /ここには行を追加できません/);
    await app.screenshot('insert-place-no-room');
    const state = await waitForGrid(app, () => true, 'the grid');
    assert.equal(state.rows, 3);
    assert.equal(state.applyEnabled, false);
  });
});
