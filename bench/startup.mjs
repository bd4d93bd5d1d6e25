// Start-up to a painted start screen: the time from asking WebKitWebDriver for a session (which
// starts the program) until the start screen is in the page and a frame with it has been drawn.
// WebKit's own MiniBrowser showing a one-line page the same way is the peer. Both figures
// include the driver's own start-up of the program, so they are upper bounds.
//
//   xvfb-run -a dbus-run-session -- node bench/startup.mjs [runs]
import { Builder } from "../tests/e2e/node_modules/selenium-webdriver/index.js";
import { launch } from "../tests/e2e/support/app.mjs";
import { spawn } from "node:child_process";
import { once } from "node:events";

const runs = Number(process.argv[2] ?? 5);
const miniBrowser = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser";

const painted = `const done = arguments[arguments.length - 1];
  const look = () => document.querySelector(arguments[0])
    ? requestAnimationFrame(() => requestAnimationFrame(() => done(true)))
    : setTimeout(look, 5);
  look();`;

async function tabvistaOnce() {
  const start = performance.now();
  const app = await launch([]);
  await app.driver.executeAsyncScript(painted, '[data-testid="start-screen"]');
  const elapsed = performance.now() - start;
  await app.close();
  return elapsed;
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
const peer = [];
for (let i = 0; i < runs; i++) {
  ours.push(await tabvistaOnce());
  peer.push(await miniBrowserOnce());
}
const show = (values) => values.map((v) => v.toFixed(0)).join(", ");
console.log(`tabvista start screen painted: median ${median(ours).toFixed(0)} ms (${show(ours)})`);
console.log(`MiniBrowser one-line page:     median ${median(peer).toFixed(0)} ms (${show(peer)})`);
