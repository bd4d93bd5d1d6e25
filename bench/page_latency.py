#!/usr/bin/env python3
"""How long the window waits for a page while the database is busy.

    python3 bench/page_latency.py [rows]      (default 1,000,000 rows × 10 mixed columns)

Drives build/bench/window_commands (the backend behind the window's own command threads) with a
file made by bench/make_csv.py and, from "emit-first" on, asks for a 256-row page (invoke_select)
100 ms after the answer to the one before, as a window scrolling the sheet would, through these
phases one after the other:

  rows          the import writes its rows (until its last "emit-progress")
  import end    the import's end (until "emit-open")
  quiet         nothing else runs, for a second
  index build   one page sorts by a numeric column not sorted before, whose index it waits for
  export        the whole sheet is exported (until "emit-finish")
  stalled pipe  the whole sheet is exported into a named pipe whose reader takes nothing for two
                seconds (then it reads, and the pages asked meanwhile count as "export")
  to file       the database moves into a file (invoke_to_file_base)
  to memory     and back (invoke_to_memory_base)

Prints, for the pages asked in each phase, the longest and the median wait, and the wait of the
sorted page itself, next to the sqlite3 tool printing such a page from the file the database
moved into.
"""
import json
import os
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
rows = int(sys.argv[1]) if len(sys.argv) > 1 else 1_000_000
work = tempfile.mkdtemp(prefix="tabvista-latency-")
csv = os.path.join(work, "mixed.csv")
subprocess.run([sys.executable, os.path.join(ROOT, "bench", "make_csv.py"), csv, str(rows)], check=True)

driver = subprocess.Popen(
    [os.path.join(ROOT, "build", "bench", "window_commands")],
    stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1,
)
PHASES = ["rows", "import end", "quiet", "index build", "export", "stalled pipe", "to file",
          "to memory"]
waits = {phase: [] for phase in PHASES}
phase = ["rows"]
sent = {}
answers = {}
events = {}
changed = threading.Condition()
write_lock = threading.Lock()


def read():
    for line in driver.stdout:
        message = json.loads(line)
        now = time.monotonic()
        with changed:
            event = message.get("event")
            if event == "emit-progress":
                payload = message["payload"]
                if payload["bytesRead"] == payload["bytesTotal"]:
                    phase[0] = "import end"
            elif event is not None:
                events.setdefault(event, now)
                if event == "emit-error":
                    print("failed:", message["payload"], file=sys.stderr)
            elif "id" in message:
                answers[message["id"]] = (now, message)
                if message["id"] in sent:
                    asked, during = sent.pop(message["id"])
                    waits[during].append((now - asked) * 1000)
            changed.notify_all()


threading.Thread(target=read, daemon=True).start()


def send(number, command, args):
    with write_lock:
        driver.stdin.write(json.dumps({"id": number, "cmd": command, "args": args}) + "\n")
        driver.stdin.flush()


def wait_until(condition):
    with changed:
        changed.wait_for(condition)


def answer(number):
    wait_until(lambda: number in answers)
    reply = answers[number][1]
    if "err" in reply:
        raise SystemExit(f"request {number} failed: {reply['err']}")
    return reply["ok"]


columns = [f"col_{i}" for i in range(1, 11)]
send(1, "invoke_open", {"file": csv})
table = answer(1)
wait_until(lambda: "emit-first" in events)

stop = threading.Event()


def stream():
    number = 1000
    while not stop.is_set():
        offset = (number * 7919) % max(1, rows // 2)
        with changed:
            sent[number] = (time.monotonic(), phase[0])
        send(number, "invoke_select", {"table": table, "columns": columns, "offset": offset,
                                       "limit": 256, "order": {}, "filters": []})
        wait_until(lambda: number in answers)
        number += 1
        time.sleep(0.1)


pages = threading.Thread(target=stream)
pages.start()

wait_until(lambda: "emit-open" in events)
with changed:
    phase[0] = "quiet"
time.sleep(1)

with changed:
    phase[0] = "index build"
asked = time.monotonic()
send(2, "invoke_select", {"table": table, "columns": columns, "offset": 0, "limit": 256,
                          "order": {"col_2_real": "desc"}, "filters": [], "count": True})
answer(2)
sorted_wait = (answers[2][0] - asked) * 1000

with changed:
    phase[0] = "export"
send(3, "invoke_export", {"filename": os.path.join(work, "export.csv"), "table": table,
                          "columns": columns, "limit": 0, "offset": 0, "all": True})
answer(3)
wait_until(lambda: "emit-finish" in events)

fifo = os.path.join(work, "pipe")
os.mkfifo(fifo)
reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
with changed:
    phase[0] = "stalled pipe"
    del events["emit-finish"]
send(6, "invoke_export", {"filename": fifo, "table": table, "columns": columns, "limit": 0,
                          "offset": 0, "all": True})
answer(6)
time.sleep(2)
with changed:
    phase[0] = "export"
os.set_blocking(reader, True)
while os.read(reader, 1 << 20):
    pass
os.close(reader)
wait_until(lambda: "emit-finish" in events)

base = os.path.join(work, "base.sqlite")
with changed:
    phase[0] = "to file"
send(4, "invoke_to_file_base", {"file": base})
answer(4)
with changed:
    phase[0] = "to memory"
send(5, "invoke_to_memory_base", {})
answer(5)

stop.set()
pages.join()
driver.stdin.close()
driver.wait()

quoted = ", ".join(f'"{c}"' for c in columns)
peer = []
for _ in range(5):
    start = time.monotonic()
    subprocess.run(["sqlite3", base, f'SELECT id, ordinal, {quoted} FROM "{table}" '
                    f"ORDER BY ordinal, id LIMIT 256 OFFSET {rows // 4}"],
                   check=True, stdout=subprocess.DEVNULL)
    peer.append((time.monotonic() - start) * 1000)

print(f"{rows:,} rows; a 256-row page asked 100 ms after each answer, through the window's "
      f"command threads")
for during in PHASES:
    values = sorted(waits[during])
    if values:
        print(f"  {during:12} {len(values):4} pages: longest {values[-1]:7.0f} ms, "
              f"median {values[len(values) // 2]:6.1f} ms")
    else:
        print(f"  {during:12}    0 pages")
print(f"  the page sorted by a column not sorted before (its index built): {sorted_wait:.0f} ms")
print(f"  sqlite3 CLI printing a 256-row page from the file base: {sorted(peer)[2]:.0f} ms")
