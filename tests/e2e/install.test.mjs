// The installed program on a desktop: installed into a temporary prefix, started through its
// desktop entry as a file manager starts it, one running program for every file opened so, the
// desktop's recent files on the start screen after a restart, and the default application for
// CSV files. The user's own home, recent files and settings are never touched: every run has a
// home, data and config folder of its own.
//
// WebDriver drives only the test build, so the installed program itself is watched from outside
// (its processes, its windows, the desktop's recent-files list it writes, a screenshot); where
// the tabs must be read, the test build is the running program (with --single-instance, which
// makes it join the desktop's one running Tabvista as the installed program does) and the
// installed program is the second start that hands its file over.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { By, binary, launch, screenshotDir, tempDir, writeCsv } from './support/app.mjs';
import { focus, waitForWindow, windowGone } from './support/desktop.mjs';

const buildDir = path.dirname(binary);
const desktopTool = path.join(buildDir, 'tests', 'tabvista-test-desktop');
const appId = /set\(TABVISTA_APP_ID "([^"]+)"\)/.exec(
  fs.readFileSync(path.join(buildDir, '..', 'CMakeLists.txt'), 'utf8'),
)?.[1];
const version = /project\(tabvista VERSION ([0-9.]+)/.exec(
  fs.readFileSync(path.join(buildDir, '..', 'CMakeLists.txt'), 'utf8'),
)?.[1];
const windowTitle = `Tabvista v${version}`;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The process ids whose executable is `file`.
function processesOf(file) {
  const found = [];
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (fs.readlinkSync(`/proc/${entry}/exe`) === file) found.push(Number(entry));
    } catch {
      // gone, or not ours to read
    }
  }
  return found;
}

// The visible main windows of the process `pid` (every criterion must hold: --all).
function mainWindowsOf(pid) {
  const search = ['search', '--all', '--onlyvisible', '--pid', `${pid}`, '--name'];
  const found = spawnSync('xdotool', [...search, `^${windowTitle}$`]);
  return found.status === 0 ? found.stdout.toString().trim().split('\n') : [];
}

// The desktop's recently used files as GTK wrote them: each file's path and its groups.
function recentFiles(dataHome) {
  let text;
  try {
    text = fs.readFileSync(path.join(dataHome, 'recently-used.xbel'), 'utf8');
  } catch {
    return [];
  }
  return [...text.matchAll(/<bookmark href="([^"]+)"[^>]*>([\s\S]*?)<\/bookmark>/g)].map(
    ([, href, body]) => ({
      path: decodeURIComponent(new URL(href).pathname),
      groups: [...body.matchAll(/<bookmark:group>([^<]*)</g)].map(([, group]) => group),
    }),
  );
}

async function until(condition, message, timeout = 15_000) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const value = await condition();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out: ${message}`);
    await sleep(100);
  }
}

describe('the installed program on the desktop', () => {
  let prefix;
  let home;
  let env;
  let entry;
  let installed;
  let files;
  const started = [];

  const run = (command, args) =>
    execFileSync(command, args, { env, stdio: ['ignore', 'pipe', 'pipe'] })
      .toString()
      .trim();
  // gio starts the program and returns; the program must not hold the test's pipes.
  const gio = (...args) => execFileSync('gio', args, { env, stdio: 'ignore' });
  // Opened with the recent-files list written: the running program has read the file.
  const waitForRecent = (file) =>
    until(
      () =>
        recentFiles(env.XDG_DATA_HOME).some(
          (recent) => recent.path === file && recent.groups.includes('tabvista-opened'),
        ),
      `${file} in the recent files`,
    );

  before(() => {
    assert.ok(appId && version, 'application id and version from CMakeLists.txt');
    prefix = tempDir();
    execFileSync('cmake', ['--install', buildDir, '--prefix', prefix], { stdio: 'ignore' });
    entry = path.join(prefix, 'share', 'applications', `${appId}.desktop`);
    installed = path.join(prefix, 'bin', 'tabvista');
    home = tempDir();
    env = {
      ...process.env,
      HOME: home,
      XDG_DATA_HOME: path.join(home, 'data'),
      XDG_CONFIG_HOME: path.join(home, 'config'),
      XDG_CACHE_HOME: path.join(home, 'cache'),
      // The prefix's entry first; the system's folders still give the MIME database.
      XDG_DATA_DIRS: `${path.join(prefix, 'share')}:/usr/local/share:/usr/share`,
      // The entry says Exec=tabvista: the installed one is found on PATH as on a user's desktop.
      PATH: `${path.join(prefix, 'bin')}:${process.env.PATH}`,
      GSETTINGS_BACKEND: 'memory',
      GTK_IM_MODULE: 'gtk-im-context-simple',
    };
    for (const folder of ['XDG_DATA_HOME', 'XDG_CONFIG_HOME', 'XDG_CACHE_HOME'])
      fs.mkdirSync(env[folder], { recursive: true });
    const dir = tempDir();
    files = {
      sales: writeCsv(dir, 'sales.csv', ['a,b', '1,2']),
      stock: writeCsv(dir, 'stock.csv', ['x,y', '3,4']),
      prices: writeCsv(dir, 'prices.csv', ['p', '5']),
      gone: writeCsv(dir, 'gone.csv', ['g']),
      other: writeCsv(dir, 'other.csv', ['o']),
    };
  });

  after(async () => {
    for (const pid of [...started, ...processesOf(installed)]) {
      try {
        process.kill(pid, 'SIGKILL');
      } catch {
        // already gone
      }
    }
  });

  it('is the default application for CSV files once chosen', () => {
    const choices = path.join(env.XDG_CONFIG_HOME, 'mimeapps.list');
    assert.equal(fs.existsSync(choices), false);
    run('xdg-mime', ['default', `${appId}.desktop`, 'text/csv']);
    assert.match(
      fs.readFileSync(choices, 'utf8'),
      new RegExp(`^text/csv=${appId}\\.desktop;?$`, 'm'),
    );
    assert.equal(run('xdg-mime', ['query', 'default', 'text/csv']), `${appId}.desktop`);
  });

  it('opens a file manager’s files in the one running program', async () => {
    // A double-click in a file manager: the default application for the file, by its entry.
    gio('open', files.sales);
    const window = await waitForWindow(windowTitle, 20_000);
    await waitForRecent(files.sales);
    const [first] = await until(() => {
      const pids = processesOf(installed);
      return pids.length === 1 && pids;
    }, 'the installed program running');

    // "Open with Tabvista" of a second file: a second start through the same entry.
    gio('launch', entry, files.stock);
    await waitForRecent(files.stock);
    // From a terminal: the start hands its file over and ends at once, successfully.
    const handed = spawnSync(installed, [files.prices], { env, timeout: 20_000 });
    assert.equal(handed.status, 0, `tabvista ${files.prices}: ${handed.stderr}`);
    await waitForRecent(files.prices);

    assert.deepEqual(processesOf(installed), [first], 'one running program');
    assert.deepEqual(mainWindowsOf(first), [window], 'one main window');

    // The installed program's window, with its three tabs, for a person to look at.
    fs.mkdirSync(screenshotDir, { recursive: true });
    execFileSync(
      desktopTool,
      ['screenshot', path.join(screenshotDir, 'installed-three-tabs.png')],
      {
        env,
      },
    );

    // Closed as a window manager closes it: the program ends.
    execFileSync(desktopTool, ['close', window], { env });
    await windowGone(window);
    await until(() => processesOf(installed).length === 0, 'the program ended');
  });

  it('hands files to the running window as new tabs, and only when asked to', async () => {
    // The test build as the desktop's running Tabvista, the installed program as the second start.
    const app = await launch(['--single-instance', files.sales], env);
    try {
      await app.waitForTabs((tabs) => tabs.length === 1, 'the first file');
      gio('launch', entry, files.stock);
      const tabs = await app.waitForTabs(
        (tabs) => tabs.length === 2 && tabs.every((tab) => tab.status === 'loaded'),
        'the handed-over file as a second tab',
      );
      assert.deepEqual(
        tabs.map(({ label, active }) => [label, active]),
        [
          ['sales.csv', true],
          ['stock.csv', false],
        ],
      );
      // A file opened and then deleted, for the start screen's list.
      const gone = await app.invoke('invoke_open', { file: files.gone });
      assert.ok(gone.ok, JSON.stringify(gone));
      await waitForRecent(files.gone);

      // A start without files only brings the window forward.
      const bare = spawnSync(installed, [], { env, timeout: 20_000 });
      assert.equal(bare.status, 0, `tabvista: ${bare.stderr}`);

      // --new-instance: a program of its own, with its own window and database.
      const own = spawn(installed, ['--new-instance', files.other], { env, stdio: 'ignore' });
      started.push(own.pid);
      const [ownWindow] = await until(
        () => mainWindowsOf(own.pid).length === 1 && mainWindowsOf(own.pid),
        'the new instance’s window',
        20_000,
      );
      await waitForRecent(files.other);
      execFileSync(desktopTool, ['close', ownWindow], { env });
      await windowGone(ownWindow);

      // Another test build, as the end-to-end tests start many: it never joins the running one.
      const second = await launch([files.prices], env);
      try {
        await second.waitForTabs(
          (tabs) => tabs.length === 1 && tabs[0].label === 'prices.csv',
          'its own tab in its own window',
        );
      } finally {
        await second.close();
      }
      assert.equal((await app.tabs()).length, 2, 'the running window kept its two tabs');

      // An export joins the desktop's recent files too (not the start screen's list).
      const table = tabs[0].table;
      const exported = path.join(path.dirname(files.sales), 'sales-export.csv');
      const answer = await app.invoke('invoke_export', {
        filename: exported,
        table,
        columns: ['col_1', 'col_2'],
        limit: 0,
        offset: 0,
        all: true,
      });
      assert.deepEqual(answer, { ok: null });
      await until(
        () =>
          recentFiles(env.XDG_DATA_HOME).some(
            (recent) => recent.path === exported && recent.groups.includes('tabvista-exported'),
          ),
        'the exported file in the recent files',
      );
    } finally {
      await app.close();
    }
  });

  it('lists the files it opened on the start screen after a restart', async () => {
    fs.rmSync(files.gone);
    const app = await launch([], env);
    try {
      const listed = async () =>
        app.driver.executeScript(`
          return [...document.querySelectorAll('[data-testid="recent-file"]')].map((item) => ({
            path: item.dataset.path,
            usedAt: Number(item.dataset.usedAt),
            disabled: item.disabled,
            text: item.innerText.replace(/\\s+/g, " ").trim(),
          }));`);
      const items = await until(async () => {
        const found = await listed();
        return found.length > 0 && found;
      }, 'the recent files on the start screen');
      // Every file opened (never the exported one), newest first; files opened within one
      // second may come in either order.
      assert.deepEqual(items.map((item) => path.basename(item.path)).sort(), [
        'gone.csv',
        'other.csv',
        'prices.csv',
        'sales.csv',
        'stock.csv',
      ]);
      assert.deepEqual(
        items.map((item) => item.usedAt),
        items.map((item) => item.usedAt).sort((a, b) => b - a),
      );
      for (const item of items) {
        const name = path.basename(item.path);
        const folder = path.dirname(item.path);
        if (name === 'gone.csv') {
          assert.equal(item.disabled, true, 'a deleted file cannot be opened');
          assert.match(
            item.text,
            new RegExp(`^${name} ${folder} ファイルが見つかりません (たった今|\\d+ 分前)$`),
          );
        } else {
          assert.equal(item.disabled, false, item.path);
          assert.match(
            item.text,
            new RegExp(`^${name} ${folder} \\d+ バイト・(たった今|\\d+ 分前)$`),
          );
        }
      }
      await app.screenshot('start-screen-recent-files');
      await app.screenshotDark('start-screen-recent-files-dark');

      // A click opens the file; a disabled one does nothing; one deleted since the list was
      // shown is not created anew as a blank file, and shows disabled now.
      await app.driver.findElement(By.css(`[data-path="${files.gone}"]`)).click();
      fs.rmSync(files.prices);
      await app.driver.findElement(By.css(`[data-path="${files.prices}"]`)).click();
      await until(
        async () => (await listed()).find((item) => item.path === files.prices)?.disabled,
        'the deleted file shown disabled',
      );
      assert.equal(fs.existsSync(files.prices), false, 'no blank file made in its place');
      assert.deepEqual(await app.tabs(), []);
      await app.driver.findElement(By.css(`[data-path="${files.stock}"]`)).click();
      const [tab] = await app.waitForTabs(
        (tabs) => tabs.length === 1 && tabs[0].label === 'stock.csv',
        'stock.csv opened from the list',
      );
      // Back on the start screen, Enter on a file opens it.
      await app.driver
        .findElement(By.css(`[data-table="${tab.table}"] [data-testid="tab-close"]`))
        .click();
      const sales = await until(async () => {
        const found = await app.driver.findElements(By.css(`[data-path="${files.sales}"]`));
        return found[0];
      }, 'the start screen back');
      await app.driver.executeScript('arguments[0].focus()', sales);
      await app.driver.actions().sendKeys('\uE007').perform();
      await app.waitForTabs(
        (tabs) => tabs.length === 1 && tabs[0].label === 'sales.csv',
        'sales.csv opened by Enter',
      );
    } finally {
      await app.close();
    }
  });
});
