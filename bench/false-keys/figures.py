#!/usr/bin/env python3
"""Every figure of the false-key corpus (corpus.sh) for one half of split.txt (tune, held, fresh, or
all: tune and held), faithful against strict, decoded in parallel (at most 8 processes):
  - false keys per hour on music and speech, each path (every key written there is false), and on
    the radio receiver's noise and speech;
  - keys kept of 48 (and extra keys a file) over speech and music 10 and 15 dB below them;
  - keys kept of 48 through the FM receiver, under CTCSS tones and at falling CNR;
  - strict keys whose --measure fields lie outside strict mode's limits;
  - the CPU time of both modes over all of it.
   bench/false-keys/figures.py DIR tune [--decode build/dev/cli/ombrel-decode] [--files FILE.tsv]
   bench/false-keys/figures.py DIR2 fresh      (DIR2 built by corpus.sh DIR2 fresh; no radio there)
--files writes one line per file (what each mode wrote) for looking into single files."""
import argparse
import collections
import json
import os
import resource
import subprocess
import wave
from multiprocessing import Pool

HERE = os.path.dirname(os.path.abspath(__file__))
KEYS = "123A456B789C*0#D" * 3
FREQUENCY_LIMIT_PCT = 2.5    # strict mode refuses tones read further off
TWIST_LIMITS_DB = (-12, 10)  # column tone from 12 dB below the row tone to 10 dB above it

parser = argparse.ArgumentParser()
parser.add_argument("dir")
parser.add_argument("half", choices=["tune", "held", "fresh", "all"])
parser.add_argument("--decode", default="build/dev/cli/ombrel-decode")
parser.add_argument("--files")
parser.add_argument("--jobs", type=int, default=min(8, os.cpu_count() or 1))
args = parser.parse_args()


def split():
    halves = {}
    with open(os.path.join(HERE, "split.txt")) as f:
        for line in f:
            if line.strip() and not line.startswith("#"):
                half, kind, unit = line.split()[:3]
                halves[unit] = (half, kind)
    return halves


def hits(sent, written):
    """the longest common subsequence of the sent and the written keys"""
    m = [[0] * (len(written) + 1) for _ in range(len(sent) + 1)]
    for i, a in enumerate(sent):
        for j, b in enumerate(written):
            m[i + 1][j + 1] = m[i][j] + 1 if a == b else max(m[i][j + 1], m[i + 1][j])
    return m[-1][-1]


def outside_limits(key):
    """why a strict key's --measure fields lie outside strict mode's limits, or None"""
    for field in ("low_dev_pct", "high_dev_pct", "twist_db"):
        if field not in key:
            return "no " + field
    if max(abs(key["low_dev_pct"]), abs(key["high_dev_pct"])) > FREQUENCY_LIMIT_PCT:
        return "frequency"
    if not TWIST_LIMITS_DB[0] <= key["twist_db"] <= TWIST_LIMITS_DB[1]:
        return "twist"
    return None


def decode(path, strict):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    out = subprocess.run([args.decode, "--json"] + (["--strict"] if strict else []) + [path],
                         check=True, capture_output=True, text=True).stdout
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    keys = [k for k in map(json.loads, out.splitlines()) if k.get("event") == "key"]
    return keys, after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime


def seconds(path):
    with wave.open(path, "rb") as w:
        return w.getnframes() / w.getframerate()


def job(task):
    group, path = task
    fa, fa_cpu = decode(path, False)
    st, st_cpu = decode(path, True)
    bad = [outside_limits(k) for k in st]
    return {"group": group, "path": path, "seconds": seconds(path),
            "faithful": "".join(k["key"] for k in fa), "strict": "".join(k["key"] for k in st),
            "bad": [b for b in bad if b], "bad_keys": [k for k, b in zip(st, bad) if b],
            "cpu": (fa_cpu, st_cpu)}


def tasks():
    halves = split()
    taken = ("tune", "held") if args.half == "all" else (args.half,)
    wanted = lambda unit: unit in halves and halves[unit][0] in taken
    out = []
    for kind in ("music", "speech"):
        d = os.path.join(args.dir, kind)
        for name in sorted(os.listdir(d)) if os.path.isdir(d) else []:
            unit, level, path, _ = name.split(".")
            if wanted(unit):
                out.append((("false", kind, path, level, unit), os.path.join(d, name)))
        d = os.path.join(args.dir, "talk", kind)
        for name in sorted(os.listdir(d)) if os.path.isdir(d) else []:
            stem, db, path, _ = name.split(".")
            if wanted(stem.rsplit("-", 1)[0]):
                out.append((("talk", kind, db, path), os.path.join(d, name)))
    for half in ("tune", "held"):
        d = os.path.join(args.dir, "radio", half)
        if args.half not in (half, "all") or not os.path.isdir(d):
            continue
        for name in sorted(os.listdir(d)):
            stem = name[:-4]
            parts = stem.split("-")
            if stem.startswith("keys-ctcss-"):  # keys-ctcss-F-DB-unf|flt
                group = ("radio", "ctcss %s dB %s" % (parts[3], "unfiltered" if parts[4] == "unf" else "filtered"))
            elif stem.startswith("keys-cnr-"):  # keys-cnr-C-S[-F]
                group = ("radio", "CNR %2s dB%s" % (parts[2], " under CTCSS 8 dB" if len(parts) > 4 else ""))
            elif stem.startswith("noise-"):
                group = ("false", "radio", "noise", "-", stem)
            else:
                group = ("false", "radio", "speech", "-", stem)
            out.append((group, os.path.join(d, name)))
    return out


results = []
with Pool(args.jobs) as pool:
    for r in pool.imap_unordered(job, tasks(), chunksize=1):
        results.append(r)
results.sort(key=lambda r: r["path"])

if args.files:
    with open(args.files, "w") as f:
        for r in results:
            f.write("%s\t%.1f\t%s\t%s\t%s\n" % (r["path"], r["seconds"], r["faithful"] or "-",
                                               r["strict"] or "-", ",".join(r["bad"]) or "-"))

print("half: %s   decoder: %s   files: %d" % (args.half, args.decode, len(results)))

# false keys per hour
print("\nFalse keys per hour (every key written is false), faithful / strict:")
paths = ["clean", "ulaw", "gsm", "amr"]
for kind in ("speech", "music"):
    sel = [r for r in results if r["group"][:2] == ("false", kind)]
    if not sel:
        continue
    hours = sum(r["seconds"] for r in sel if r["group"][2] == "clean") / 3600
    cells = []
    for p in paths:
        ps = [r for r in sel if r["group"][2] == p]
        h = sum(r["seconds"] for r in ps) / 3600
        fa = sum(len(r["faithful"]) for r in ps)
        st = sum(len(r["strict"]) for r in ps)
        cells.append("%s %6.1f / %5.2f (%d)" % (p, fa / h, st / h, st) if h else p + " -")
    print("  %-6s %4.2f h a path (both levels):  %s" % (kind, hours, "   ".join(cells)))
    for level in ("own", "m20"):
        cells = []
        for p in paths:
            ps = [r for r in sel if r["group"][2] == p and r["group"][3] == level]
            h = sum(r["seconds"] for r in ps) / 3600
            st = sum(len(r["strict"]) for r in ps)
            cells.append("%s %5.2f (%d)" % (p, st / h, st) if h else p + " -")
        print("         strict at level %-4s %s" % (level, "   ".join(cells)))
for source in ("noise", "speech"):
    ps = [r for r in results if r["group"][:3] == ("false", "radio", source)]
    if ps:
        h = sum(r["seconds"] for r in ps) / 3600
        fa = sum(len(r["faithful"]) for r in ps)
        st = sum(len(r["strict"]) for r in ps)
        print("  radio %-6s %4.2f h:  faithful %6.1f (%d)   strict %5.2f (%d)" % (source, h, fa / h, fa, st / h, st))

# keys kept
def kept(sel, label):
    if not sel:
        return
    n = len(sel)
    fh = [hits(KEYS, r["faithful"]) for r in sel]
    sh = [hits(KEYS, r["strict"]) for r in sel]
    fe = sum(len(r["faithful"]) for r in sel) - sum(fh)
    se = sum(len(r["strict"]) for r in sel) - sum(sh)
    print("  %-34s %3d files  faithful %5.2f (lowest %2d, %+.2f extra a file)   strict %5.2f (lowest %2d, %+.2f extra a file)"
          % (label, n, sum(fh) / n, min(fh), fe / n, sum(sh) / n, min(sh), se / n))

print("\nKeys kept of 48 (50/50 ms, -10 dBFS) over speech and music:")
for kind in ("speech", "music"):
    for db in ("10", "15"):
        for p in ("clean", "gsm", "amr"):
            kept([r for r in results if r["group"] == ("talk", kind, db, p)], "%s %s dB below, %s" % (kind, db, p))
print("\nKeys kept of 48 through the FM receiver:")
for label in sorted({r["group"][1] for r in results if r["group"][0] == "radio"}):
    kept([r for r in results if r["group"] == ("radio", label)], label)

# the measurement of every strict key
print("\nStrict keys outside strict mode's limits on their --measure line (|dev| <= %.1f %%, twist %d..%+d dB):"
      % (FREQUENCY_LIMIT_PCT, TWIST_LIMITS_DB[0], TWIST_LIMITS_DB[1]))
for label, sel in (("false keys", [r for r in results if r["group"][0] == "false"]),
                   ("keys over speech, music, radio", [r for r in results if r["group"][0] != "false"])):
    bad = collections.Counter(b for r in sel for b in r["bad"])
    print("  %-32s %d of %d %s" % (label, sum(bad.values()), sum(len(r["strict"]) for r in sel), dict(sorted(bad.items()))))

fa_cpu = sum(r["cpu"][0] for r in results)
st_cpu = sum(r["cpu"][1] for r in results)
print("\nCPU (whole decoder, user + system): faithful %.1f s, strict %.1f s, ratio %.2f" % (fa_cpu, st_cpu, st_cpu / fa_cpu if fa_cpu else 0))
