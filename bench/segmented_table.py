#!/usr/bin/env python3
"""One large file on every core: `arjx a` of a 100 MB tar of C headers and of
a 200 MB mixed file (headers, binaries, text corpora) at -m1 and -m4, on 1,
2, 4 and 8 threads, in the default segmented mode and with --exact (the
classic single-search stream), beside pigz -6 -p 8, pigz -1 -p 8, gzip -6 and
zstd -T8 in the same run.  Prints a markdown table of the median wall time
and the output size of each.

    bench/segmented_table.py [--runs N] [--arjx [LABEL=]build/bench-rel/bin/arjx ...] [--work /dev/shm/...]
                             [--no-exact] [--cpu] [--threads 1,2,4,8]

The inputs are made once in the work folder (on tmpfs by default, so that
the disk stays out of the figures).  The runs of one round are taken in
turn, so that a busy moment of the machine spreads over all of them; the
load average is printed before and after.

--arjx may be given more than once (a base build and a new one, say): each
build's runs are taken in turn with the others' in every round.  --cpu
preloads bench/calling_thread_cpu.c (built beside arjx as
libcalling_thread_cpu.so) and adds the median processor time of the
calling thread (the one that reads and tells; in segmented mode on more
than one thread a worker writes the archive) and of the whole process;
the parallel efficiency is the -j1 time over 8 times the -j8 time.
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


def commands(builds, source, out, with_exact, thread_counts):
    runs = []
    for level in ("-m1", "-m4"):
        for exact in (True, False) if with_exact else (False,):
            for threads in thread_counts:
                for label, arjx in builds:
                    name = "{}arjx a {} {}-j{}".format(label + " " if label else "", level,
                                                      "--exact " if exact else "", threads)
                    archive = out + ".arj"
                    argv = [arjx, "a", "-q", level, "-j", str(threads)] + (["--exact"] if exact else [])
                    argv += [archive, os.path.basename(source)]
                    runs.append((name, argv, archive, os.path.dirname(source)))
    for name, argv in (("pigz -6 -p 8", ["pigz", "-6", "-p", "8"]), ("pigz -1 -p 8", ["pigz", "-1", "-p", "8"]),
                       ("gzip -6", ["gzip", "-6"]), ("zstd -T8 (-3)", ["zstd", "-q", "-T8"])):
        runs.append((name, argv + ["-c", source], out + ".peer", None))
    return runs


def run_once(argv, archive, cwd, probe):
    """Wall seconds, output size, and (calling thread, process) CPU seconds
    when probe names the preload library."""
    if os.path.exists(archive):
        os.remove(archive)  # arjx a would update it
    env = None
    report = archive + ".cpu"
    if probe and argv[0].endswith("arjx"):
        env = dict(os.environ, LD_PRELOAD=probe, CALLING_THREAD_CPU=report)
        if os.path.exists(report):
            os.remove(report)
    start = time.perf_counter()
    if argv[0].endswith("arjx"):
        subprocess.run(argv, cwd=cwd, check=True, stdout=subprocess.DEVNULL, env=env)
    else:
        with open(archive, "wb") as sink:
            subprocess.run(argv, check=True, stdout=sink)
    seconds = time.perf_counter() - start
    cpu = None
    if env is not None:
        f = open(report).read().split()
        cpu = (float(f[2]) + float(f[4]), float(f[7]) + float(f[9]))
    return seconds, os.path.getsize(archive), cpu


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--arjx", action="append", default=[],
                        help="[LABEL=]path of an arjx build; more than one are run in turn")
    parser.add_argument("--work", default="/dev/shm/arj-segmented-bench")
    parser.add_argument("--only", default="", help="run only names containing this")
    parser.add_argument("--no-exact", action="store_true", help="leave out the --exact runs")
    parser.add_argument("--cpu", action="store_true", help="the calling thread's and the process's CPU time")
    parser.add_argument("--threads", default="1,2,4,8", help="the thread counts of the arjx runs")
    args = parser.parse_args()
    builds = []
    for given in args.arjx or [os.path.join(ROOT, "build", "bench-rel", "bin", "arjx")]:
        label, _, path = given.rpartition("=")
        builds.append((label, os.path.abspath(path)))
    probe = None
    if args.cpu:
        probe = os.path.join(ROOT, "build", "bench-rel", "bin", "libcalling_thread_cpu.so")
        if not os.path.exists(probe):
            parser.error("--cpu needs " + probe + " (ninja -C build/bench-rel calling_thread_cpu)")
    os.makedirs(args.work, exist_ok=True)
    inputs = make_inputs(args.work)
    print("load before:", os.getloadavg())
    for label, source in inputs:
        thread_counts = [int(n) for n in args.threads.split(",")]
        runs = [r for r in commands(builds, source, os.path.join(args.work, "out"), not args.no_exact, thread_counts)
                if args.only in r[0]]
        times = {r[0]: [] for r in runs}
        cpus = {r[0]: [] for r in runs}
        sizes = {}
        for _ in range(args.runs):
            for name, argv, archive, cwd in runs:
                seconds, size, cpu = run_once(argv, archive, cwd, probe)
                times[name].append(seconds)
                sizes[name] = size
                if cpu:
                    cpus[name].append(cpu)

        def prefix(name):
            return name[:name.index("arjx")] if "arjx" in name else ""

        def median_of(name):
            return statistics.median(times[name]) if times.get(name) else 0

        print("\n### {} ({} runs, median)\n".format(label, args.runs))
        print("| command | time s | min s | size bytes | size vs --exact -j1 | speed-up vs -j1 | efficiency"
              + (" | calling thread CPU s | process CPU s" if probe else "") + " |")
        print("|---|---:|---:|---:|---:|---:|---:|" + ("---:|---:|" if probe else ""))
        for name, _argv, _archive, _cwd in runs:
            t = statistics.median(times[name])
            level = "-m1" if "-m1" in name else "-m4" if "-m4" in name else None
            cost = speed = efficiency = ""
            if level:
                exact = sizes.get("{}arjx a {} --exact -j1".format(prefix(name), level))
                one = median_of("{}arjx a {} -j1".format(prefix(name), level))
                cost = "{:+.3f}%".format(100.0 * (sizes[name] / exact - 1)) if exact else ""
                if one and "--exact" not in name:
                    speed = "{:.2f}x".format(one / t)
                    threads = int(name.rsplit("-j", 1)[1])
                    efficiency = "{:.0f}%".format(100.0 * one / (threads * t)) if threads > 1 else ""
            row = "| {} | {:.3f} | {:.3f} | {} | {} | {} | {}".format(name, t, min(times[name]), sizes[name], cost,
                                                                     speed, efficiency)
            if probe:
                calling = statistics.median(c[0] for c in cpus[name]) if cpus[name] else None
                process = statistics.median(c[1] for c in cpus[name]) if cpus[name] else None
                row += " | {} | {}".format("{:.3f}".format(calling) if calling is not None else "",
                                           "{:.3f}".format(process) if process is not None else "")
            print(row + " |")
    print("\nload after:", os.getloadavg())
    shutil.rmtree(os.path.join(args.work, "out.arj"), ignore_errors=True)


if __name__ == "__main__":
    main()
