// A second window: its own page from the same embedded interface, every backend event in both
// windows, and the program staying up until its main window closes.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { launch } from './support/app.mjs';

describe('the console window', () => {
  let app;
  let mainHandle;
  let consoleHandle;
  before(async () => {
    app = await launch([]);
    mainHandle = await app.driver.getWindowHandle();
  });
  after(async () => app?.close());

  it('opens once by its label on its own page', async () => {
    const spec = {
      label: 'editor-sql',
      path: '/editor/sql',
      title: 'SQL',
      width: 900,
      height: 600,
    };
    await app.shell('open_window', spec);
    // Asking again brings the same window forward instead of opening another.
    await app.shell('open_window', spec);
    await app.shell('focus_window', { label: 'editor-sql' });
    assert.deepEqual((await app.shell('list_windows')).sort(), ['editor-sql', 'main']);
    const handles = await app.waitFor(async () => {
      const all = await app.driver.getAllWindowHandles();
      return all.length === 2 ? all : null;
    }, 'two windows');
    consoleHandle = handles.find((handle) => handle !== mainHandle);
    await app.driver.switchTo().window(consoleHandle);
    await app.waitFor(
      async () =>
        await app.driver.executeScript(
          'return document.querySelector(\'[data-testid="console-page"]\') !== null',
        ),
      'console page',
    );
    assert.equal(await app.driver.executeScript('return location.pathname'), '/editor/sql');
    // Its page has the backend's commands but none of the shell's services.
    assert.deepEqual((await app.invoke('invoke_init')).err, '引数にファイルパスを指定してください');
    await assert.rejects(app.shell('version'), /not available in this window/);
    await app.driver.switchTo().window(mainHandle);
    await assert.rejects(app.shell('focus_window', { label: 'nowhere' }), /no window "nowhere"/);
  });

  it('hears the events of work started from the main window', async () => {
    await app.driver.switchTo().window(consoleHandle);
    await app.driver.executeScript(`
      window.__heard = [];
      window.__tabvista.listen("emit-open", ({ payload }) => window.__heard.push(payload));`);
    await app.driver.switchTo().window(mainHandle);
    const table = (await app.invoke('invoke_create_sheet', { column: 2, record: 3 })).ok;
    await app.driver.switchTo().window(consoleHandle);
    await app.waitFor(
      async () => (await app.driver.executeScript('return window.__heard')).includes(table),
      'emit-open in the console window',
    );
  });

  it('closes without ending the program', async () => {
    await app.driver.close();
    await app.driver.switchTo().window(mainHandle);
    assert.deepEqual(await app.shell('list_windows'), ['main']);
    // A sheet the page did not open itself is not listed: its start screen stays.
    assert.deepEqual(await app.tabs(), []);
    assert.equal((await app.invoke('invoke_init')).err, '引数にファイルパスを指定してください');
  });
});
