// The grid's paint times on the real window, under Xvfb:
//   1. from "emit-first" of a 1,000,000-row import to the first page painted in the grid;
//   2. a 1,000-row page (the next page of that sheet) from the button press to the paint;
//   3. a 50,000-row sheet shown with "全て" from the menu choice to the paint;
//   4. on the 1,000,000-row sheet, from "適用" in a column's sort and filter dialog to the page
//      painted: a numeric sort, the same column sorted as text, then a 含む filter;
//   5. on the 1,000,000-row sheet: a 50,000-row page from the menu choice to the paint; "全て"
//      from the menu choice to its first rows painted; Control+End to the last row painted (and
//      which row the bottom shows); the web process's memory after scrolling from the end back
//      to the start; a search for a common word over "全て" from Enter to the counter shown.
// The web processes measured are those of this program only. The peer is the sqlite3 CLI
// printing the same rows from a database file holding the same sheet table (what the window's
// paint adds on top of reading the rows).
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- node bench/grid_paint.mjs [runs]
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import { childMemory } from './process-memory.mjs';
import path from 'node:path';
import { By, binary, launch, repoRoot, tempDir } from '../tests/e2e/support/app.mjs';
import { Key, clickCell, clickHeaderButton, waitForDialog } from '../tests/e2e/support/grid.mjs';

const runs = Number(process.argv[2] ?? 3);
const dir = tempDir();
const makeCsv = (name, rows) => {
  const file = path.join(dir, name);
  execFileSync('python3', [path.join(repoRoot, 'bench', 'make_csv.py'), file, String(rows)]);
  return file;
};
const large = makeCsv('million.csv', 1_000_000);
const medium = makeCsv('fifty-thousand.csv', 50_000);

// Resolves with the milliseconds from the start (the page's clock, from `startScript`, which runs
// in the page and resolves its start time) until the grid's `data-rows` is `rows` with the range
// text starting with `range`, the busy overlay is gone, and two frames have been drawn after it.
// (The page's security policy forbids building functions from text, so the checks are data.)
const waitForPaint = (app, startScript, rows, range) =>
  app.driver.executeAsyncScript(
    `const [rows, range, done] = arguments;
     const began = (async () => { ${startScript} })();
     const look = (start) => {
       const grid = document.querySelector('[data-testid="grid"]');
       const text = document.querySelector('[data-testid="range-text"]')?.textContent ?? "";
       const ready = grid && (rows === null ? Number(grid.dataset.rows) > 0 : grid.dataset.rows === String(rows));
       if (ready && text.startsWith(range) && !document.querySelector('[data-testid="busy-overlay"]')) {
         requestAnimationFrame(() => requestAnimationFrame(() => done(performance.now() - start)));
       } else setTimeout(() => look(start), 2);
     };
     began.then((start) => look(start ?? performance.now()));`,
    rows,
    range,
  );

// Milliseconds from a click on "適用" of the open sort and filter dialog until the grid has taken
// a new page (its version moved), the busy overlay is gone and two frames have been drawn.
const applyToPaint = (app) =>
  app.driver.executeAsyncScript(
    `const done = arguments[0];
     const grid = () => document.querySelector('[data-testid="grid"]');
     const before = grid().dataset.version;
     const start = performance.now();
     document.querySelector('[data-testid="sort-filter-apply"]').click();
     const look = () => {
       if (grid()?.dataset.version !== before && !document.querySelector('[data-testid="busy-overlay"]')) {
         requestAnimationFrame(() => requestAnimationFrame(() => done(performance.now() - start)));
       } else setTimeout(look, 2);
     };
     look();`,
  );

// Opens the dialog of a grid column and sets it up with `prepare(dialog)`.
async function filterDialog(app, column, prepare) {
  await clickHeaderButton(app, column, 'filter');
  const dialog = await waitForDialog(app, 'sort-filter-dialog');
  await prepare(dialog);
  return dialog;
}
const choose = async (dialog, testId, value) =>
  dialog.findElement(By.css(`[data-testid="${testId}"] option[value="${value}"]`)).click();

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const results = {
  first: [],
  page: [],
  all: [],
  sort: [],
  textSort: [],
  filter: [],
  page50k: [],
  lazyAll: [],
  end: [],
  search: [],
  bottomRow: null,
  webMemory: null,
  searchCounter: null,
};

// Current and peak resident memory in MB of the window's web processes (those of this program,
// not of other programs on the machine).
let appPid = null;
const webProcessMemory = () => childMemory(appPid, 'WebKitWebProcess');

const choosePageSizeScript = (size) =>
  `document.querySelector('[data-testid="page-size"]').click();
   return new Promise((resolve) => setTimeout(() => {
     const at = performance.now();
     document.querySelector('[data-testid="page-size-${size}"]').click();
     resolve(at);
   }, 300));`;

for (let run = 0; run < runs; run++) {
  const app = await launch([]);
  appPid = execFileSync('pgrep', ['-n', '-f', `^${binary}`])
    .toString()
    .trim();
  try {
    // The page listens for dropped files once its start-up is through.
    await app.waitFor(
      () =>
        app.driver.executeScript(`return !!document.querySelector('[data-testid="start-screen"]')`),
      'start screen',
    );
    await new Promise((resolve) => setTimeout(resolve, 1000));
    // Opening through the shell's drop event, as a file dragged onto the window does; the time
    // starts when "emit-first" reaches the page.
    results.first.push(
      await waitForPaint(
        app,
        `return new Promise((resolve) => {
           const stop = window.__tabvista.listen("emit-first", () => { stop(); resolve(performance.now()); });
           window.__tabvistaEmit("shell-drop", { paths: [${JSON.stringify(large)}] });
         });`,
        null,
        '1-',
      ),
    );
    await app.waitFor(
      async () => (await app.tabs())[0]?.status === 'loaded',
      '1M import finished',
      120_000,
    );
    results.page.push(
      await waitForPaint(
        app,
        `const at = performance.now(); document.querySelector('[data-testid="page-next"]').click(); return at;`,
        1000,
        '1,001-',
      ),
    );
    results.page50k.push(await waitForPaint(app, choosePageSizeScript(50000), 50000, '1-'));
    results.memoryBefore = webProcessMemory();
    results.lazyAll.push(await waitForPaint(app, choosePageSizeScript(0), 1_000_000, '1-'));
    // Control+End from the first cell, pressed through WebDriver; the page notes the key's
    // arrival and, from then on, watches for the last row's header to be drawn.
    await clickCell(app, 0, 0);
    await app.driver.executeScript(`
      window.__endPainted = null;
      let seen = false;
      window.addEventListener('keydown', (event) => {
        if (seen || event.key !== 'End' || !event.ctrlKey) return;
        seen = true;
        const at = performance.now();
        const look = () => {
          // The last row's header has its number once its block is in, and the grid has moved
          // to it; two frames later it is on screen.
          const grid = document.querySelector('[data-testid="grid"]');
          if (grid.dataset.currentCell === "9:999999" && window.__tabvistaGrid?.rowHeader(999999) === "1,000,000") {
            requestAnimationFrame(() => requestAnimationFrame(() => (window.__endPainted = performance.now() - at)));
          } else setTimeout(look, 2);
        };
        look();
      }, { capture: true });`);
    await app.driver
      .actions({ async: true })
      .keyDown(Key.CONTROL)
      .sendKeys(Key.END)
      .keyUp(Key.CONTROL)
      .perform();
    results.end.push(
      await app.waitFor(
        () => app.driver.executeScript('return window.__endPainted'),
        'last row painted',
        20_000,
      ),
    );
    // The lowest row wholly inside the grid's view, by its header.
    results.bottomRow = await app.driver.executeScript(`
      const view = document.querySelector('[data-testid="grid"] .dvn-scroller').getBoundingClientRect();
      for (let row = 999_999; row > 999_950; row--) {
        const box = window.__tabvistaGrid.bounds(9, row);
        if (box && box.y + box.height <= view.bottom + 1) return window.__tabvistaGrid.rowHeader(row);
      }
      return null;`);
    // From the end back to the start in 100 jumps, as a dragged scroll bar moves, letting each
    // view fetch its rows.
    await app.driver.executeAsyncScript(`
      const done = arguments[0];
      const scroller = document.querySelector('[data-testid="grid"] .dvn-scroller');
      let step = 100;
      const next = () => {
        scroller.scrollTop = (scroller.scrollHeight - scroller.clientHeight) * (step / 100);
        if (step-- > 0) setTimeout(next, 60);
        else setTimeout(done, 500);
      };
      next();`);
    results.webMemory = webProcessMemory();
    await app.driver
      .actions({ async: true })
      .keyDown(Key.CONTROL)
      .sendKeys('f')
      .keyUp(Key.CONTROL)
      .perform();
    await app.waitFor(
      async () => (await app.driver.findElements(By.css('[data-testid="search-text"]'))).length > 0,
      'search bar',
    );
    const field = await app.driver.findElement(By.css('[data-testid="search-text"]'));
    await field.sendKeys('alpha');
    const [searchMs, counter] = await app.driver.executeAsyncScript(`
      const done = arguments[0];
      const counter = () => document.querySelector('[data-testid="search-counter"]');
      const start = performance.now();
      document.querySelector('[data-testid="search-run"]').click();
      const look = () => {
        const text = counter()?.textContent ?? "";
        if (counter()?.dataset.searching === "false" && text.startsWith("1/")) {
          requestAnimationFrame(() => requestAnimationFrame(() => done([performance.now() - start, text])));
        } else setTimeout(look, 2);
      };
      look();`);
    results.search.push(searchMs);
    results.searchCounter = counter;
    await field.sendKeys(Key.ESCAPE);
    // Back to the top left, where the dialogs' columns are.
    await app.driver.executeScript(`
      const scroller = document.querySelector('[data-testid="grid"] .dvn-scroller');
      scroller.scrollLeft = 0;
      scroller.scrollTop = 0;`);
    await new Promise((resolve) => setTimeout(resolve, 1000));
    // Numeric sort of the second column (decimals), then 含む on the sixth (Japanese text).
    await filterDialog(app, 1, async (dialog) => {
      await choose(dialog, 'sort-order', 'asc');
      await choose(dialog, 'sort-type', 'real');
    });
    results.sort.push(await applyToPaint(app));
    // The same column sorted as text instead.
    await filterDialog(app, 1, async (dialog) => {
      await choose(dialog, 'sort-order', 'asc');
      await choose(dialog, 'sort-type', 'string');
    });
    results.textSort.push(await applyToPaint(app));
    await filterDialog(app, 5, async (dialog) => {
      await dialog.findElement(By.css('[data-testid="filter-add-first"]')).click();
      await choose(dialog, 'filter-operator', 'LIKE');
      await dialog.findElement(By.css('[data-testid="filter-value"]')).sendKeys('東京');
    });
    results.filter.push(await applyToPaint(app));
    await app.driver.executeScript(
      `window.__tabvistaEmit("shell-drop", { paths: [${JSON.stringify(medium)}] })`,
    );
    const tabs = await app.waitForTabs(
      (list) => list.length === 2 && list.every((tab) => tab.status === 'loaded'),
      '50,000 rows imported',
    );
    await app.driver.executeScript(
      `document.querySelector('[data-table="${tabs[1].table}"][data-testid="sheet-tab"]').click()`,
    );
    await app.waitFor(
      () =>
        app.driver.executeScript(
          `return document.querySelector('[data-testid="grid"]')?.dataset.rows === "1000"`,
        ),
      'second sheet shown',
    );
    results.all.push(
      await waitForPaint(
        app,
        `document.querySelector('[data-testid="page-size"]').click();
         return new Promise((resolve) => setTimeout(() => {
           const at = performance.now();
           document.querySelector('[data-testid="page-size-0"]').click();
           resolve(at);
         }, 300));`,
        50000,
        '1-',
      ),
    );
    if (run === 0) {
      // The same table, saved to a file for the peer.
      const file = path.join(dir, 'peer.db');
      fs.rmSync(file, { force: true });
      const table = (await app.tabs())[0].table;
      const answer = await app.invoke('invoke_query_console', {
        query: `VACUUM INTO '${file}'`,
      });
      if (answer.err) throw new Error(answer.err);
      results.table = table;
      results.peerFile = file;
    }
  } finally {
    await app.close();
  }
}

const peer = (sql) => {
  const times = [];
  for (let i = 0; i < runs; i++) {
    const start = performance.now();
    execFileSync('sqlite3', [results.peerFile, sql], {
      maxBuffer: 1 << 30,
      stdio: ['ignore', 'ignore', 'inherit'],
    });
    times.push(performance.now() - start);
  }
  return median(times);
};
const columns = Array.from({ length: 10 }, (_, i) => `col_${i + 1}`).join(', ');
const page = (offset, limit) =>
  `SELECT id, ${columns} FROM "${results.table}" WHERE deleted_at IS NULL ORDER BY ordinal, id LIMIT ${limit} OFFSET ${offset}`;

const sorted = (offset, limit) =>
  `SELECT id, ${columns} FROM "${results.table}" WHERE deleted_at IS NULL ORDER BY col_2_real, ordinal, id LIMIT ${limit} OFFSET ${offset}`;
const textSorted = (offset, limit) =>
  `SELECT id, ${columns} FROM "${results.table}" WHERE deleted_at IS NULL ORDER BY col_2, ordinal, id LIMIT ${limit} OFFSET ${offset}`;
const filtered = (offset, limit) =>
  `SELECT id, ${columns} FROM "${results.table}" WHERE col_6 LIKE '%東京%' AND deleted_at IS NULL ORDER BY ordinal, id LIMIT ${limit} OFFSET ${offset}`;

console.log(
  `runs: ${runs}; figures are medians in milliseconds; load average ${os
    .loadavg()
    .map((v) => v.toFixed(2))
    .join(', ')} on ${os.cpus().length} cores`,
);
console.log(
  `emit-first → first page painted (1,000,000-row import): ${median(results.first).toFixed(0)} ms  [${results.first.map((t) => t.toFixed(0)).join(', ')}]`,
);
console.log(
  `next 1,000-row page painted:                         ${median(results.page).toFixed(0)} ms  (sqlite3 CLI printing that page: ${peer(page(1000, 1000)).toFixed(0)} ms)`,
);
console.log(
  `"適用" of a numeric sort → page 2 painted:            ${median(results.sort).toFixed(0)} ms  (sqlite3 CLI printing that page: ${peer(sorted(1000, 1000)).toFixed(0)} ms)`,
);
console.log(
  `"適用" of a text sort → page 2 painted:               ${median(results.textSort).toFixed(0)} ms  (sqlite3 CLI printing that page: ${peer(textSorted(1000, 1000)).toFixed(0)} ms)`,
);
console.log(
  `"適用" of a 含む filter → page 2 painted:              ${median(results.filter).toFixed(0)} ms  (sqlite3 CLI printing that page: ${peer(filtered(1000, 1000)).toFixed(0)} ms)`,
);
const lastBlock = `SELECT id, ${columns} FROM "${results.table}" WHERE deleted_at IS NULL ORDER BY ordinal, id LIMIT 256 OFFSET ${1_000_000 - 256}`;
const searchScan = `SELECT count(*) FROM "${results.table}" WHERE deleted_at IS NULL AND (${Array.from({ length: 10 }, (_, i) => `instr(lower(col_${i + 1}), 'alpha') > 0`).join(' OR ')})`;
console.log(
  `50,000-row page of 1,000,000 painted:               ${median(results.page50k).toFixed(0)} ms  (sqlite3 CLI printing that page: ${peer(page(0, 50000)).toFixed(0)} ms)`,
);
console.log(
  `"全て" on 1,000,000 rows, first rows painted:        ${median(results.lazyAll).toFixed(0)} ms  (sqlite3 CLI printing the first 256 rows: ${peer(page(0, 256)).toFixed(0)} ms)`,
);
console.log(
  `Control+End → last row painted:                     ${median(results.end).toFixed(0)} ms  (sqlite3 CLI printing the last 256 rows: ${peer(lastBlock).toFixed(0)} ms); bottom row header: ${results.bottomRow}`,
);
console.log(
  `web process memory before "全て":                     ${results.memoryBefore.map((m) => `${m.now} MB now, ${m.peak} MB peak`).join('; ')}`,
);
console.log(
  `web process memory after scrolling end to start:    ${results.webMemory.map((m) => `${m.now} MB now, ${m.peak} MB peak`).join('; ')}`,
);
console.log(
  `search "alpha" over "全て" → counter shown:           ${median(results.search).toFixed(0)} ms, counter ${results.searchCounter}  (sqlite3 CLI counting the rows holding it: ${peer(searchScan).toFixed(0)} ms)`,
);
console.log(
  `"全て" on 50,000 rows painted:                        ${median(results.all).toFixed(0)} ms  (sqlite3 CLI printing 50,000 rows: ${peer(page(0, 50000)).toFixed(0)} ms)`,
);
