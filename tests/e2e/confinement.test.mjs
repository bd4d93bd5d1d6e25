// The page stays inside the program: no navigation away from the embedded interface, no new
// windows of its own, nothing loaded from outside.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { launch, tempDir, writeCsv } from './support/app.mjs';

describe('confinement of the page', () => {
  let app;
  before(async () => {
    app = await launch([]);
  });
  after(async () => app?.close());

  it('refuses to navigate anywhere but its own pages', async () => {
    const file = writeCsv(tempDir(), 'elsewhere.csv', ['a,b']);
    for (const target of [`file://${file}`, 'http://127.0.0.1:9/', 'about:blank']) {
      await app.driver.executeScript('location.href = arguments[0]', target);
      await new Promise((resolve) => setTimeout(resolve, 300));
      assert.equal(
        await app.driver.executeScript('return location.href'),
        'app://localhost/',
        target,
      );
    }
    assert.equal(await app.driver.executeScript("return window.open('app://localhost/')"), null);
    assert.deepEqual(await app.shell('list_windows'), ['main']);
  });

  it('loads nothing from outside the program', async () => {
    const outcome = await app.driver.executeAsyncScript(`
      const done = arguments[0];
      fetch("http://127.0.0.1:9/x").then(() => done("fetched"), (error) => done("refused"));`);
    assert.equal(outcome, 'refused');
    const policy = await app.driver.executeAsyncScript(`
      const done = arguments[0];
      document.addEventListener("securitypolicyviolation", (event) => done(event.violatedDirective));
      const image = document.createElement("img");
      image.src = "http://127.0.0.1:9/x.png";
      document.body.append(image);`);
    assert.match(policy, /^img-src/);
  });
});
