#!/usr/bin/env python3
"""Times moving the whole database between memory and a file, next to the sqlite3 tool.

    python3 bench/mode_switch.py [rows]        (default 1,000,000)

Imports a mixed CSV file of that many rows (bench/make_csv.py) through build/tabvista-headless,
then times invoke_to_file_base (memory → file) and invoke_to_memory_base (file → memory), each
from the request to its answer. The peer is the sqlite3 command-line tool on a copy of the same
database: `.backup` into a new file, and `.restore` of the file into an in-memory database.
"""
import json
import os
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
rows = int(sys.argv[1]) if len(sys.argv) > 1 else 1_000_000

with tempfile.TemporaryDirectory() as folder:
    csv = os.path.join(folder, "mixed.csv")
    subprocess.run([sys.executable, os.path.join(ROOT, "bench", "make_csv.py"), csv, str(rows)], check=True)
    headless = subprocess.Popen(
        [os.path.join(ROOT, "build", "tabvista-headless")],
        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1,
    )

    def request(number, command, args):
        headless.stdin.write(json.dumps({"id": number, "cmd": command, "args": args}) + "\n")
        headless.stdin.flush()
        while True:
            line = json.loads(headless.stdout.readline())
            if line.get("id") == number:
                if "err" in line:
                    raise SystemExit(f"{command}: {line['err']}")
                return line["ok"]

    def wait_for(event):
        while True:
            line = json.loads(headless.stdout.readline())
            if line.get("event") == event:
                return line
            if line.get("event") == "emit-error":
                raise SystemExit(f"import failed: {line['payload']}")

    request(1, "invoke_open", {"file": csv})
    wait_for("emit-open")
    base = os.path.join(folder, "base.sqlite")
    start = time.perf_counter()
    request(2, "invoke_to_file_base", {"file": base})
    to_file = time.perf_counter() - start
    start = time.perf_counter()
    request(3, "invoke_to_memory_base", {})
    to_memory = time.perf_counter() - start
    headless.stdin.close()
    headless.wait()

    copy = os.path.join(folder, "copy.sqlite")
    start = time.perf_counter()
    subprocess.run(["sqlite3", base, f".backup {copy}"], check=True)
    peer_backup = time.perf_counter() - start
    start = time.perf_counter()
    subprocess.run(["sqlite3", ":memory:", f".restore {base}"], check=True)
    peer_restore = time.perf_counter() - start

    size = os.path.getsize(base) / 1e6
    print(f"{rows:,} rows, database file {size:.0f} MB; seconds")
    print(f"memory → file (invoke_to_file_base):   {to_file:.2f}  (sqlite3 .backup to a file:   {peer_backup:.2f})")
    print(f"file → memory (invoke_to_memory_base): {to_memory:.2f}  (sqlite3 .restore into memory: {peer_restore:.2f})")
