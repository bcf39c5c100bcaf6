#!/usr/bin/env python3
"""Writes samples/SAMPLE.DAT: two years of plausible cycles, January 2025 to December
2026, with morning temperatures and five day types. Deterministic: the same file on
every run."""
import datetime
import random
import sys

rng = random.Random(20261222)
first = datetime.date(2025, 1, 6)
last_day = datetime.date(2026, 12, 20)  # the last morning with a reading

starts = [first]
while True:
    length = rng.choice([26, 27, 28, 28, 29, 29, 30, 31])
    nxt = starts[-1] + datetime.timedelta(days=length)
    if nxt > last_day:
        break
    starts.append(nxt)

readings = {}
types = {}
for k, start in enumerate(starts):
    end = starts[k + 1] if k + 1 < len(starts) else last_day + datetime.timedelta(days=1)
    length = (end - start).days
    ovulation = (length if k + 1 < len(starts) else 28) - rng.choice([12, 13, 14, 14, 15])
    for n in range(1, length):
        day = start + datetime.timedelta(days=n)
        if day > last_day:
            break
        if n >= 3:
            base = 36.45 if n <= ovulation else 36.85
            readings[day] = round(base + rng.uniform(-0.12, 0.12), 2)
        if n <= 4 and rng.random() < 0.8:
            types[day] = 1  # cramps in the first days
        elif ovulation - 1 <= n <= ovulation + 1 and rng.random() < 0.7:
            types[day] = 2  # ovulation pain
        elif n >= length - 4 and rng.random() < 0.5:
            types[day] = 3  # PMS before the next start
        elif rng.random() < 0.06:
            types[day] = 4  # headache
        elif 6 <= n <= ovulation - 2 and rng.random() < 0.15:
            types[day] = 5  # felt good

def date_line(day):
    return "%2d / %2d / %4d" % (day.month, day.day, day.year)

lines = ["Cycle beginning dates. Num of cycles followed by list.", str(len(starts) - 1)]
lines += [date_line(s) for s in starts]
lines.append("Temperatures for days between cycles.")
lines += ["%s = %6.2f" % (date_line(d), readings[d]) for d in sorted(readings)]
lines.append("0")
lines.append("The five different day types.")
lines += ["CRAMPS", "OVULATION PAIN", "PMS", "HEADACHE", "FELT GOOD"]
lines.append("The days that have been categorized")
lines += ["%s = %2d" % (date_line(d), types[d]) for d in sorted(types)]
lines.append("0")

out = sys.argv[1] if len(sys.argv) > 1 else "samples/SAMPLE.DAT"
with open(out, "wb") as f:
    f.write(("\r\n".join(lines) + "\r\n").encode("ascii"))
print("%s: %d starts, %d readings, %d day types" % (out, len(starts), len(readings), len(types)))
