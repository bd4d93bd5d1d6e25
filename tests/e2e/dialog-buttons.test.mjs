// A dialog's main button pressed with the real pointer acts exactly once: a press made while the
// dialog is still coming in is not lost, and a second press while it goes away does nothing.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { after, before, describe, it } from 'node:test';
import path from 'node:path';
import fs from 'node:fs';
import { By, launch, tempDir, writeCsv } from './support/app.mjs';
import { cancelDialog, waitForWindow } from './support/desktop.mjs';
import { Key, waitForDialogsClosed } from './support/grid.mjs';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const xdotool = (...args) =>
  execFileSync('xdotool', args, { stdio: ['ignore', 'pipe', 'ignore'] })
    .toString()
    .trim();

const dir = tempDir();
const file = writeCsv(dir, 'small.csv', ['1,2', '3,4']);
const home = tempDir();
fs.mkdirSync(path.join(home, 'Documents'));

// Clicks `trigger` in the page and answers, on the screen, the centre of `target` in the first
// frame that shows it: where a user's pointer would be aimed as the dialog appears.
async function openAndAim(app, trigger, target, windowId) {
  const box = await app.driver.executeAsyncScript(
    `const [trigger, target, done] = arguments;
     document.querySelector(trigger).click();
     const look = () => {
       const e = document.querySelector(target);
       if (!e) return requestAnimationFrame(look);
       const b = e.getBoundingClientRect();
       done({ x: b.left + b.width / 2, y: b.top + b.height / 2 });
     };
     look();`,
    trigger,
    target,
  );
  const geometry = xdotool('getwindowgeometry', windowId);
  const [left, top] = geometry
    .match(/Position: (-?\d+),(-?\d+)/)
    .slice(1)
    .map(Number);
  return { x: String(Math.round(left + box.x)), y: String(Math.round(top + box.y)) };
}

describe("a dialog's main button under the real pointer", () => {
  let app;
  let windowId;

  before(async () => {
    app = await launch([file], { HOME: home });
    await app.waitForTabs(
      (tabs) => tabs.length === 1 && tabs[0].status === 'loaded',
      'one loaded sheet',
    );
    windowId = await waitForWindow(await app.shell('test_window_title'));
  });

  after(async () => {
    await app?.close();
  });

  it('takes a press made while the dialog comes in, held until it stands', async () => {
    // Pressed where the button is the moment it shows, released once the dialog stands still: a
    // dialog that moves its buttons meanwhile lets the release fall elsewhere.
    const point = await openAndAim(
      app,
      '[data-testid="export"]',
      '[data-testid="export-confirm"]',
      windowId,
    );
    xdotool('mousemove', point.x, point.y);
    xdotool('mousedown', '1');
    await sleep(500);
    xdotool('mouseup', '1');
    // The press went through: the export dialog made way for the save dialog.
    await cancelDialog('保存');
    await waitForDialogsClosed(app);
    xdotool('mousemove', '5', '590');
  });

  it('acts once on a double click', async () => {
    const point = await openAndAim(
      app,
      '[data-testid="add-sheet"]',
      '[data-testid="new-sheet-create"]',
      windowId,
    );
    await sleep(500);
    xdotool('mousemove', point.x, point.y);
    xdotool('click', '--repeat', '2', '--delay', '120', '1');
    await app.waitForTabs((tabs) => tabs.length >= 2, 'the new sheet');
    // Time for a second sheet, had the second click made one.
    await sleep(1_500);
    const tabs = await app.tabs();
    assert.equal(tabs.length, 2, `one new sheet: ${JSON.stringify(tabs.map((tab) => tab.label))}`);
    await waitForDialogsClosed(app);
  });
});

describe('a dialog closed while it still comes in', () => {
  let app;
  before(async () => {
    app = await launch([file]);
    await app.waitForTabs(
      (tabs) => tabs.length === 1 && tabs[0].status === 'loaded',
      'one loaded sheet',
    );
  });
  after(async () => app?.close());

  it('leaves the page every time, however early Escape comes', async () => {
    // Escape right after the dialog appears: its field's focus ring is still fading in when the
    // dialog fades out. Such a dialog used to stay in the page for good, invisible, with the page
    // marked as under a dialog: within a few dozen tries on this machine.
    const shown = () =>
      app.driver.executeScript(
        'return !!document.querySelector(\'[data-testid="new-sheet-dialog"]\')',
      );
    for (let attempt = 1; attempt <= 60; attempt++) {
      await app.driver.findElement(By.css('[data-testid="add-sheet"]')).click();
      await app.waitFor(shown, 'new-sheet dialog');
      await app.driver
        .findElement(By.css('[data-testid="new-sheet-columns"]'))
        .sendKeys(Key.ESCAPE);
      try {
        await waitForDialogsClosed(app);
      } catch (error) {
        const state = await app.driver.executeScript(
          "return [...document.querySelectorAll('.modal, .modal-backdrop')].map((e) => e.className).join(' | ') + ' / body: ' + document.body.className",
        );
        throw new Error(`try ${attempt}: ${error.message}; left: ${state}`);
      }
      assert.equal(
        await app.driver.executeScript("return document.body.classList.contains('modal-open')"),
        false,
      );
    }
  });
});
