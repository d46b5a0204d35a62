#!/usr/bin/env python3
"""One large file on every core: `arjx a` of a 100 MB tar of C headers and of
a 200 MB mixed file (headers, binaries, text corpora) at -m1 and -m4, on 1,
2, 4 and 8 threads, in the default segmented mode and with --exact (the
classic single-search stream), beside pigz -6 -p 8, pigz -1 -p 8, gzip -6 and
zstd -T8 in the same run.  Prints a markdown table of the median wall time
and the output size of each.

    bench/segmented_table.py [--runs N] [--arjx build/bench-rel/bin/arjx] [--work /dev/shm/...]

The inputs are made once in the work folder (on tmpfs by default, so that
the disk stays out of the figures).  The runs of one round are taken in
turn, so that a busy moment of the machine spreads over all of them; the
load average is printed before and after.
"""
import argparse
import io
import os
import shutil
import statistics
import subprocess
import tarfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def tar_of(paths, limit):
    """A tar stream of the files under paths, cut to limit bytes."""
    buffer = io.BytesIO()
    with tarfile.open(fileobj=buffer, mode="w") as tar:
        for top in paths:
            for folder, _dirs, files in sorted(os.walk(top)):
                for name in sorted(files):
                    path = os.path.join(folder, name)
                    if os.path.islink(path) or not os.path.isfile(path):
                        continue
                    try:
                        tar.add(path, recursive=False)
                    except OSError:
                        continue
                    if buffer.tell() >= limit:
                        return buffer.getvalue()[:limit]
    return buffer.getvalue()[:limit]


def make_inputs(work):
    mb = 1 << 20
    headers = os.path.join(work, "headers.tar")
    mixed = os.path.join(work, "mixed.bin")
    if not os.path.exists(headers):
        data = tar_of(["/usr/include"], 100 * mb)
        while len(data) < 100 * mb:
            data += data
        open(headers, "wb").write(data[:100 * mb])
    if not os.path.exists(mixed):
        corpus = tar_of([os.path.join(ROOT, "..", "shared", "corpus")], 8 * mb)
        parts = [open(headers, "rb").read()[:70 * mb],
                 tar_of(["/usr/bin", "/usr/lib/x86_64-linux-gnu"], 90 * mb)]
        while sum(map(len, parts)) < 200 * mb:
            parts.append(corpus)
        open(mixed, "wb").write(b"".join(parts)[:200 * mb])
    return [("headers 100 MB", headers), ("mixed 200 MB", mixed)]


def commands(arjx, source, out):
    runs = []
    for level in ("-m1", "-m4"):
        for exact in (True, False):
            for threads in (1, 2, 4, 8):
                name = "arjx a {} {}-j{}".format(level, "--exact " if exact else "", threads)
                archive = out + ".arj"
                argv = [arjx, "a", "-q", level, "-j", str(threads)] + (["--exact"] if exact else [])
                argv += [archive, os.path.basename(source)]
                runs.append((name, argv, archive, os.path.dirname(source)))
    for name, argv in (("pigz -6 -p 8", ["pigz", "-6", "-p", "8"]), ("pigz -1 -p 8", ["pigz", "-1", "-p", "8"]),
                       ("gzip -6", ["gzip", "-6"]), ("zstd -T8 (-3)", ["zstd", "-q", "-T8"])):
        runs.append((name, argv + ["-c", source], out + ".peer", None))
    return runs


def run_once(argv, archive, cwd):
    if os.path.exists(archive):
        os.remove(archive)  # arjx a would update it
    start = time.perf_counter()
    if argv[0].endswith("arjx"):
        subprocess.run(argv, cwd=cwd, check=True, stdout=subprocess.DEVNULL)
    else:
        with open(archive, "wb") as sink:
            subprocess.run(argv, check=True, stdout=sink)
    return time.perf_counter() - start, os.path.getsize(archive)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--arjx", default=os.path.join(ROOT, "build", "bench-rel", "bin", "arjx"))
    parser.add_argument("--work", default="/dev/shm/arj-segmented-bench")
    parser.add_argument("--only", default="", help="run only names containing this")
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    inputs = make_inputs(args.work)
    print("load before:", os.getloadavg())
    for label, source in inputs:
        runs = [r for r in commands(os.path.abspath(args.arjx), source, os.path.join(args.work, "out"))
                if args.only in r[0]]
        times = {r[0]: [] for r in runs}
        sizes = {}
        for _ in range(args.runs):
            for name, argv, archive, cwd in runs:
                seconds, size = run_once(argv, archive, cwd)
                times[name].append(seconds)
                sizes[name] = size
        base = {lvl: sizes.get("arjx a {} --exact -j1".format(lvl)) for lvl in ("-m1", "-m4")}
        one = {lvl: statistics.median(times.get("arjx a {} -j1".format(lvl), [0]) or [0]) for lvl in ("-m1", "-m4")}
        print("\n### {} ({} runs, median)\n".format(label, args.runs))
        print("| command | time s | min s | size bytes | size vs --exact -j1 | speed-up vs -j1 |")
        print("|---|---:|---:|---:|---:|---:|")
        for name, _argv, _archive, _cwd in runs:
            t = statistics.median(times[name])
            level = "-m1" if "-m1" in name else "-m4" if "-m4" in name else None
            cost = "{:+.3f}%".format(100.0 * (sizes[name] / base[level] - 1)) if level and base[level] else ""
            speed = "{:.2f}x".format(one[level] / t) if level and one[level] and "--exact" not in name else ""
            print("| {} | {:.3f} | {:.3f} | {} | {} | {} |".format(name, t, min(times[name]), sizes[name], cost, speed))
    print("\nload after:", os.getloadavg())
    shutil.rmtree(os.path.join(args.work, "out.arj"), ignore_errors=True)


if __name__ == "__main__":
    main()
