// The sheet grid as a user meets it: the toolbar's buttons and texts, cells clicked on the
// canvas, keys typed into it, and the grid's context menu. Cell texts are read from the grid's
// accessibility table, which holds what the canvas draws for the rows on screen.
import assert from 'node:assert/strict';
import { By, Key, Origin } from 'selenium-webdriver';
import { launch } from './app.mjs';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export async function gridState(app) {
  return app.driver.executeScript(`
    const text = (id) => document.querySelector('[data-testid="' + id + '"]')?.textContent ?? null;
    const grid = document.querySelector('[data-testid="grid"]');
    const apply = document.querySelector('[data-testid="apply"]');
    return {
      range: text("range-text"),
      total: text("total-text"),
      pageSize: text("page-size"),
      rows: grid ? Number(grid.dataset.rows) : null,
      version: grid ? Number(grid.dataset.version) : null,
      applyEnabled: apply ? !apply.disabled : null,
      applyWarning: apply ? apply.classList.contains("btn-warning") : null,
      previousEnabled: !document.querySelector('[data-testid="page-previous"]')?.disabled,
      nextEnabled: !document.querySelector('[data-testid="page-next"]')?.disabled,
      // Busy while a page loads (its count of filtered rows included, which may follow its
      // first rows while the page takes no input), and for the moment after a first load when
      // the columns take their measured widths.
      busy: !!document.querySelector('[data-testid="busy-overlay"], [data-testid="input-guard"]') ||
        grid?.dataset.sizing === "true",
    };`);
}

// Waits until the grid's state satisfies `predicate` and no work holds the busy overlay.
export async function waitForGrid(app, predicate, message, timeout = 15_000) {
  let last = null;
  try {
    return await app.driver.wait(async () => {
      last = await gridState(app);
      return !last.busy && predicate(last) ? last : null;
    }, timeout);
  } catch {
    throw new Error(`${message}; grid was ${JSON.stringify(last)}`);
  }
}

// Text of a data cell (column from 0) on screen, or null when the grid does not show it.
export async function cellText(app, column, row) {
  return app.driver.executeScript(
    `return document.getElementById(arguments[0])?.textContent ?? null;`,
    `glide-cell-${column + 1}-${row}`,
  );
}

// Waits until a cell shows `expected`: the grid refreshes its accessibility table a moment
// after it paints.
export async function waitForCell(app, column, row, expected, timeout = 5_000) {
  let last = null;
  try {
    await app.driver.wait(async () => {
      last = await cellText(app, column, row);
      return last === expected;
    }, timeout);
  } catch {
    throw new Error(
      `cell ${column},${row} shows ${JSON.stringify(last)}, not ${JSON.stringify(expected)}`,
    );
  }
}

export async function columnHeaders(app) {
  return app.driver.wait(
    () =>
      app.driver.executeScript(`
        const names = [...document.querySelectorAll('[data-testid="grid"] th[role="columnheader"]')]
          .map((th) => th.textContent).filter((text) => text !== "");
        return names.length > 0 ? names : null;`),
    5_000,
    'column headers',
  );
}

// The page's point of a cell's centre, from the grid's own layout.
async function cellPoint(app, column, row) {
  const box = await app.waitFor(
    () =>
      app.driver.executeScript(
        'return window.__tabvistaGrid?.bounds(arguments[0], arguments[1]) ?? null',
        column,
        row,
      ),
    `bounds of cell ${column},${row}`,
    5_000,
  );
  return {
    x: Math.round(box.x + Math.min(box.width, 200) / 2),
    y: Math.round(box.y + Math.min(box.height, 30) / 2),
  };
}

// What the header of a grid row shows.
export async function rowHeader(app, row) {
  return app.driver.executeScript(
    'return window.__tabvistaGrid?.rowHeader(arguments[0]) ?? null',
    row,
  );
}

async function canvasHasFocus(app) {
  return app.driver.executeScript(
    // The grid's keys go to its cell input, which takes the focus from the canvas on a click.
    `return document.activeElement?.getAttribute("data-testid") === "cell-input";`,
  );
}

export async function clickCell(app, column, row, { button = 0 } = {}) {
  // A page load that starts meanwhile (the import's first rows arriving) covers the grid with
  // the busy overlay for a moment and takes the click; the user would click again, and so do we.
  for (let attempt = 1; ; attempt++) {
    await app.waitFor(
      () =>
        app.driver.executeScript(
          `return !document.querySelector('[data-testid="busy-overlay"], [data-testid="input-guard"]') &&
             document.querySelector('[data-testid="grid"]')?.dataset.sizing !== "true"`,
        ),
      'grid settled',
    );
    const { x, y } = await cellPoint(app, column, row);
    await app.driver
      .actions({ async: true })
      .move({ origin: Origin.VIEWPORT, x, y })
      .press(button)
      .release(button)
      .perform();
    if (button !== 0) return;
    // The first key after a click can reach the page before the canvas holds the focus.
    try {
      await app.waitFor(() => canvasHasFocus(app), 'grid canvas focused', 2_000);
      // A view still settling (rows measured as they come into sight, the end of a page kept in
      // view) can move the rows between finding the cell and the press: the press then selects
      // a neighbour, and a user who sees that clicks the cell again.
      const current = await app.driver.executeScript(
        `return document.querySelector('[data-testid="grid"]')?.dataset.currentCell ?? null`,
      );
      if (current !== `${column}:${row}` && attempt < 3) continue;
      return;
    } catch (error) {
      if (attempt < 3) continue;
      const active = await app.driver.executeScript(
        "const e = document.activeElement; return e ? e.tagName + ' ' + (e.getAttribute('data-testid') ?? e.className) : 'none';",
      );
      throw new Error(`${error.message}; the focus is on ${active}`);
    }
  }
}

export async function rightClickCell(app, column, row) {
  // What took the press, should the menu not come: named in the failure.
  await app.driver.executeScript(`
    window.__tabvistaPresses = [];
    for (const type of ["pointerdown", "contextmenu", "resize"]) {
      addEventListener(type, (event) => {
        const target = event.target;
        window.__tabvistaPresses?.push(type + " " + (target?.getAttribute?.("data-testid") ?? target?.className ?? ""));
      }, { capture: true, once: true });
    }`);
  await clickCell(app, column, row, { button: 2 });
  try {
    await app.waitFor(
      async () => (await app.driver.findElements(By.css('[data-testid="grid-menu"]'))).length > 0,
      'grid context menu',
      5_000,
    );
  } catch (error) {
    await app.screenshot(`no-grid-menu-${column}-${row}`).catch(() => undefined);
    const presses = await app.driver.executeScript('return window.__tabvistaPresses');
    throw new Error(`${error.message}; the page heard ${JSON.stringify(presses)}`);
  }
}

export async function menuEntries(app) {
  return app.driver.executeScript(`
    return [...document.querySelectorAll('[data-testid="grid-menu"] .dropdown-item, [data-testid="grid-menu"] hr')]
      .map((item) => item.tagName === "HR" ? "---" : (item.disabled ? "(" + item.textContent + ")" : item.textContent));`);
}

export async function chooseMenu(app, action) {
  await app.driver.findElement(By.css(`[data-testid="grid-menu-${action}"]`)).click();
}

// Types into the focused grid as a user would, key by key.
export async function typeKeys(app, ...keys) {
  await app.driver
    .actions({ async: true })
    .sendKeys(...keys)
    .perform();
}

// A key, or keys one after another, pressed with Control held, as a shortcut is.
export async function pressWithControl(app, ...keys) {
  await app.driver
    .actions({ async: true })
    .keyDown(Key.CONTROL)
    .sendKeys(...keys)
    .keyUp(Key.CONTROL)
    .perform();
}

export async function typeIntoCell(app, column, row, text) {
  await clickCell(app, column, row);
  await typeKeys(app, text, Key.ENTER);
  await sleep(50);
}

export async function toolbar(app, testId) {
  await app.driver.findElement(By.css(`[data-testid="${testId}"]`)).click();
}

export async function choosePageSize(app, size) {
  await toolbar(app, 'page-size');
  await app.driver.findElement(By.css(`[data-testid="page-size-${size}"]`)).click();
}

export { Key };

// Clicks one of the small buttons drawn at the right of a column header: the sort arrows sit
// left of the funnel, clear of the resize grip.
export async function clickHeaderButton(app, column, button) {
  const box = await app.waitFor(
    () =>
      app.driver.executeScript(
        'return window.__tabvistaGrid?.bounds(arguments[0], -1) ?? null',
        column,
      ),
    `bounds of header ${column}`,
    5_000,
  );
  const middle = box.y + box.height / 2;
  const right = box.x + box.width - 7;
  const point =
    button === 'filter'
      ? { x: right - 8, y: middle }
      : { x: right - 16 - 2 - 6, y: button === 'up' ? middle - 6 : middle + 6 };
  await app.driver
    .actions({ async: true })
    .move({ origin: Origin.VIEWPORT, x: Math.round(point.x), y: Math.round(point.y) })
    .press()
    .release()
    .perform();
}

// Starts the program with one file and waits until its sheet is loaded.
export async function openOne(file, env = {}) {
  const app = await launch([file], env);
  try {
    const [tab] = await app.waitForTabs(
      (tabs) => tabs.length === 1 && tabs[0].status === 'loaded',
      'one loaded sheet',
    );
    return { app, table: tab.table };
  } catch (error) {
    // The caller never gets the window to close.
    await app.close();
    throw error;
  }
}

export async function backendRows(app, table, columns) {
  const answer = await app.invoke('invoke_select', {
    table,
    columns,
    offset: 0,
    limit: 0,
    order: {},
    filters: [],
  });
  assert.ok(answer.ok, answer.err);
  return answer.ok;
}

export async function runSql(app, sql) {
  const answer = await app.invoke('invoke_query_console', { query: sql });
  assert.ok(answer.ok, answer.err);
  return answer.ok;
}

export async function apply(app) {
  const before = await waitForGrid(app, (s) => s.applyEnabled, 'apply enabled');
  await toolbar(app, 'apply');
  return waitForGrid(app, (s) => !s.applyEnabled && s.version !== before.version, 'applied');
}

// A dialog by its test id, once it is on screen and stands still: WebDriver clicks at the point
// where a button was when asked, and while the dialog still slides in, that point can lie beside
// it and the click is lost.
export async function waitForDialog(app, testId, timeout = 5_000) {
  const dialog = await app.waitFor(
    async () => {
      const found = await app.driver.findElements(By.css(`[data-testid="${testId}"]`));
      return found.length > 0 ? found[0] : null;
    },
    `dialog ${testId}`,
    timeout,
  );
  await app.waitFor(
    () =>
      app.driver.executeScript(
        `const modal = arguments[0].closest(".modal");
       return modal.classList.contains("show") && modal.getAnimations({ subtree: true }).length === 0;`,
        dialog,
      ),
    `dialog ${testId} shown`,
    timeout,
  );
  return dialog;
}

// Waits until no dialog and no backdrop is left, which would take the next click.
export async function waitForDialogsClosed(app, timeout = 5_000) {
  await app.waitFor(
    // Asked from the page: a search by WebDriver can trip over nodes the page is replacing.
    () => app.driver.executeScript('return !document.querySelector(".modal, .modal-backdrop")'),
    'dialogs closed',
    timeout,
  );
}

// A control's text as the page has it: WebDriver reads no text while a dialog fades in.
export const textOf = (app, element) =>
  app.driver.executeScript('return arguments[0].textContent', element);

// Answers the unapplied-edits question with one of its buttons, after checking its texts.
export async function answerUnappliedEdits(app, button) {
  const dialog = await waitForDialog(app, 'unapplied-edits-dialog');
  const text = await textOf(app, dialog);
  assert.match(text, /未反映の編集があります/);
  assert.match(text, /編集内容がまだ反映されていません。/);
  const buttons = await dialog.findElements(By.css('.modal-footer button'));
  const labels = await Promise.all(buttons.map((b) => textOf(app, b)));
  assert.deepEqual(labels, ['キャンセル', 'このまま続ける']);
  await buttons[labels.indexOf(button)].click();
  await waitForDialogsClosed(app);
}

// The newest error toast's title, message and detail.
export async function waitForErrorToast(app, timeout = 10_000) {
  return app.waitFor(
    () =>
      app.driver.executeScript(`
        const toasts = document.querySelectorAll('[data-testid="error-toast"]');
        const toast = toasts[0];
        if (!toast) return null;
        return {
          title: toast.querySelector('.toast-header strong')?.textContent ?? '',
          message: toast.querySelector('.tv-toast-message')?.textContent ?? '',
          detail: toast.querySelector('.tv-toast-detail')?.textContent ?? '',
        };`),
    'an error toast',
    timeout,
  );
}
