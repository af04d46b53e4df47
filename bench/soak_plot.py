#!/usr/bin/python3
"""Draws a soak's samples (bench/room_load.py soak --csv) as a small PNG: the room's resident
memory and open descriptors against time, with the reconnections so far; prints the curve's
rows every --every minutes and its slope. Run by hand:

  bench/soak_plot.py soak.csv soak.png [--title TEXT]

Needs Debian's python3-matplotlib (run with /usr/bin/python3)."""
import argparse
import csv

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("csv")
    parser.add_argument("png")
    parser.add_argument("--title", default="Room soak")
    parser.add_argument("--every", type=float, default=10.0, help="minutes between rows printed")
    parser.add_argument("--settle", type=float, default=1.0,
                        help="minutes left out of the slope (the match's start)")
    args = parser.parse_args()
    with open(args.csv, newline="", encoding="utf-8") as f:
        rows = list(csv.DictReader(f))
    if not rows:
        raise SystemExit("soak_plot: no samples")
    minutes = [float(r["seconds"]) / 60.0 for r in rows]
    rss = [float(r["rss_mib"]) for r in rows]
    fds = [int(r["fds"]) for r in rows]
    done = [int(r["reconnections"]) for r in rows]
    # Heap and stacks alone, when the CSV has them (the file pages in RSS come and go).
    anon = [float(r["anon_mib"]) for r in rows] if "anon_mib" in rows[0] else None

    # The curve in numbers: the first sample, one every --every minutes, the last, and the
    # slope of a least-squares line through the samples after the first --settle minutes.
    print(" minute   RSS (MiB)  anon (MiB)  fds  reconnections")
    mark = 0.0
    for i, m in enumerate(minutes):
        if m >= mark or i == len(minutes) - 1:
            a = f"{anon[i]:10.2f}" if anon else "         -"
            print(f"  {m:5.1f}  {rss[i]:9.2f}  {a}  {fds[i]:3d}  {done[i]:,}")
            while mark <= m:
                mark += args.every

    def slope(values):
        settled = [(m, v) for m, v in zip(minutes, values) if m >= args.settle]
        if len(settled) < 2:
            return 0.0
        n = len(settled)
        mx = sum(m for m, _ in settled) / n
        my = sum(v for _, v in settled) / n
        sxx = sum((m - mx) ** 2 for m, _ in settled)
        return sum((m - mx) * (v - my) for m, v in settled) / sxx * 60 if sxx else 0.0

    print(f"slope after minute {args.settle:g}: RSS {slope(rss):+.2f} MiB/h"
          + (f", heap and stacks {slope(anon):+.2f} MiB/h" if anon else "")
          + f"; descriptors {min(fds)} to {max(fds)}")

    fig, (top, bottom) = plt.subplots(2, 1, figsize=(8, 5), sharex=True,
                                      gridspec_kw={"height_ratios": [3, 2]})
    top.plot(minutes, rss, color="tab:blue", linewidth=1.2, label="resident")
    if anon:
        top.plot(minutes, anon, color="tab:green", linewidth=1.2, label="heap and stacks")
        top.legend(loc="lower right", fontsize="small")
    top.set_ylabel("memory (MiB)")
    top.grid(alpha=0.3)
    low, high = min(rss + (anon or [])), max(rss + (anon or []))
    top.set_ylim(low - max(0.5, 0.1 * (high - low)), high + max(0.5, 0.1 * (high - low)))
    count = top.twinx()
    count.plot(minutes, done, color="tab:gray", linewidth=0.8, linestyle="--")
    count.set_ylabel("reconnections", color="tab:gray")
    count.tick_params(axis="y", colors="tab:gray")
    bottom.plot(minutes, fds, color="tab:orange", linewidth=1.0, drawstyle="steps-post")
    bottom.set_ylabel("open descriptors")
    bottom.set_xlabel("minutes")
    bottom.set_ylim(0, max(fds) + 4)
    bottom.grid(alpha=0.3)
    top.set_title(f"{args.title}: {rss[0]:.1f} → {rss[-1]:.1f} MiB, "
                  f"{done[-1]:,} reconnections in {minutes[-1]:.0f} min")
    fig.tight_layout()
    fig.savefig(args.png, dpi=100)


if __name__ == "__main__":
    main()
