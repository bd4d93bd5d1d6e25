// Starts the real tabvista window (its test build, with WebDriver automation compiled in) under
// WebKitWebDriver and hands back a selenium driver for it. Every helper here talks to the page
// the way a user or the shell would: DOM, keys, and the page's own bridge.
import { Builder, By, error as webdriverError, until } from 'selenium-webdriver';
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
export const repoRoot = path.resolve(here, '../../..');
export const binary =
  process.env.TABVISTA_AUTOMATION_BINARY ?? path.join(repoRoot, 'build', 'tabvista-automation');
export const screenshotDir =
  process.env.TABVISTA_SCREENSHOTS ?? path.join(repoRoot, 'build', 'e2e-screenshots');

export { By, until };

async function freePort() {
  const server = net.createServer();
  server.listen(0, '127.0.0.1');
  await once(server, 'listening');
  const { port } = server.address();
  server.close();
  await once(server, 'close');
  return port;
}

async function waitForPort(port, deadline) {
  while (Date.now() < deadline) {
    const connected = await new Promise((resolve) => {
      const socket = net.connect(port, '127.0.0.1');
      socket.once('connect', () => {
        socket.destroy();
        resolve(true);
      });
      socket.once('error', () => resolve(false));
    });
    if (connected) return;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`WebKitWebDriver did not listen on port ${port}`);
}

// Starts the program with `args` as its command line and `env` added to its environment. The
// returned object's output() is what the driver printed, close() ends the driver, the program
// and everything they started.
export async function launch(args = [], env = {}) {
  try {
    return await launchOnce(args, env);
  } catch (error) {
    // Now and then the web view's helper processes do not come up and the session never starts;
    // a second start is a fresh set of processes.
    console.log(`the program did not start, trying once more: ${error.message.split('\n')[0]}`);
    return launchOnce(args, env);
  }
}

// `promise`, or an error with `message` when it has not settled within `ms`.
async function withDeadline(promise, ms, message) {
  let timer;
  const deadline = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(message)), ms);
  });
  try {
    return await Promise.race([promise, deadline]);
  } finally {
    clearTimeout(timer);
  }
}

async function launchOnce(args, env) {
  if (!fs.existsSync(binary)) throw new Error(`${binary} is missing: build the project first`);
  const port = await freePort();
  let output = '';
  // A data folder of its own: GTK keeps the recently used files there, and a list grown over
  // many runs turns the file dialogs into a different place from one run to the next.
  const dataHome = fs.mkdtempSync(path.join(os.tmpdir(), 'tabvista-e2e-data-'));
  // Its own process group, so that close() also ends the program the driver started.
  const driverProcess = spawn('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], {
    stdio: ['ignore', 'pipe', 'pipe'],
    detached: true,
    // The driver hands its environment on to the program it starts.
    // Every run starts from GTK's defaults: settings such as the file dialog's location bar are
    // not remembered from one run to the next (a desktop settings store may be installed), and
    // no input method is picked by itself. Tests that want one say so in `env`.
    env: {
      ...process.env,
      GSETTINGS_BACKEND: 'memory',
      XDG_DATA_HOME: dataHome,
      GTK_IM_MODULE: 'gtk-im-context-simple',
      ...env,
    },
  });
  driverProcess.stdout.on('data', (chunk) => (output += chunk));
  driverProcess.stderr.on('data', (chunk) => (output += chunk));
  const exited = once(driverProcess, 'exit');
  const killGroup = () => {
    try {
      process.kill(-driverProcess.pid, 'SIGKILL');
    } catch {
      // already gone
    }
    fs.rmSync(dataHome, { recursive: true, force: true });
  };
  let driver;
  try {
    await waitForPort(port, Date.now() + 10_000);
    const session = new Builder()
      .usingServer(`http://127.0.0.1:${port}`)
      .withCapabilities({
        browserName: 'tabvista',
        'webkitgtk:browserOptions': { binary, args },
      })
      .build();
    driver = await withDeadline(session, 30_000, 'no WebDriver session within 30 s');
    await driver.manage().setTimeouts({ script: 30_000 });
    // The page must answer: a window whose web process is gone would take every later command
    // with it.
    await withDeadline(
      driver.executeScript('return document.readyState'),
      15_000,
      'the page does not answer',
    );
  } catch (error) {
    killGroup();
    throw new Error(`${error.message}\n--- driver output ---\n${output}`);
  }
  // A window whose web process is gone ends the session: what the program and the web view
  // printed is then the only word on why.
  const withProgramOutput = (error) => {
    if (!/session deleted|no such session|page crash/i.test(error.message)) return error;
    error.message += `\n--- driver and program output (end) ---\n${output.slice(-4000)}`;
    return error;
  };
  const app = {
    driver,
    output: () => output,
    async close() {
      await driver.quit().catch(() => {});
      killGroup();
      await exited;
    },
    // A backend command through the page's bridge: resolves {ok} or {err}.
    async invoke(name, args = {}) {
      return driver.executeAsyncScript(
        `const [name, args, done] = arguments;
         window.__tabvista.invoke(name, args).then((ok) => done({ ok }), (err) => done({ err: String(err) }));`,
        name,
        args,
      );
    },
    async shell(name, args = {}) {
      const answer = await driver.executeAsyncScript(
        `const [name, args, done] = arguments;
         window.__tabvista.shell(name, args).then((ok) => done({ ok }), (err) => done({ err: String(err) }));`,
        name,
        args,
      );
      if ('err' in answer) throw new Error(`shell ${name}: ${answer.err}`);
      return answer.ok;
    },
    // From now on the page's log lines are kept where logs() can read them: the web view's own
    // console does not reach WebDriver.
    async recordLogs() {
      await driver.executeScript(`
        window.__testLogs = [];
        for (const level of ["log", "error"]) {
          const original = console[level].bind(console);
          console[level] = (...parts) => {
            window.__testLogs.push(parts.map(String).join(" "));
            original(...parts);
          };
        }`);
    },
    async logs() {
      return driver.executeScript('return window.__testLogs ?? []');
    },
    async waitFor(condition, message, timeout = 15_000) {
      // WebKitWebDriver's findElements is not atomic: an element the query found but the page
      // removed before its handle was made fails the whole query as stale. For a wait that is
      // only "the page changed under the look", so the condition is asked again.
      const asked = async () => {
        try {
          return await condition();
        } catch (error) {
          if (error instanceof webdriverError.StaleElementReferenceError) return false;
          throw error;
        }
      };
      try {
        return await driver.wait(
          typeof condition === 'function' ? asked : condition,
          timeout,
          message,
        );
      } catch (error) {
        throw withProgramOutput(error);
      }
    },
    // The sheet tabs as the user sees them.
    async tabs() {
      return driver.executeScript(`
        return [...document.querySelectorAll('[data-testid="sheet-tab"]')].map((tab) => ({
          table: tab.dataset.table,
          status: tab.dataset.status,
          active: tab.dataset.active === "true",
          label: tab.querySelector('[data-testid="tab-label"]')?.textContent ?? "",
        }));`);
    },
    async waitForTabs(predicate, message, timeout = 15_000) {
      let last = [];
      try {
        return await driver.wait(async () => {
          last = await app.tabs();
          return predicate(last) ? last : null;
        }, timeout);
      } catch (error) {
        throw withProgramOutput(
          new Error(`${message}; tabs were ${JSON.stringify(last)} (${error.message})`),
        );
      }
    },
    // A screenshot in the dark theme, the desktop set back to light afterwards.
    async screenshotDark(name) {
      await app.shell('test_prefer_dark', { dark: true });
      await app.waitFor(
        async () =>
          (await driver.executeScript('return document.documentElement.dataset.bsTheme')) ===
          'dark',
        'dark theme',
      );
      await app.screenshot(name);
      await app.shell('test_prefer_dark', { dark: false });
    },
    async screenshot(name) {
      fs.mkdirSync(screenshotDir, { recursive: true });
      const file = path.join(screenshotDir, `${name}.png`);
      // The window's pages are drawn on the CPU, and there the web view takes a snapshot with
      // the page's next paint: a page that does not change would keep it waiting. So the page
      // repaints a pixel of its own for a moment, which changes nothing the picture shows.
      await driver.executeScript(`
        const dot = document.createElement("div");
        dot.style.cssText = "position:fixed;left:0;top:0;width:1px;height:1px;pointer-events:none;z-index:-1";
        document.body.append(dot);
        let frames = 0;
        const tick = () => {
          dot.style.opacity = frames % 2 ? "0.01" : "0.02";
          if (++frames < 60) requestAnimationFrame(tick);
          else dot.remove();
        };
        requestAnimationFrame(tick);`);
      fs.writeFileSync(file, await driver.takeScreenshot(), 'base64');
      return file;
    },
  };
  return app;
}

const tempDirs = [];
process.on('exit', () => {
  for (const dir of tempDirs) fs.rmSync(dir, { recursive: true, force: true });
});

// A folder that is gone again when the test file's process ends.
export function tempDir() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tabvista-e2e-'));
  tempDirs.push(dir);
  return dir;
}

export function writeCsv(dir, name, lines) {
  const file = path.join(dir, name);
  fs.writeFileSync(file, lines.join('\r\n') + '\r\n');
  return file;
}
