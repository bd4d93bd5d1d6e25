// The status bar's summary of a whole column on the real window, under Xvfb: a 1,000,000-row
// sheet shown with "全て", a click on column A's header, and the time from the press until the
// footer shows its average, count and sum; the web process's resident memory before the click and
// after the footer is shown. Column A holds numbers in several forms, blanks and texts.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- node bench/summary_paint.mjs [runs]
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { launch, tempDir, writeCsv } from '../tests/e2e/support/app.mjs';

// The pointer's place in window coordinates (selenium-webdriver's Origin.VIEWPORT).
const VIEWPORT = 'viewport';
import { choosePageSize, waitForGrid } from '../tests/e2e/support/grid.mjs';

const runs = Number(process.argv[2] ?? 3);
const ROWS = 1_000_000;
const dir = tempDir();
const valueOf = (n) => [`x${n}`, '', `${n}.25`, '0x1F', '2e3', ` ${n} `, `-${n}`, `${n}`][n % 8];
const file = writeCsv(
  dir,
  'million.csv',
  Array.from({ length: ROWS }, (_, i) => `${valueOf(i + 1)},b${i + 1}`),
);

// Resident memory (MB) of the web processes started under this benchmark: other programs' web
// processes on the same machine are left out.
function ownWebProcessMemory() {
  let pids = [];
  try {
    pids = execFileSync('pgrep', ['-f', 'WebKitWebProcess'], { encoding: 'utf8' })
      .trim()
      .split('\n');
  } catch {
    return [];
  }
  const parentOf = (pid) =>
    Number(/PPid:\s+(\d+)/.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'))?.[1] ?? 0);
  const ours = (pid) => {
    for (let at = Number(pid); at > 1; at = parentOf(at)) if (at === process.pid) return true;
    return false;
  };
  return pids
    .filter((pid) => {
      try {
        return ours(pid);
      } catch {
        return false;
      }
    })
    .map((pid) =>
      Math.round(
        Number(/VmRSS:\s+(\d+)/.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'))[1]) / 1024,
      ),
    );
}

const app = await launch([file]);
try {
  await app.waitForTabs(
    (tabs) => tabs.length === 1 && tabs[0].status === 'loaded',
    'imported',
    600_000,
  );
  await waitForGrid(app, (s) => s.rows === 1000, 'first page', 60_000);
  await choosePageSize(app, 0);
  await waitForGrid(app, (s) => s.rows === ROWS, '全て', 120_000);
  const box = await app.driver.executeScript('return window.__tabvistaGrid.bounds(0, -1)');
  const cell = await app.driver.executeScript('return window.__tabvistaGrid.bounds(1, 0)');
  const times = [];
  let before = [];
  let after = [];
  for (let run = 0; run < runs; run++) {
    // Away from the column first, so that the header's press selects it anew.
    await app.driver
      .actions({ async: true })
      .move({ origin: VIEWPORT, x: Math.round(cell.x + 10), y: Math.round(cell.y + 10) })
      .press()
      .release()
      .perform();
    await new Promise((resolve) => setTimeout(resolve, 1500));
    before = ownWebProcessMemory();
    await app.driver.executeScript(
      `window.__pressedAt = null;
       addEventListener("pointerdown", () => { window.__pressedAt = performance.now(); }, { capture: true, once: true });`,
    );
    await app.driver
      .actions({ async: true })
      .move({ origin: VIEWPORT, x: Math.round(box.x + 20), y: Math.round(box.y + box.height / 2) })
      .press()
      .release()
      .perform();
    const ms = await app.driver.executeAsyncScript(
      `const done = arguments[0];
       const look = () => {
         const footer = document.querySelector('[data-testid="selection-summary"]')?.textContent ?? "";
         if (window.__pressedAt !== null && footer.includes("個数: 1,000,000") && footer.includes("合計")) {
           requestAnimationFrame(() => done(performance.now() - window.__pressedAt));
         } else setTimeout(look, 2);
       };
       look();`,
    );
    after = ownWebProcessMemory();
    times.push(ms);
  }
  const footer = await app.driver.executeScript(
    `return document.querySelector('[data-testid="selection-summary"]').textContent`,
  );
  const sorted = [...times].sort((a, b) => a - b);
  console.log(
    `header press to footer, ${ROWS} rows on 全て: median ${Math.round(sorted[Math.floor(runs / 2)])} ms (runs: ${times.map(Math.round).join(', ')})`,
  );
  console.log(`footer: ${footer}`);
  console.log(
    `web process memory before the last press: ${before.join(', ')} MB; after its footer: ${after.join(', ')} MB`,
  );
} finally {
  await app.close();
  fs.rmSync(dir, { recursive: true, force: true });
}
