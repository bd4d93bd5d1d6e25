// Start-up to a painted start screen: the time from asking WebKitWebDriver for a session (which
// starts the program) until the start screen is in the page and a frame with it has been drawn,
// and the same from the moment the program's process started (read from /proc). WebKit's own
// MiniBrowser showing a one-line page through the driver is the peer.
//
//   xvfb-run -a dbus-run-session -- node bench/startup.mjs [runs]
import { Builder } from "../tests/e2e/node_modules/selenium-webdriver/index.js";
import { launch } from "../tests/e2e/support/app.mjs";
import { execFileSync, spawn } from "node:child_process";
import { once } from "node:events";
import fs from "node:fs";

const runs = Number(process.argv[2] ?? 5);
const miniBrowser = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser";

const painted = `const done = arguments[arguments.length - 1];
  const look = () => document.querySelector(arguments[0])
    ? requestAnimationFrame(() => requestAnimationFrame(() => done(true)))
    : setTimeout(look, 5);
  look();`;

// When a process started, on this process's clock: both start times are in clock ticks since
// boot, and this process started at performance.timeOrigin.
function processStart(pid) {
  const ticks = (file) => Number(fs.readFileSync(file, "utf8").split(") ")[1].split(" ")[19]);
  const perTick = 1000 / Number(execFileSync("getconf", ["CLK_TCK"]).toString());
  return (ticks(`/proc/${pid}/stat`) - ticks("/proc/self/stat")) * perTick;
}

async function tabvistaOnce() {
  const start = performance.now();
  const app = await launch([]);
  const pid = execFileSync("pgrep", ["-n", "-x", "tabvista-automa"]).toString().trim();
  const started = processStart(pid);
  await app.driver.executeAsyncScript(painted, '[data-testid="start-screen"]');
  const now = performance.now();
  await app.close();
  return [now - start, now - started];
}

async function miniBrowserOnce() {
  const port = 4444 + Math.floor(Math.random() * 1000);
  const server = spawn("WebKitWebDriver", [`--port=${port}`], { stdio: "ignore", detached: true });
  await new Promise((r) => setTimeout(r, 300));
  const start = performance.now();
  const driver = await new Builder()
    .usingServer(`http://127.0.0.1:${port}`)
    .withCapabilities({
      browserName: "MiniBrowser",
      "webkitgtk:browserOptions": { binary: miniBrowser, args: ["--automation"] },
    })
    .build();
  await driver.get("data:text/html,<h1 id=done>Tabvista</h1>");
  await driver.executeAsyncScript(painted, "#done");
  const elapsed = performance.now() - start;
  await driver.quit().catch(() => {});
  try {
    process.kill(-server.pid, "SIGKILL");
  } catch {}
  await once(server, "exit");
  return elapsed;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ours = [];
const fromProcess = [];
const peer = [];
for (let i = 0; i < runs; i++) {
  const [total, sinceStart] = await tabvistaOnce();
  ours.push(total);
  fromProcess.push(sinceStart);
  peer.push(await miniBrowserOnce());
}
const show = (values) => values.map((v) => v.toFixed(0)).join(", ");
console.log(`tabvista, session request to painted start screen: median ${median(ours).toFixed(0)} ms (${show(ours)})`);
console.log(`tabvista, process start to painted start screen:   median ${median(fromProcess).toFixed(0)} ms (${show(fromProcess)})`);
console.log(`MiniBrowser, session request to one-line page:     median ${median(peer).toFixed(0)} ms (${show(peer)})`);
