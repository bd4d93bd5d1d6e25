// The sheet grid on the real program: paging through a sheet, editing cells and applying the
// edits, inserting and deleting rows with undo and redo, pasting from the desktop clipboard,
// the unapplied-edits question of quick save, and a large page.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { By, launch, tempDir, writeCsv } from './support/app.mjs';
import {
  Key,
  apply,
  backendRows,
  openOne,
  runSql,
  waitForCell,
  chooseMenu,
  clickHeaderButton,
  choosePageSize,
  clickCell,
  columnHeaders,
  menuEntries,
  rightClickCell,
  rowHeader,
  toolbar,
  typeIntoCell,
  typeKeys,
  answerUnappliedEdits,
  waitForErrorToast,
  waitForGrid,
  pressWithControl,
} from './support/grid.mjs';

const dir = tempDir();
const numbered = (count, make) => Array.from({ length: count }, (_, i) => make(i + 1));

describe('paging through 2,500 rows', () => {
  let app;
  before(async () => {
    const file = writeCsv(
      dir,
      'paging.csv',
      numbered(2500, (n) => `r${n},${n},x`),
    );
    ({ app } = await openOne(file));
  });
  after(async () => app?.close());

  it('shows the first page with the range, the total and lettered headers', async () => {
    // The total is counted once more when the import ends, a moment after the tab says so.
    const state = await waitForGrid(
      app,
      (s) => s.rows === 1000 && s.total === '全 2,500 件',
      'first page and total',
    );
    assert.equal(state.range, '1-1,000件');
    assert.equal(state.total, '全 2,500 件');
    assert.equal(state.pageSize, '1,000 件');
    assert.equal(state.previousEnabled, false);
    assert.deepEqual(await columnHeaders(app), ['A', 'B', 'C']);
    await waitForCell(app, 0, 0, 'r1');
  });

  it('pages forward to the overlapping last page and back', async () => {
    await toolbar(app, 'page-next');
    let state = await waitForGrid(app, (s) => s.range === '1,001-2,000件', 'second page');
    await waitForCell(app, 0, 0, 'r1001');
    await toolbar(app, 'page-next');
    state = await waitForGrid(app, (s) => s.range === '1,501-2,500件', 'last page');
    assert.equal(state.nextEnabled, false);
    await waitForCell(app, 0, 0, 'r1501');
    await toolbar(app, 'page-previous');
    await waitForGrid(app, (s) => s.range === '501-1,500件', 'previous from the last page');
    await toolbar(app, 'page-last');
    await waitForGrid(app, (s) => s.range === '1,501-2,500件', 'last page again');
    await toolbar(app, 'page-first');
    await waitForGrid(app, (s) => s.range === '1-1,000件', 'first page again');
  });

  it('shows every row with 全て, where the paging buttons move nothing', async () => {
    await choosePageSize(app, 0);
    const state = await waitForGrid(app, (s) => s.rows === 2500, 'all rows');
    assert.equal(state.pageSize, '全て');
    assert.equal(state.range, '1-2,500件');
    assert.equal(state.previousEnabled, false);
    assert.equal(state.nextEnabled, false);
  });
});

describe('editing cells', () => {
  let app;
  let table;
  before(async () => {
    const file = writeCsv(dir, 'people.csv', ['Smith,10,2024-01-05', 'Jones,20,x', 'Brown,30,y']);
    ({ app, table } = await openOne(file));
    await waitForGrid(app, (s) => s.rows === 3, 'three rows');
  });
  after(async () => app?.close());

  it('keeps typed values until applied, then stores them with their number and date', async () => {
    await typeIntoCell(app, 0, 0, "O'Brien");
    await typeIntoCell(app, 1, 1, '12abc');
    await typeIntoCell(app, 2, 1, '2024-02-29 10:00:00');
    const state = await waitForGrid(app, (s) => s.applyEnabled, 'edits waiting');
    assert.equal(state.applyWarning, true);
    await waitForCell(app, 0, 0, "O'Brien");
    // Nothing reached the table yet.
    assert.deepEqual(await runSql(app, `SELECT col_1 FROM "${table}" ORDER BY id`), [
      ['Smith'],
      ['Jones'],
      ['Brown'],
    ]);

    await apply(app);
    assert.deepEqual(
      await runSql(
        app,
        `SELECT col_1, col_2, col_2_real, col_3, col_3_date FROM "${table}" ORDER BY id`,
      ),
      [
        ["O'Brien", '10', '10', '2024-01-05', '1704412800'],
        // 12abc is no number, typed as imported.
        ['Jones', '12abc', '', '2024-02-29 10:00:00', '1709200800'],
        ['Brown', '30', '30', 'y', ''],
      ],
    );
    // The reload shows what the table holds.
    await toolbar(app, 'reload');
    await waitForGrid(app, (s) => s.rows === 3, 'reloaded');
    await waitForCell(app, 0, 0, "O'Brien");
    await waitForCell(app, 1, 1, '12abc');
  });

  it('starts editing with Japanese typed into a selected cell', async () => {
    await clickCell(app, 0, 2);
    await typeKeys(app, '山田太郎');
    await app.waitFor(
      async () =>
        (await app.driver.findElements(By.css('[data-testid="cell-input"][data-editing="true"]')))
          .length > 0,
      'cell editor open',
    );
    await typeKeys(app, Key.ENTER);
    await waitForGrid(app, (s) => s.applyEnabled, 'edit waiting');
    await waitForCell(app, 0, 2, '山田太郎');
  });

  it('drops edits that were not applied when the page is loaded again, once the user agrees', async () => {
    await toolbar(app, 'reload');
    await answerUnappliedEdits(app, 'このまま続ける');
    await waitForGrid(app, (s) => !s.applyEnabled, 'buffer emptied');
    await waitForCell(app, 0, 2, 'Brown');
  });

  it('asks before a quick save while edits are not applied', async () => {
    await typeIntoCell(app, 1, 2, '99');
    await waitForGrid(app, (s) => s.applyEnabled, 'edit waiting');
    await pressWithControl(app, 's');
    const title = await app.waitFor(async () => {
      const found = await app.driver.findElements(By.css('.modal-title'));
      return found.length > 0 ? found[0].getText() : null;
    }, 'unapplied-edits question');
    assert.equal(title, '未反映の編集があります');
    const buttons = await app.driver.findElements(By.css('.modal-footer button'));
    assert.deepEqual(await Promise.all(buttons.map((b) => b.getText())), [
      'キャンセル',
      'このまま続ける',
    ]);
    await buttons[0].click();
    await app.waitFor(
      async () => (await app.driver.findElements(By.css('.modal-title'))).length === 0,
      'question closed',
    );
    // Cancelling keeps the edit waiting.
    assert.equal((await waitForGrid(app, () => true, 'grid')).applyEnabled, true);
  });
});

describe('sorting from the column headers', () => {
  let app;
  before(async () => {
    const file = writeCsv(dir, 'sort.csv', ['1,pear', '2,apple', '3,fig']);
    ({ app } = await openOne(file));
    await waitForGrid(app, (s) => s.rows === 3, 'three rows');
    await waitForCell(app, 1, 0, 'pear');
  });
  after(async () => app?.close());

  it('sorts by the arrows as text and takes the sort back on a second click', async () => {
    await clickHeaderButton(app, 1, 'up');
    await waitForCell(app, 1, 0, 'apple');
    await waitForCell(app, 1, 2, 'pear');
    // Row headers keep the rows' positions in the sheet.
    assert.equal(await rowHeader(app, 0), '2');
    await clickHeaderButton(app, 1, 'down');
    await waitForCell(app, 1, 0, 'pear');
    await waitForCell(app, 1, 1, 'fig');
    await clickHeaderButton(app, 1, 'down');
    await waitForCell(app, 1, 0, 'pear');
    await waitForCell(app, 1, 1, 'apple');
    assert.equal(await rowHeader(app, 1), '2');
  });
});

describe('inserting and deleting rows', () => {
  let app;
  let table;
  before(async () => {
    const file = writeCsv(
      dir,
      'rows.csv',
      numbered(5, (n) => `a${n},${n}`),
    );
    ({ app, table } = await openOne(file));
    await waitForGrid(app, (s) => s.rows === 5, 'five rows');
  });
  after(async () => app?.close());

  it('offers the menu in its order, with nothing to undo yet', async () => {
    await rightClickCell(app, 0, 1);
    assert.deepEqual(await menuEntries(app), [
      '切り取り',
      'コピー',
      '貼り付け',
      '---',
      '行を上に挿入',
      '行を下に挿入',
      '---',
      '行を削除',
      '---',
      '(元に戻す)',
      '(やり直し)',
    ]);
  });

  it('inserts above and below, marks new rows, deletes, and undoes and redoes each step', async () => {
    await chooseMenu(app, 'insertAbove');
    await waitForGrid(app, (s) => s.rows === 6 && s.applyEnabled, 'one row above');
    assert.equal(await rowHeader(app, 1), '[new]');
    assert.equal(await rowHeader(app, 2), '2');
    await typeIntoCell(app, 0, 1, 'new top');

    // Two selected rows give two new rows below them.
    await clickCell(app, 0, 3);
    await app.driver
      .actions({ async: true })
      .keyDown(Key.SHIFT)
      .sendKeys(Key.ARROW_DOWN)
      .keyUp(Key.SHIFT)
      .perform();
    await rightClickCell(app, 0, 4);
    await chooseMenu(app, 'insertBelow');
    await waitForGrid(app, (s) => s.rows === 8, 'two rows below');
    assert.deepEqual(await Promise.all([4, 5, 6, 7].map((row) => rowHeader(app, row))), [
      '4',
      '[new]',
      '[new]',
      '5',
    ]);

    await rightClickCell(app, 0, 0);
    await chooseMenu(app, 'deleteRows');
    await waitForGrid(app, (s) => s.rows === 7, 'first row deleted');
    await waitForCell(app, 0, 0, 'new top');

    await rightClickCell(app, 0, 0);
    await chooseMenu(app, 'undo');
    await waitForGrid(app, (s) => s.rows === 8, 'deletion undone');
    await waitForCell(app, 0, 0, 'a1');
    await rightClickCell(app, 0, 0);
    assert.equal((await menuEntries(app)).at(-1), 'やり直し');
    await chooseMenu(app, 'redo');
    await waitForGrid(app, (s) => s.rows === 7, 'deletion redone');
    await clickCell(app, 1, 0);
    await pressWithControl(app, 'z');
    await waitForGrid(app, (s) => s.rows === 8, 'undone from the keyboard');
    await pressWithControl(app, 'y');
    await waitForGrid(app, (s) => s.rows === 7, 'redone from the keyboard');
  });

  it('applies the rows in the order shown, with ordinals between their neighbours', async () => {
    await apply(app);
    const page = await backendRows(app, table, ['col_1']);
    assert.deepEqual(
      page.data.map(([text]) => text),
      ['new top', 'a2', 'a3', 'a4', '', '', 'a5'],
    );
    assert.deepEqual(page.storedOrdinals, [1.5, 2, 3, 4, 4 + 1 / 3, 4 + 2 / 3, 5]);
    assert.deepEqual(
      await runSql(app, `SELECT col_1 FROM "${table}" WHERE deleted_at IS NOT NULL`),
      [['a1']],
    );
    await waitForGrid(app, (s) => s.rows === 7 && !s.applyEnabled, 'reloaded after applying');
    assert.equal(await rowHeader(app, 0), '1');
    assert.equal(await rowHeader(app, 4), '5');
  });
});

describe('applying after a failure', () => {
  let app;
  let table;
  before(async () => {
    const file = writeCsv(dir, 'retry.csv', ['a,1', 'b,2']);
    ({ app, table } = await openOne(file));
    await waitForGrid(app, (s) => s.rows === 2, 'two rows');
  });
  after(async () => app?.close());

  it('keeps the edits when the table refuses them, and applies them once when it accepts', async () => {
    await rightClickCell(app, 0, 1);
    await chooseMenu(app, 'insertBelow');
    await typeIntoCell(app, 0, 2, 'c');
    await waitForGrid(app, (s) => s.rows === 3 && s.applyEnabled, 'an inserted row with a value');
    await app.recordLogs();
    // The edits write col_2_real, which the table no longer has. (A companion, so that the
    // column list, which lists text columns, stays as it is.)
    await runSql(app, `ALTER TABLE "${table}" RENAME COLUMN col_2_real TO elsewhere_real`);
    await toolbar(app, 'apply');
    await app.driver.sleep(500);
    const state = await waitForGrid(app, () => true, 'after the failed apply');
    assert.equal(state.applyEnabled, true);
    const toast = await waitForErrorToast(app);
    assert.equal(toast.title, '反映に失敗しました');
    assert.equal(toast.message, '編集内容を反映できませんでした。編集内容はそのまま残っています。');
    assert.match(toast.detail, /no such column: col_2_real/);
    assert.equal(state.rows, 3);
    assert.deepEqual(await runSql(app, `SELECT count(*) FROM "${table}"`), [['2']]);

    await runSql(app, `ALTER TABLE "${table}" RENAME COLUMN elsewhere_real TO col_2_real`);
    await apply(app).catch(async (error) => {
      throw new Error(`${error.message}; page log: ${JSON.stringify(await app.logs())}`);
    });
    assert.deepEqual(await runSql(app, `SELECT col_1 FROM "${table}" ORDER BY ordinal`), [
      ['a'],
      ['b'],
      ['c'],
    ]);
    assert.deepEqual(await app.logs(), ['反映エラー: no such column: col_2_real']);
  });
});

describe('an empty page', () => {
  let app;
  let table;
  before(async () => {
    const file = writeCsv(dir, 'empty.csv', ['a,b', 'c,d']);
    ({ app, table } = await openOne(file));
    await waitForGrid(app, (s) => s.rows === 2, 'two rows');
  });
  after(async () => app?.close());

  it('shows one blank row, and a value typed into it becomes a new row', async () => {
    await runSql(app, `UPDATE "${table}" SET deleted_at = 1`);
    await toolbar(app, 'reload');
    await waitForGrid(app, (s) => s.rows === 0, 'empty page');
    assert.equal(await rowHeader(app, 0), '[new]');
    await typeIntoCell(app, 1, 0, 'fresh');
    await waitForGrid(app, (s) => s.rows === 1 && s.applyEnabled, 'a row from the blank one');
    await apply(app);
    const page = await backendRows(app, table, ['col_1', 'col_2']);
    assert.deepEqual(page.data, [['', 'fresh']]);
    assert.ok(page.storedOrdinals[0] > 0);
  });
});

describe('pasting from the desktop clipboard', () => {
  let app;
  let table;
  before(async () => {
    const file = writeCsv(dir, 'paste.csv', ['a,b,c', 'd,e,f']);
    ({ app, table } = await openOne(file));
    await waitForGrid(app, (s) => s.rows === 2, 'two rows');
  });
  after(async () => app?.close());

  const setClipboard = (text) =>
    execFileSync('xclip', ['-selection', 'clipboard', '-i'], {
      input: text,
      stdio: ['pipe', 'ignore', 'ignore'],
    });

  it('writes a block from the cell clicked, adding rows past the end and cutting columns off', async () => {
    // An empty line is dropped; the fourth cell of a line falls outside the sheet.
    setClipboard('x1\ty1\tz1\tw1\r\nx2\ty2\n\nx3\ty3\n');
    await rightClickCell(app, 1, 1);
    await chooseMenu(app, 'paste');
    await waitForGrid(app, (s) => s.rows === 4 && s.applyEnabled, 'rows added by the paste');
    assert.equal(await rowHeader(app, 3), '[new]');
    await apply(app);
    const page = await backendRows(app, table, ['col_1', 'col_2', 'col_3']);
    assert.deepEqual(page.data, [
      ['a', 'b', 'c'],
      ['d', 'x1', 'y1'],
      ['', 'x2', 'y2'],
      ['', 'x3', 'y3'],
    ]);
  });

  const waitForClipboard = async (expected) => {
    let last = null;
    try {
      await app.waitFor(
        async () => (last = await app.shell('clipboard_text')) === expected,
        'clipboard',
        5_000,
      );
    } catch {
      throw new Error(
        `the clipboard holds ${JSON.stringify(last)}, not ${JSON.stringify(expected)}`,
      );
    }
  };

  it('copies the selection with Control+C and from the menu', async () => {
    setClipboard('nothing yet');
    await clickCell(app, 1, 1);
    await app.driver
      .actions({ async: true })
      .keyDown(Key.SHIFT)
      .sendKeys(Key.ARROW_RIGHT)
      .keyUp(Key.SHIFT)
      .perform();
    await pressWithControl(app, 'c');
    await waitForClipboard('x1\ty1');
    await rightClickCell(app, 0, 0);
    await chooseMenu(app, 'copy');
    await waitForClipboard('a');
  });

  it('pastes with Control+V too', async () => {
    setClipboard('k1\tk2');
    await clickCell(app, 0, 0);
    await pressWithControl(app, 'v');
    await waitForGrid(app, (s) => s.applyEnabled, 'pasted from the keyboard');
    await waitForCell(app, 0, 0, 'k1');
    await waitForCell(app, 1, 0, 'k2');
  });
});

describe('a 100,000-row sheet on one page', () => {
  let app;
  before(async () => {
    const file = writeCsv(
      dir,
      'large.csv',
      numbered(100_000, (n) => `row ${n},${n},${n * 2},text ${n % 97},2024-01-01`),
    );
    ({ app } = await openOne(file));
    await waitForGrid(app, (s) => s.rows === 1000, 'first page');
  });
  after(async () => app?.close());

  it('shows every row with 全て and scrolls to the last one', async () => {
    const started = Date.now();
    await choosePageSize(app, 0);
    await waitForGrid(app, (s) => s.rows === 100_000, 'all rows');
    const shown = Date.now() - started;

    // Scroll down in steps as a wheel would, timing the frames the window paints meanwhile.
    const frames = await app.driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const scroller = document.querySelector('[data-testid="grid"] .dvn-scroller');
      const times = [];
      let last = performance.now();
      let step = 0;
      const tick = () => {
        const now = performance.now();
        times.push(now - last);
        last = now;
        scroller.scrollTop += 400;
        if (++step < 120) requestAnimationFrame(tick);
        else {
          scroller.scrollTop = scroller.scrollHeight;
          requestAnimationFrame(() => requestAnimationFrame(() => done(times.slice(1))));
        }
      };
      requestAnimationFrame(tick);`);
    frames.sort((a, b) => a - b);
    const median = frames[Math.floor(frames.length / 2)];
    const worst = frames.at(-1);
    console.log(
      `全て on 100,000 rows: page shown in ${shown} ms; scrolling frames median ${median.toFixed(1)} ms, worst ${worst.toFixed(1)} ms`,
    );
    await waitForCell(app, 0, 99_999, 'row 100000', 10_000);
    await app.screenshot('grid-100000-rows');
  });
});
