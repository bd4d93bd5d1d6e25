#!/usr/bin/env python3
"""Writes a CSV file of mixed columns for the import and export benchmarks.

    bench/make_csv.py OUT.csv [rows]        (default 1,000,000 rows, about 90 MB)

Columns: integer, decimal, date, date-time, word, Japanese text, a quoted field with a comma,
negative decimal, code, Japanese word. The content is a fixed function of the row number, so every
run writes the same bytes.
"""
import sys

WORDS = ["alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf", "hotel", "india"]
JAPANESE = ["東京都千代田区", "大阪府大阪市", "北海道札幌市", "福岡県福岡市", "愛知県名古屋市"]
NAMES = ["山田", "佐藤", "鈴木", "高橋", "田中", "渡辺"]


def row(n: int) -> str:
    x = (n * 2654435761) % 4294967296
    day = 1 + x % 28
    month = 1 + (x >> 5) % 12
    year = 1990 + (x >> 9) % 40
    return ",".join([
        str(n),
        f"{x % 100000 / 100:.2f}",
        f"{year:04d}-{month:02d}-{day:02d}",
        f"{year:04d}-{month:02d}-{day:02d} {x % 24:02d}:{x % 60:02d}:{(x >> 3) % 60:02d}",
        WORDS[x % len(WORDS)],
        JAPANESE[x % len(JAPANESE)] + str(x % 1000),
        f'"{WORDS[(x >> 4) % len(WORDS)]}, {x % 97}"',
        f"-{x % 1000}.{x % 10}",
        f"C{x:08X}",
        NAMES[x % len(NAMES)],
    ])


def main() -> None:
    out = sys.argv[1]
    rows = int(sys.argv[2]) if len(sys.argv) > 2 else 1_000_000
    with open(out, "w", encoding="utf-8", newline="") as f:
        chunk = []
        for n in range(1, rows + 1):
            chunk.append(row(n))
            if len(chunk) == 10000:
                f.write("\r\n".join(chunk) + "\r\n")
                chunk = []
        if chunk:
            f.write("\r\n".join(chunk) + "\r\n")


if __name__ == "__main__":
    main()
