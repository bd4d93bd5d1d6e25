// Resident memory of running processes, for the window benchmarks.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';

// Current (VmRSS) and peak (VmHWM) resident memory in MB of one process, as a list of one (none
// when it is gone).
function residentMemory(pid) {
  try {
    const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
    const mb = (key) =>
      Math.round(Number(new RegExp(`${key}:\\s+(\\d+)`).exec(status)?.[1] ?? 0) / 1024);
    return mb('VmRSS') > 0 ? [{ now: mb('VmRSS'), peak: mb('VmHWM') }] : [];
  } catch {
    return [];
  }
}

const pidsOf = (args) => {
  try {
    return execFileSync('pgrep', args, { encoding: 'utf8' }).trim().split('\n');
  } catch {
    return [];
  }
};

// The memory of every process whose command line matches `pattern`.
export function processMemory(pattern) {
  return pidsOf(['-f', pattern]).flatMap(residentMemory);
}

// The memory of the children of process `parent` named `name`: the web processes of one
// program, not those of other programs on the machine.
export function childMemory(parent, name) {
  // Process names are cut to 15 characters.
  return pidsOf(['-P', String(parent), '-x', name.slice(0, 15)]).flatMap(residentMemory);
}
