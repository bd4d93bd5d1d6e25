// Resident memory of running processes, for the window benchmarks.
import { execFileSync } from "node:child_process";
import fs from "node:fs";

// Current (VmRSS) and peak (VmHWM) resident memory in MB of every process whose command line
// matches `pattern`.
export function processMemory(pattern) {
  let pids = [];
  try {
    pids = execFileSync("pgrep", ["-f", pattern], { encoding: "utf8" }).trim().split("\n");
  } catch {
    return [];
  }
  return pids.flatMap((pid) => {
    try {
      const status = fs.readFileSync(`/proc/${pid}/status`, "utf8");
      const mb = (key) => Math.round(Number(new RegExp(`${key}:\\s+(\\d+)`).exec(status)?.[1] ?? 0) / 1024);
      return mb("VmRSS") > 0 ? [{ now: mb("VmRSS"), peak: mb("VmHWM") }] : [];
    } catch {
      return [];
    }
  });
}
