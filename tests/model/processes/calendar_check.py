"""Independent check of the model's clock advance against the calendar.

usage: calendar_check.py < STEPS
  Each line of STEPS is one advance: "y0 d0 h0 dt y1 d1 h1 tet1" -- the year, day of the year
  and hour before the step, the step in hours, and the year, day, hour and TET after it.
The instant after must be the instant before plus the step; the hour must lie in 0..24 and the
day within its year; TET must equal the hour. Prints "OK" or the first mismatch.
"""
import datetime
import sys


def instant(year, day, hour):
    return datetime.datetime(year, 1, 1) + datetime.timedelta(days=day - 1, hours=hour)


def year_length(year):
    return 366 if (year % 4 == 0 and (year % 100 != 0 or year % 400 == 0)) else 365


def main():
    for number, line in enumerate(sys.stdin, 1):
        f = line.split()
        if not f:
            continue
        y0, d0, h0, dt, y1, d1, h1, tet1 = int(f[0]), float(f[1]), float(f[2]), float(f[3]), int(f[4]), float(f[5]), float(f[6]), float(f[7])
        want = instant(y0, d0, h0) + datetime.timedelta(hours=dt)
        got = instant(y1, d1, h1)
        if got != want:
            print("line %d: %s gives %s, expected %s" % (number, line.strip(), got, want))
            return
        if not (0.0 <= h1 <= 24.0) or not (1 <= d1 <= year_length(y1)) or d1 != int(d1):
            print("line %d: %s: hour or day out of range" % (number, line.strip()))
            return
        if tet1 != h1:
            print("line %d: %s: TET differs from the hour" % (number, line.strip()))
            return
    print("OK")


main()
