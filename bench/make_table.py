#!/usr/bin/env python3
"""Writes a product table for the benchmarks and the load client, and a file of codes to
query (one a line, in random order, one in ten not in the table).

    bench/make_table.py LINES TABLE CODES [--queries N] [--seed S] [--every-code]

With --every-code the codes file holds every code of the table once, and one code not in
the table for every nine, in random order (--queries is then ignored): the population from
which load_client --zipf draws.

Lines: code 789 followed by 10 digits, a 30-character description, a price, and a note
on every seventh line; CR LF line ends.
"""
import argparse
import random

parser = argparse.ArgumentParser()
parser.add_argument("lines", type=int)
parser.add_argument("table")
parser.add_argument("codes")
parser.add_argument("--queries", type=int, default=100000)
parser.add_argument("--seed", type=int, default=1)
parser.add_argument("--every-code", action="store_true")
args = parser.parse_args()

rng = random.Random(args.seed)
with open(args.table, "wb") as out:
    batch = []
    for i in range(args.lines):
        note = "OFERTA LEVE 3 PAGUE 2" if i % 7 == 0 else ""
        batch.append(b"789%010d;PRODUTO TESTE %012d UN  ;%d,%02d;%s\r\n"
                     % (i, i, 1 + i % 500, i % 100, note.encode()))
        if len(batch) == 10000:
            out.write(b"".join(batch))
            batch.clear()
    out.write(b"".join(batch))

if args.every_code:
    # Not-found codes are drawn from their own range, so they never repeat a table code.
    numbers = list(range(args.lines))
    numbers += [-1 - rng.randrange(10**10) for _ in range(args.lines // 9)]
    rng.shuffle(numbers)
    with open(args.codes, "w") as out:
        out.writelines("789%010d\n" % n if n >= 0 else "788%010d\n" % (-1 - n)
                       for n in numbers)
    raise SystemExit(0)

with open(args.codes, "w") as out:
    for _ in range(args.queries):
        if rng.random() < 0.1:
            out.write("788%010d\n" % rng.randrange(10**10))  # no table code starts 788
        else:
            out.write("789%010d\n" % rng.randrange(args.lines))
