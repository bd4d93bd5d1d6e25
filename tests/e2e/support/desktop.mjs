// The desktop around the program, driven through the X test extension (xdotool): the file
// dialogs the program opens, and files dragged onto it from another program.
import { execFileSync, spawn } from 'node:child_process';
import { once } from 'node:events';
import path from 'node:path';
import { repoRoot } from './app.mjs';

const dragSource =
  process.env.TABVISTA_DRAG_SOURCE ??
  path.join(repoRoot, 'build', 'tests', 'tabvista-test-drag-source');

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const xdotool = (...args) =>
  execFileSync('xdotool', args, { stdio: ['ignore', 'pipe', 'ignore'] })
    .toString()
    .trim();

// The id of the visible window titled exactly `title`, once it is there.
export async function waitForWindow(title, timeout = 10_000) {
  const deadline = Date.now() + timeout;
  const pattern = `^${title.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}$`;
  while (Date.now() < deadline) {
    try {
      const ids = xdotool('search', '--onlyvisible', '--name', pattern);
      if (ids) return ids.split('\n')[0];
    } catch {
      // not there yet
    }
    await sleep(100);
  }
  throw new Error(`no window titled ${title}`);
}

function windowExists(id) {
  try {
    xdotool('getwindowname', id);
    return true;
  } catch {
    return false;
  }
}

export async function windowGone(id, timeout = 10_000) {
  const deadline = Date.now() + timeout;
  while (Date.now() < deadline) {
    if (!windowExists(id)) return;
    await sleep(100);
  }
  throw new Error(`window ${id} stayed open`);
}

// Presses Return in the dialog until it closes. While the location bar is still completing the
// typed path, GTK's file dialog can take a Return without acting on it.
async function acceptDialog(id) {
  for (let attempt = 1; ; attempt++) {
    try {
      focus(id);
      xdotool('key', 'Return');
    } catch {
      if (!windowExists(id)) return;
      throw new Error(`window ${id} takes no keys`);
    }
    try {
      await windowGone(id, 2_000);
      return;
    } catch (error) {
      if (attempt === 5) throw error;
    }
  }
}

// Without a window manager nothing hands out the keyboard focus, so the test gives it.
export function focus(id) {
  xdotool('mousemove', '--window', id, '200', '200');
  xdotool('windowfocus', '--sync', id);
}

// Types `file` into the open dialog's location bar and accepts.
export async function chooseInOpenDialog(file) {
  const id = await waitForWindow('開く');
  focus(id);
  xdotool('key', 'ctrl+l');
  await sleep(200);
  xdotool('type', '--delay', '5', file);
  await sleep(200);
  await acceptDialog(id);
}

// Accepts the save dialog with the name it proposes, or with `file` typed over it.
export async function acceptSaveDialog(file) {
  const id = await waitForWindow('保存');
  focus(id);
  if (file !== undefined) {
    xdotool('key', 'ctrl+a');
    xdotool('type', '--delay', '5', file);
  }
  await sleep(200);
  await acceptDialog(id);
}

export async function cancelDialog(title) {
  const id = await waitForWindow(title);
  focus(id);
  xdotool('key', 'Escape');
  await windowGone(id);
}

// Drags `files` from another program's window and drops them at (x, y) of the screen.
export async function dropFiles(files, x = 400, y = 300) {
  const source = spawn(dragSource, ['1000', '100', ...files], { stdio: 'ignore' });
  try {
    await waitForWindow('drag-source');
    xdotool('mousemove', '1100', '200');
    xdotool('mousedown', '1');
    const steps = 20;
    for (let i = 1; i <= steps; i++) {
      const at = (from, to) => String(Math.round(from + ((to - from) * i) / steps));
      xdotool('mousemove', at(1100, x), at(200, y));
      await sleep(25);
    }
    await sleep(300);
    xdotool('mouseup', '1');
    await sleep(300);
  } finally {
    source.kill();
    await once(source, 'exit');
  }
}
