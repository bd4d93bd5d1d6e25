// Start-up to a painted start screen: the time from asking WebKitWebDriver for a session (which
// starts the program) until the start screen is in the page and a frame with it has been drawn,
// and the same from the moment the program's process started (read from /proc). WebKit's own
// MiniBrowser showing a one-line page through the driver is the peer. Both web processes' memory
// is read once the screen has been shown for a second.
//
// Where the time goes: the program prints its start-up milestones when TABVISTA_STARTUP_TRACE is
// set (process start, GTK, the database, the web context, the window, each file the app:// scheme
// serves), and the page's own clock tells when its load began, when its script had run
// (DOMContentLoaded) and its first paint. All of them count wall-clock milliseconds.
//
//   xvfb-run -a dbus-run-session -- node bench/startup.mjs [runs]
import { Builder } from '../tests/e2e/node_modules/selenium-webdriver/index.js';
import { binary, launch } from '../tests/e2e/support/app.mjs';
import { childMemory } from './process-memory.mjs';
import { execFileSync, spawn } from 'node:child_process';
import { once } from 'node:events';
import fs from 'node:fs';
import os from 'node:os';

const runs = Number(process.argv[2] ?? 5);
const miniBrowser = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const settle = 1000;

// Resolves with the wall-clock time at which a frame showing `selector` has been drawn.
const painted = `const done = arguments[arguments.length - 1];
  const look = () => document.querySelector(arguments[0])
    ? requestAnimationFrame(() => requestAnimationFrame(() => done(performance.timeOrigin + performance.now())))
    : setTimeout(look, 5);
  look();`;

// The page's own milestones, in wall-clock milliseconds.
const pageTimes = `const nav = performance.getEntriesByType("navigation")[0];
  const paint = performance.getEntriesByType("paint").find((p) => p.name === "first-contentful-paint");
  const at = (ms) => (ms ? performance.timeOrigin + ms : null);
  return { origin: performance.timeOrigin, script: at(nav?.domContentLoadedEventStart),
           firstPaint: at(paint?.startTime) };`;

// When a process started, in wall-clock milliseconds: /proc gives clock ticks since boot.
const perTick = 1000 / Number(execFileSync('getconf', ['CLK_TCK']).toString());
function processStart(pid) {
  const ticks = (file) => Number(fs.readFileSync(file, 'utf8').split(') ')[1].split(' ')[19]);
  // Counted from this process's own start, which performance.timeOrigin gives on the same clock.
  return performance.timeOrigin + (ticks(`/proc/${pid}/stat`) - ticks('/proc/self/stat')) * perTick;
}

// The newest process started from `path`: other programs' windows may run on the machine too.
const newestPid = (path) =>
  execFileSync('pgrep', ['-n', '-f', `^${path}`])
    .toString()
    .trim();

// The program's milestones from its standard error: [what, wall-clock ms] in order.
const traceOf = (output) =>
  output
    .split('\n')
    .filter((line) => line.startsWith('tabvista-startup '))
    .map((line) => {
      const words = line.split(' ');
      return [words.slice(1, -1).join(' '), Number(words.at(-1))];
    });

async function tabvistaOnce() {
  const start = performance.timeOrigin + performance.now();
  const app = await launch([], { TABVISTA_STARTUP_TRACE: '1' });
  const launched = performance.timeOrigin + performance.now();
  const pid = newestPid(binary);
  const started = processStart(pid);
  const shown = await app.driver.executeAsyncScript(painted, '[data-testid="start-screen"]');
  const page = await app.driver.executeScript(pageTimes);
  await new Promise((resolve) => setTimeout(resolve, settle));
  const memory = childMemory(pid, 'WebKitWebProcess');
  const trace = traceOf(app.output());
  await app.close();
  const mark = (what) => trace.find(([name]) => name === what || name.startsWith(`${what} `))?.[1];
  const served = trace.filter(([name]) => name.startsWith('served '));
  // The scripts and styles the page waited for before its script ran.
  const lastScriptOrStyle = Math.max(
    ...served.filter(([name, t]) => /\.(js|css)$/.test(name) && t <= page.script).map(([, t]) => t),
  );
  return {
    total: shown - start,
    sinceStart: shown - started,
    sessionAfterPaint: launched - page.firstPaint,
    memory,
    served: served.map(([name]) => name.slice('served '.length)),
    phases: {
      'process start → main()': mark('main') - started,
      'main() → GTK ready': mark('gtk-ready') - mark('main'),
      'GTK → application registered': mark('application-registered') - mark('gtk-ready'),
      'application → database open': mark('database-ready') - mark('application-registered'),
      'database → WebKit context': mark('web-context-ready') - mark('database-ready'),
      'WebKit context → window shown': mark('window-shown') - mark('web-context-ready'),
      'window → page load starts (web process)': page.origin - mark('window-shown'),
      'load start → script and styles served': lastScriptOrStyle - page.origin,
      'served → script run (DOMContentLoaded)': page.script - lastScriptOrStyle,
      'script run → first paint': page.firstPaint - page.script,
      'first paint → start screen painted': shown - page.firstPaint,
    },
  };
}

async function miniBrowserOnce() {
  const port = 4444 + Math.floor(Math.random() * 1000);
  const server = spawn('WebKitWebDriver', [`--port=${port}`], { stdio: 'ignore', detached: true });
  await new Promise((r) => setTimeout(r, 300));
  const start = performance.timeOrigin + performance.now();
  const driver = await new Builder()
    .usingServer(`http://127.0.0.1:${port}`)
    .withCapabilities({
      browserName: 'MiniBrowser',
      'webkitgtk:browserOptions': { binary: miniBrowser, args: ['--automation'] },
    })
    .build();
  const pid = newestPid(miniBrowser);
  const started = processStart(pid);
  const sessionReady = performance.timeOrigin + performance.now();
  await driver.get('data:text/html,<h1 id=done>Tabvista</h1>');
  const shown = await driver.executeAsyncScript(painted, '#done');
  const page = await driver.executeScript(pageTimes);
  await new Promise((resolve) => setTimeout(resolve, settle));
  const memory = childMemory(pid, 'WebKitWebProcess');
  await driver.quit().catch(() => {});
  try {
    process.kill(-server.pid, 'SIGKILL');
  } catch {}
  await once(server, 'exit');
  return {
    total: shown - start,
    memory,
    phases: {
      'process start → session ready': sessionReady - started,
      'session ready → page load starts': page.origin - sessionReady,
      'load start → first paint': page.firstPaint - page.origin,
      'first paint → page painted': shown - page.firstPaint,
    },
  };
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ours = [];
const peer = [];
for (let i = 0; i < runs; i++) {
  ours.push(await tabvistaOnce());
  peer.push(await miniBrowserOnce());
}
const show = (values) => values.map((v) => v.toFixed(0)).join(', ');
const phases = (list) => {
  for (const name of Object.keys(list[0].phases)) {
    const values = list.map((run) => run.phases[name]);
    console.log(
      `  ${name.padEnd(44)} ${median(values).toFixed(0).padStart(5)} ms  (${show(values)})`,
    );
  }
};
const memory = (list) =>
  show(list.map((run) => run.memory.reduce((sum, process) => sum + process.now, 0))) + ' MB';

console.log(
  `load average: ${os
    .loadavg()
    .map((v) => v.toFixed(2))
    .join(', ')}; ${os.cpus().length} cores`,
);
console.log(
  `tabvista, session request to painted start screen: median ${median(ours.map((r) => r.total)).toFixed(0)} ms (${show(ours.map((r) => r.total))})`,
);
console.log(
  `tabvista, process start to painted start screen:   median ${median(ours.map((r) => r.sinceStart)).toFixed(0)} ms (${show(ours.map((r) => r.sinceStart))})`,
);
console.log(
  `MiniBrowser, session request to one-line page:     median ${median(peer.map((r) => r.total)).toFixed(0)} ms (${show(peer.map((r) => r.total))})`,
);
console.log(
  `ratio of the medians (tabvista / MiniBrowser):     ${(median(ours.map((r) => r.total)) / median(peer.map((r) => r.total))).toFixed(2)}`,
);
console.log(
  `web process memory on the start screen: tabvista ${memory(ours)}; MiniBrowser's one-line page ${memory(peer)}`,
);
console.log(`files the start screen loaded: ${ours[0].served.join(', ')}`);
console.log(
  `the WebDriver session was ready after the start screen's first paint by ${show(ours.map((r) => r.sessionAfterPaint))} ms`,
);
console.log("where tabvista's time goes (medians, wall clock):");
phases(ours);
console.log("where MiniBrowser's time goes:");
phases(peer);
