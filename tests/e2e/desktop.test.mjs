// What the window takes from the desktop besides files: clipboard text and the mouse wheel.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { By, launch, tempDir, writeCsv } from './support/app.mjs';

describe('many sheets and the desktop', () => {
  let app;
  before(async () => {
    const dir = tempDir();
    const files = Array.from({ length: 12 }, (_, i) =>
      writeCsv(dir, `monthly_report_${i}.csv`, ['1']),
    );
    app = await launch(files);
    await app.waitForTabs((tabs) => tabs.length === 12, 'twelve tabs');
  });
  after(async () => app?.close());

  it("scrolls the tab strip sideways by twice the wheel's turn, never the page", async () => {
    const strip = await app.driver.findElement(By.css('[data-testid="tab-strip"]'));
    const offsets = () =>
      app.driver.executeScript(
        'return [arguments[0].scrollLeft, document.scrollingElement.scrollTop]',
        strip,
      );
    assert.deepEqual(await offsets(), [0, 0]);
    await app.driver.actions().scroll(0, 0, 0, 60, strip).perform();
    await app.waitFor(async () => (await offsets())[0] === 120, 'strip scrolled by 120 px');
    assert.equal((await offsets())[1], 0);
  });

  it('reads text from the desktop clipboard', async () => {
    const text = 'a\tb\r\n東京\t2';
    // xclip keeps the selection until the display ends with the tests.
    execFileSync('xclip', ['-selection', 'clipboard', '-i'], {
      input: text,
      stdio: ['pipe', 'ignore', 'ignore'],
    });
    // xclip takes the selection from its background process a moment after it returns.
    await app.waitFor(
      async () => (await app.shell('clipboard_text')) === text,
      'clipboard text',
      5_000,
    );
  });
});
