#!/usr/bin/env python3
"""Writes a product table for the benchmarks and the load client, and a file of codes to
query (one a line, in random order, one in ten not in the table).

    bench/make_table.py LINES TABLE CODES [--queries N] [--seed S] [--every-code]
                        [--weighed FILE [--weighed-items K]]

With --every-code the codes file holds every code of the table once, and one code not in
the table for every nine, in random order (--queries is then ignored): the population from
which load_client --zipf draws.

Lines: code 789 followed by 10 digits, a 30-character description, a price, and a note
on every seventh line; CR LF line ends.

With --weighed FILE the table also gets K items of weighed goods (codes 1 to K, the odd ones
written with the label's leading zeros, the even ones without, so that half the labels find
their item at the second try) and FILE gets --queries labels of them in the default layout
2CCCCCXPPPPPD ([Balanca] Ativo=1), each with a random total price and its check digit.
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
parser.add_argument("--weighed")
parser.add_argument("--weighed-items", type=int, default=1000)
args = parser.parse_args()


def ean13(first12):
    total = sum(int(c) * (1 if i % 2 == 0 else 3) for i, c in enumerate(first12))
    return first12 + str((10 - total % 10) % 10)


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
    if args.weighed:
        for item in range(1, args.weighed_items + 1):
            code = "%05d" % item if item % 2 else "%d" % item
            batch.append(b"%s;QUEIJO PESADO %05d KG;%d;\r\n" % (code.encode(), item, 1990 + item))
    out.write(b"".join(batch))

if args.weighed:
    with open(args.weighed, "w") as out:
        for _ in range(args.queries):
            item = rng.randrange(1, args.weighed_items + 1)
            out.write(ean13("2%05d0%05d" % (item, rng.randrange(100, 100000))) + "\n")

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
