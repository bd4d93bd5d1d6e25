// A Japanese input method on the test display: the IBus daemon with the Anthy engine in
// hiragana mode. Programs started afterwards with `inputMethodEnv` compose through it, and
// xdotool's keys reach it as a user's keys would.
import { execFileSync, spawn } from 'node:child_process';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
// The engine is a Python program; it needs the system's Python with its GObject bindings, not
// whatever Python comes first on PATH.
const env = { ...process.env, PATH: `/usr/bin:/bin:${process.env.PATH}` };
const run = (...args) =>
  execFileSync(args[0], args.slice(1), { env, stdio: ['ignore', 'pipe', 'pipe'] })
    .toString()
    .trim();

export const inputMethodEnv = { GTK_IM_MODULE: 'ibus', XMODIFIERS: '@im=ibus' };

export async function startInputMethod() {
  run('gsettings', 'set', 'org.freedesktop.ibus.engine.anthy.common', 'input-mode', '0');
  const daemon = spawn('ibus-daemon', ['--replace', '--panel=disable', '--cache=refresh'], {
    env,
    stdio: 'ignore',
  });
  const deadline = Date.now() + 15_000;
  for (;;) {
    try {
      run('ibus', 'engine', 'anthy');
    } catch {
      // It reports failure even when it switched; the question below tells.
    }
    try {
      if (run('ibus', 'engine') === 'anthy') break;
    } catch {
      // the daemon is still starting
    }
    if (Date.now() > deadline) {
      daemon.kill();
      throw new Error('the IBus daemon did not take the Anthy engine');
    }
    await sleep(200);
  }
  return {
    // Keys as the X server delivers them, to the window under the pointer.
    keys: (...names) => run('xdotool', 'key', '--delay', '60', ...names),
    type: (text) => run('xdotool', 'type', '--delay', '60', text),
    stop: () => daemon.kill(),
  };
}
