#!/usr/bin/env python3
"""How long the window waits for a page while an import or an export runs.

    python3 bench/page_latency.py [rows]      (default 1,000,000 rows × 10 mixed columns)

Imports a file made by bench/make_csv.py through build/tabvista-headless and, from "emit-first"
on, asks for a 256-row page (invoke_select) 100 ms after the answer to the one before, as a
window scrolling the sheet would. Prints the longest and the median wait of the pages asked while rows were being written
(until the last "emit-progress") and while the companion indexes were built (until "emit-open"),
then of the pages asked while the whole sheet was exported to a file (until "emit-finish") and
for two seconds while an export waited on a named pipe whose reader read nothing, next to the
sqlite3 tool printing the same page from a file copy of the finished sheet.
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
    [os.path.join(ROOT, "build", "tabvista-headless")],
    stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1,
)
sent = {}
waits = {"rows": [], "indexes": [], "export": [], "stalled": []}
phase = ["rows"]
table = [None]
first = threading.Event()
opened = threading.Event()
exported = threading.Event()
answers = {}


def read():
    for line in driver.stdout:
        message = json.loads(line)
        event = message.get("event")
        if event == "emit-first":
            first.set()
        elif event == "emit-progress" and message["payload"]["bytesRead"] == message["payload"]["bytesTotal"]:
            phase[0] = "indexes"
        elif event == "emit-open":
            opened.set()
        elif event in ("emit-finish", "emit-error") and phase[0] in ("export", "stalled"):
            exported.set()
        elif "id" in message:
            if message["id"] == 1:
                table[0] = message["ok"]
            elif message["id"] in sent:
                asked, during = sent.pop(message["id"])
                waits[during].append((time.monotonic() - asked) * 1000)
            answers[message["id"]] = message


threading.Thread(target=read, daemon=True).start()


def send(number, command, args):
    driver.stdin.write(json.dumps({"id": number, "cmd": command, "args": args}) + "\n")
    driver.stdin.flush()


columns = [f"col_{i}" for i in range(1, 11)]
send(1, "invoke_open", {"file": csv})
first.wait()
number = [10]


def ask_pages(done):
    """Asks a page 100 ms after the answer to the one before until done() holds."""
    while not done():
        while sent and not done():
            time.sleep(0.001)
        sent[number[0]] = (time.monotonic(), phase[0])
        offset = (number[0] * 7919) % max(1, rows // 2)
        send(number[0], "invoke_select", {"table": table[0], "columns": columns, "offset": offset,
                                          "limit": 256, "order": {}, "filters": []})
        number[0] += 1
        time.sleep(0.1)
    while sent:
        time.sleep(0.01)


ask_pages(opened.is_set)
time.sleep(2)

# The whole sheet exported to a file, as quick save does.
export = {"table": table[0], "columns": columns, "limit": 0, "offset": 0, "all": True}
phase[0] = "export"
export_started = time.monotonic()
send(3, "invoke_export", dict(export, filename=os.path.join(work, "export.csv")))
ask_pages(exported.is_set)
export_ms = (time.monotonic() - export_started) * 1000

# An export into a named pipe whose reader takes nothing for two seconds.
fifo = os.path.join(work, "pipe")
os.mkfifo(fifo)
reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
exported.clear()
phase[0] = "stalled"
send(4, "invoke_export", dict(export, filename=fifo))
stalled_until = time.monotonic() + 2
ask_pages(lambda: time.monotonic() >= stalled_until)
os.set_blocking(reader, True)
while os.read(reader, 1 << 20):
    pass
os.close(reader)
exported.wait()

base = os.path.join(work, "copy.sqlite")
send(2, "invoke_query_console", {"query": f"VACUUM INTO '{base}'"})
while 2 not in answers:
    time.sleep(0.05)
driver.stdin.close()
driver.wait()

quoted = ", ".join(f'"{c}"' for c in columns)
peer = []
for _ in range(5):
    start = time.monotonic()
    subprocess.run(["sqlite3", base, f'SELECT id, ordinal, {quoted} FROM "{table[0]}" '
                    f"ORDER BY ordinal, id LIMIT 256 OFFSET {rows // 4}"],
                   check=True, stdout=subprocess.DEVNULL)
    peer.append((time.monotonic() - start) * 1000)

print(f"{rows:,} rows; a 256-row page asked 100 ms after each answer")
for during, label in (("rows", "while rows were written"), ("indexes", "while indexes were built"),
                      ("export", f"while exported ({export_ms:.0f} ms)"),
                      ("stalled", "while a pipe's reader stalled")):
    values = sorted(waits[during])
    if values:
        print(f"  {label:30} {len(values):4} pages: longest {values[-1]:7.0f} ms, "
              f"median {values[len(values) // 2]:6.1f} ms")
print(f"  sqlite3 CLI printing such a page from a file copy: {sorted(peer)[2]:.0f} ms")
