// A large file's import on the real window: the loading toast's bar and the tab's ring follow the
// backend's progress to the end.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { By, launch, tempDir } from './support/app.mjs';

const dir = tempDir();

async function launchOnStartScreen() {
  const app = await launch([]);
  await app.waitFor(
    () =>
      app.driver.executeScript(`return !!document.querySelector('[data-testid="start-screen"]')`),
    'start screen',
  );
  return app;
}

describe('import progress', () => {
  let app;
  before(async () => {
    app = await launchOnStartScreen();
  });
  after(async () => app?.close());

  it("fills the loading toast's bar and the tab's ring up to 100 %", async () => {
    const file = path.join(dir, 'large.csv');
    const lines = [];
    for (let i = 0; i < 600_000; i++)
      lines.push(`${i},name ${i},${i * 3},2024-01-${String((i % 28) + 1).padStart(2, '0')}`);
    fs.writeFileSync(file, lines.join('\n') + '\n');
    // Every percentage the toast and the ring show, and the rows text, as they change.
    await app.driver.executeScript(
      `
      window.__progress = { bar: [], ring: [], rows: [] };
      const note = (list, value) => { if (value != null && list.at(-1) !== value) list.push(value); };
      window.__progressObserver = new MutationObserver(() => {
        const bar = document.querySelector('[data-testid="loading-progress"]');
        note(window.__progress.bar, bar ? Number(bar.dataset.percent) : null);
        note(window.__progress.rows, bar?.querySelector('.tv-toast-progress-rows')?.textContent ?? null);
        const ring = document.querySelector('[data-testid="tab-progress"]');
        note(window.__progress.ring, ring ? Number(ring.getAttribute('aria-valuenow')) : null);
      });
      window.__progressObserver.observe(document.body, { subtree: true, childList: true, attributes: true });
      window.__progressEvents = [];
      window.__tabvista.listen("emit-progress", ({ payload }) => window.__progressEvents.push(payload));
      window.__tabvistaEmit("shell-drop", { paths: [arguments[0]] });`,
      file,
    );
    // A picture of the bar under way, when the import is not over before it can be taken.
    await app
      .waitFor(
        () =>
          app.driver.executeScript(`
      const bar = document.querySelector('[data-testid="loading-progress"]');
      return !!bar && Number(bar.dataset.percent) < 100 &&
        !document.querySelector('[data-testid="busy-overlay"]');`),
        'progress under way',
        20_000,
      )
      .then(
        () => app.screenshot('import-progress'),
        () => undefined,
      );
    await app.waitForTabs(
      (tabs) => tabs.length === 1 && tabs[0].status === 'loaded',
      'the import done',
      60_000,
    );
    const seen = await app.driver.executeScript('return window.__progress');
    const events = await app.driver.executeScript('return window.__progressEvents');
    // The backend's word ends with every byte read and every row stored.
    assert.deepEqual(events.at(-1), {
      table: events.at(-1).table,
      bytesRead: events.at(-1).bytesTotal,
      bytesTotal: fs.statSync(file).size,
      rows: 600_000,
    });
    // The page showed it as it came: a rising bar that moved while the file was read, each value
    // one the backend sent, and the rows read so far. (The last word and the sheet's opening can
    // reach the page together, when the toast goes away at once.)
    const percents = new Set(events.map((e) => Math.floor((e.bytesRead / e.bytesTotal) * 100)));
    const rising = (list) => list.every((value, i) => i === 0 || value >= list[i - 1]);
    assert.ok(
      seen.bar.length >= 2 && seen.bar.some((p) => p < 100),
      `bar ${JSON.stringify(seen.bar)}`,
    );
    assert.ok(
      rising(seen.bar) && seen.bar.every((p) => percents.has(p)),
      `bar ${JSON.stringify(seen.bar)}`,
    );
    assert.ok(rising(seen.ring) && seen.ring.length >= 2, `ring ${JSON.stringify(seen.ring)}`);
    const rows = new Set(events.map((e) => `${e.rows.toLocaleString('en-US')} 行を読み込みました`));
    assert.ok(
      seen.rows.length >= 2 && seen.rows.every((text) => rows.has(text)),
      `rows ${JSON.stringify(seen.rows)}`,
    );
  });
});

describe('closing a sheet while it loads', () => {
  let app;
  before(async () => {
    app = await launchOnStartScreen();
  });
  after(async () => app?.close());

  it('removes the tab at once, stops the import and drops its table', async () => {
    const file = path.join(dir, 'closed.csv');
    const lines = [];
    for (let i = 0; i < 600_000; i++) lines.push(`${i},name ${i},${i * 3},2024-01-05`);
    fs.writeFileSync(file, lines.join('\n') + '\n');
    await app.driver.executeScript(
      `
      window.__events = [];
      for (const name of ["emit-open", "emit-cancelled", "emit-error", "emit-progress", "emit-first"])
        window.__tabvista.listen(name, ({ payload }) => window.__events.push({ name, payload, at: performance.now() }));
      window.__tabvistaEmit("shell-drop", { paths: [arguments[0]] });`,
      file,
    );
    const [{ table }] = await app.waitForTabs(
      (t) => t.length === 1 && t[0].status === 'loading',
      'a loading tab',
    );
    // Under way: rows are coming in.
    await app.waitFor(
      () =>
        app.driver.executeScript(`return window.__events.some((e) => e.name === "emit-progress")`),
      'the import under way',
      20_000,
    );
    await app.driver
      .findElement(
        By.css(`[data-testid="sheet-tab"][data-table="${table}"] [data-testid="tab-close"]`),
      )
      .click();
    const clicked = await app.driver.executeScript('return performance.now()');
    // Nothing is asked: the tab and its loading toast go at once.
    await app.waitFor(
      () =>
        app.driver.executeScript(
          `return document.querySelectorAll('[data-testid="sheet-tab"]').length === 0`,
        ),
      'the tab gone',
      1_000,
    );
    const cancelled = await app.waitFor(
      () =>
        app.driver.executeScript(
          `return window.__events.find((e) => e.name === "emit-cancelled" && e.payload.table === arguments[0]) ?? null`,
          table,
        ),
      'the import stopped',
      5_000,
    );
    assert.deepEqual(cancelled.payload, { table, kind: 'import' });
    assert.ok(
      cancelled.at - clicked < 1_500,
      `stopped ${Math.round(cancelled.at - clicked)} ms after the click`,
    );
    const gone = await app.invoke('invoke_info', { table });
    assert.match(gone.err, /no such table/);
    // Nothing comes back: no tab, no toast, no sheet finished or failed.
    await new Promise((resolve) => setTimeout(resolve, 1_000));
    const after = await app.driver.executeScript(`return {
      tabs: document.querySelectorAll('[data-testid="sheet-tab"]').length,
      toasts: document.querySelectorAll('.toast').length,
      startScreen: !!document.querySelector('[data-testid="start-screen"]'),
      ends: window.__events.filter((e) => e.name === "emit-open" || e.name === "emit-error").length,
    }`);
    assert.deepEqual(after, { tabs: 0, toasts: 0, startScreen: true, ends: 0 });
    await app.screenshot('closed-while-loading');
  });
});
