// The SQL console on the real window, under Xvfb: `SELECT` of every data column of a sheet of
// 100,000 and of 1,000,000 rows × 10 columns (by default; the sizes are the first argument), from
// the press on "実行" to the first rows painted in the result tab, and to its last row painted
// (scrolled to the end as the rows come in, until the statement has ended and the last one is in
// view); the resident memory of the program and of the web process showing the console, before
// the run, once the last row was reached and after scrolling back to the start. The peer is the sqlite3 CLI printing the same rows
// (and the first 100,000 of them) from a copy of the same database, in the same run.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- node bench/console_paint.mjs \
//     [rows,rows…] [runs]
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { By, launch, repoRoot, tempDir } from '../tests/e2e/support/app.mjs';
import { Key } from '../tests/e2e/support/grid.mjs';

const sizes = (process.argv[2] ?? '100000,1000000').split(',').map(Number);
const runs = Number(process.argv[3] ?? 3);
const dir = tempDir();
const files = sizes.map((rows) => {
  const file = path.join(dir, `console-${rows}.csv`);
  execFileSync('python3', [path.join(repoRoot, 'bench', 'make_csv.py'), file, String(rows)]);
  return file;
});

// Resident memory (now and peak, MB) of one process.
function memory(pid) {
  const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
  const mb = (key) =>
    Math.round(Number(new RegExp(`${key}:\\s+(\\d+)`).exec(status)?.[1] ?? 0) / 1024);
  return { now: mb('VmRSS'), peak: mb('VmHWM') };
}
const pgrep = (...args) => {
  try {
    return execFileSync('pgrep', args, { encoding: 'utf8' })
      .trim()
      .split('\n')
      .filter(Boolean)
      .map(Number);
  } catch {
    return [];
  }
};
// This run's program (its command line names this run's files) and its web processes; other
// programs on the machine are left out.
const program = () => pgrep('-f', `tabvista-automation.*${dir}`)[0];
const webProcesses = () =>
  pgrep('-P', String(program())).filter((pid) =>
    fs.readFileSync(`/proc/${pid}/comm`, 'utf8').startsWith('WebKitWebProces'),
  );

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const columns = Array.from({ length: 10 }, (_, i) => `col_${i + 1}`).join(', ');

const app = await launch(files);
const results = [];
try {
  // A million rows take seconds to store on a busy machine.
  await app.driver.manage().setTimeouts({ script: 180_000 });
  const tabs = await app.waitForTabs(
    (all) => all.length === files.length && all.every((tab) => tab.status === 'loaded'),
    'loaded',
    600_000,
  );
  const main = await app.driver.getWindowHandle();
  const mainProcesses = webProcesses();
  await app.driver.findElement(By.css('[data-testid="open-console"]')).click();
  const handles = await app.waitFor(async () => {
    const all = await app.driver.getAllWindowHandles();
    return all.length === 2 ? all : null;
  }, 'console window');
  const consoleHandle = handles.find((handle) => handle !== main);
  await app.driver.switchTo().window(consoleHandle);
  const editor = await app.waitFor(
    async () =>
      (await app.driver.findElements(By.css('[data-testid="sql-editor-content"]')))[0] ?? null,
    'editor',
  );
  // The console's web process is the one the window brought.
  const consoleProcess = webProcesses().find((pid) => !mainProcesses.includes(pid));
  if (consoleProcess === undefined)
    throw new Error('the console window has no web process of its own');

  // Each size's sheet, by its number of rows.
  const totals = new Map();
  for (const tab of tabs)
    totals.set((await app.invoke('invoke_info', { table: tab.table })).ok.total, tab);
  for (const rows of sizes) {
    const tab = totals.get(rows);
    const query = `SELECT ${columns} FROM "${tab.table}"`;
    const figures = {
      rows,
      first: [],
      last: [],
      programBefore: [],
      programAfter: [],
      webBefore: [],
      webAfter: [],
    };
    for (let run = 0; run < runs; run++) {
      await editor.click();
      await editor.sendKeys(Key.chord(Key.CONTROL, 'a'), Key.BACK_SPACE);
      await editor.sendKeys(query);
      figures.programBefore.push(memory(program()));
      figures.webBefore.push(memory(consoleProcess));
      const times = await app.driver.executeAsyncScript(
        `const [rows, done] = arguments;
         const start = performance.now();
         let first = null;
         document.querySelector('[data-testid="console-run"]').click();
         const look = () => {
           const grid = document.querySelector('[data-testid="result-grid"]');
           const probe = window.__tabvistaResult;
           if (!grid || !probe) return setTimeout(look, 2);
           if (first === null) {
             if (probe.cell(0, 0) === null) return setTimeout(look, 2);
             const at = performance.now();
             first = -1;
             requestAnimationFrame(() => requestAnimationFrame(() => (first = at - start)));
           }
           // As a user holding the scroll bar at the bottom while the rows come in.
           // The grid makes its scrolling element once it has measured its room.
           const scroller = grid.querySelector('.dvn-scroller');
           if (!scroller) return setTimeout(look, 15);
           const box = probe.bounds(0, rows - 1);
           const view = scroller.getBoundingClientRect();
           const inView = box && box.y >= view.top && box.y + box.height <= view.bottom + 1;
           if (grid.dataset.done === "true" && grid.dataset.rows === String(rows) && probe.cell(rows - 1, 0) !== null && inView) {
             const at = performance.now();
             requestAnimationFrame(() => requestAnimationFrame(() => done({ first, last: at - start })));
             return;
           }
           scroller.scrollTop = scroller.scrollHeight;
           setTimeout(look, 15);
         };
         look();`,
        rows,
      );
      figures.first.push(times.first);
      figures.last.push(times.last);
      figures.programAfter.push(memory(program()));
      figures.webAfter.push(memory(consoleProcess));
      if (run === 0) {
        // From the end back to the start in 100 jumps, as a dragged scroll bar moves, letting each
        // view read its rows (the window lets far blocks go).
        await app.driver.executeAsyncScript(`
          const done = arguments[0];
          const scroller = document.querySelector('[data-testid="result-grid"] .dvn-scroller');
          let step = 100;
          const next = () => {
            scroller.scrollTop = (scroller.scrollHeight - scroller.clientHeight) * (step / 100);
            if (step-- > 0) setTimeout(next, 60);
            else setTimeout(done, 500);
          };
          next();`);
        figures.webScrolled = memory(consoleProcess);
      }
      await app.driver.findElement(By.css('[data-testid="console-options"]')).click();
      await app.driver.findElement(By.css('[data-testid="console-clear"]')).click();
      await app.driver.findElement(By.css('[data-testid="console-tab-editor"]')).click();
    }
    figures.query = query;
    results.push(figures);
  }

  const peer = path.join(dir, 'peer.db');
  await app.driver.switchTo().window(main);
  await app.invoke('invoke_query_console', { query: `VACUUM INTO '${peer}'` });
  const print = (query) => {
    const start = performance.now();
    execFileSync('sqlite3', ['-csv', peer, query], {
      maxBuffer: 1 << 30,
      stdio: ['ignore', 'ignore', 'inherit'],
    });
    return performance.now() - start;
  };
  const peerRuns = (query) => median(Array.from({ length: runs }, () => print(query)));
  const largest = results[results.length - 1];
  const peer100k = peerRuns(`${largest.query} LIMIT 100000`);
  console.log(
    `sqlite3 CLI printing 100,000 rows × 10 columns: ${peer100k.toFixed(0)} ms (median of ${runs})`,
  );
  const list = (values) => values.map((v) => v.toFixed(0)).join(', ');
  const mem = (values) => values.map((m) => `${m.now}/${m.peak}`).join(', ');
  for (const figures of results) {
    const peerAll = peerRuns(figures.query);
    console.log(
      `\n${figures.rows.toLocaleString('en')} rows × 10 columns through the console (${runs} runs)`,
    );
    console.log(
      `  "実行" → first rows painted:    ${median(figures.first).toFixed(0)} ms  [${list(figures.first)}]  (${(median(figures.first) / peer100k).toFixed(2)}× sqlite3 printing 100,000 rows)`,
    );
    console.log(
      `  "実行" → last row painted:      ${median(figures.last).toFixed(0)} ms  [${list(figures.last)}]  (sqlite3 CLI printing all ${figures.rows.toLocaleString('en')} rows: ${peerAll.toFixed(0)} ms)`,
    );
    console.log(
      `  program memory, now/peak MB:   before ${mem(figures.programBefore)}; at the last row ${mem(figures.programAfter)}`,
    );
    console.log(
      `  console web process, now/peak: before ${mem(figures.webBefore)}; at the last row ${mem(figures.webAfter)}; after scrolling from the end to the start ${mem([figures.webScrolled])}`,
    );
  }
} finally {
  await app.close();
}
