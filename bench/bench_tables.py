#!/usr/bin/env python3
# The helpers scripts/bench-tables runs, one command each:
#   idlest-cpus N         the N idlest processors this process may use, as a
#                         taskset list, from two samples of /proc/stat
#   timed LOG COMMAND...  runs COMMAND, its output appended to LOG, and prints
#                         its wall, user and system seconds, peak resident KB
#                         and the Wine server's processor seconds meanwhile
#   copy-tree TARGET      the first 3,000 files of /usr/include below TARGET
#   tables OUT MODE REPS RUNS CPU CPUS CORPUS
#                         the markdown tables of the medians of the results in
#                         OUT, to standard output and OUT/tables.md
#   word-size PROBE64 PROBE32 CPU ROUNDS FILE...
#                         the 32-bit build's time over the 64-bit one's for
#                         TestArc at methods 1 (as arjx a -m1 writes it) and
#                         4 and for adding at arjx's -m1 and -m4 (the
#                         engine's methods 4 and 1), per file: the two
#                         word_size_probe programs run in turn, pinned to
#                         CPU, ROUNDS times, each the median of its passes
import json
import os
import re
import shutil
import sys
import time


# ---- Processors --------------------------------------------------------------
# Idle and iowait ticks per processor.
def idle_times():
    out = {}
    with open("/proc/stat") as f:
        for line in f:
            parts = line.split()
            if parts[0].startswith("cpu") and parts[0] != "cpu":
                out[int(parts[0][3:])] = int(parts[4]) + int(parts[5])
    return out


def idlest_cpus(args):
    allowed = sorted(os.sched_getaffinity(0))
    first = idle_times(); time.sleep(1); second = idle_times()
    ranked = sorted(allowed, key=lambda c: -(second.get(c, 0) - first.get(c, 0)))
    print(",".join(str(c) for c in sorted(ranked[:int(args[0])])))
    return 0


# ---- Timing one program run --------------------------------------------------
# Timed to the microsecond: /usr/bin/time counts only hundredths of a second.
# The user and system times are the program's own and its waited-for
# children's; the run fails when the program fails.

# The processor seconds the Wine server of the run (ARJ_SERVER_PID) has used.
def server_seconds():
    try:
        with open("/proc/%s/stat" % os.environ["ARJ_SERVER_PID"]) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    except (KeyError, OSError, ValueError, IndexError):
        return 0.0


def timed(args):
    log = os.open(args[0], os.O_WRONLY | os.O_APPEND | os.O_CREAT, 0o644)
    server = server_seconds()
    start = time.perf_counter()
    child = os.fork()
    if child == 0:
        os.dup2(os.open("/dev/null", os.O_RDONLY), 0)
        os.dup2(log, 1)
        os.dup2(log, 2)
        try:
            os.execvp(args[1], args[1:])
        finally:
            os._exit(127)
    _, status, usage = os.wait4(child, 0)
    wall = time.perf_counter() - start
    print("%.6f\t%.6f\t%.6f\t%d\t%.2f" % (wall, usage.ru_utime, usage.ru_stime, usage.ru_maxrss,
                                           server_seconds() - server))
    return 0 if os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0 else 1


# ---- The tree of headers -----------------------------------------------------
# Regular files only (no links), with plain ASCII names, in name order, with
# their folders.
def copy_tree(args):
    target, found = args[0], []
    for folder, dirs, files in os.walk("/usr/include"):
        for name in files:
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, "/usr/include")
            if not os.path.islink(path) and os.path.isfile(path) and rel.isascii():
                found.append(rel)
    for rel in sorted(found)[:3000]:
        os.makedirs(os.path.dirname(os.path.join(target, rel)), exist_ok=True)
        shutil.copy2(os.path.join("/usr/include", rel), os.path.join(target, rel))
    return 0


# ---- Tables ------------------------------------------------------------------
def tables(args):
    out, mode, reps, runs, cpu, cpus, corpus = args[:7]
    lines = []
    def emit(text=""):
        lines.append(text)

    def load(name):
        """run_name -> the row of its median (or of its only run)."""
        path = os.path.join(out, name + ".json")
        if not os.path.exists(path):
            return None
        try:
            data = json.load(open(path))
        except ValueError:
            return None
        rows = {}
        for b in data.get("benchmarks", []):
            if b.get("error_occurred"):
                continue
            if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
                continue
            rows[b["run_name"]] = b
        return rows

    def mbs(row):
        return row["bytes_per_second"] / 1e6 if row and "bytes_per_second" in row else None

    def ms(row):
        if not row:
            return None
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[row.get("time_unit", "ns")]
        return row["real_time"] * scale

    def f(value, digits=0):
        return "-" if value is None else "{:,.{}f}".format(value, digits)

    def ratio(a, b):
        return "-" if a is None or not b else "{:.2f}".format(a / b)

    def table(header, rows):
        emit("| " + " | ".join(header) + " |")
        emit("|" + "|".join("---" if i == 0 else "---:" for i in range(len(header))) + "|")
        for r in rows:
            emit("| " + " | ".join(r) + " |")
        emit()

    times = "one run (--quick)" if reps == "1" else "median of {} repetitions".format(reps)
    pinned = "pinned to processor {}, {}".format(cpu, times)
    threaded = "processors {}, {}".format(cpus, times)

    # -- Decoding
    dec = load("decode_bench")
    if dec:
        inputs, peers, refs = {}, [], {}
        for name, row in dec.items():
            m = re.match(r"TestArc/(m\d[a-z]*)/(.*)", name)
            if m:
                inputs.setdefault(m.group(2), {})[m.group(1)] = row
                continue
            m = re.match(r"TestArc/reference/method(\d)", name)
            if m:
                refs[int(m.group(1))] = row
                continue
            peer, _, what = name.partition("/")
            inputs.setdefault(what, {})[peer] = row
            if peer not in peers:
                peers.append(peer)
        methods = sorted({k for v in inputs.values() for k in v if re.fullmatch(r"m\d[a-z]*", k)})
        order = ["libdeflate-inflate-crc-6", "libdeflate-file-inflate-crc-6", "zlib-inflate-6",
                 "zlib-file-inflate-crc-6"]
        peers = [p for p in order if p in peers] + [p for p in peers if p not in order]
        titles = {"libdeflate-inflate-crc-6": "libdeflate inflate + CRC",
                  "libdeflate-file-inflate-crc-6": "libdeflate file + inflate + CRC", "zlib-inflate-6": "zlib inflate",
                  "zlib-file-inflate-crc-6": "zlib file + inflate + CRC"}
        ld, ldf = "libdeflate-inflate-crc-6", "libdeflate-file-inflate-crc-6"
        def input_kb(name, row):
            path = os.path.join(corpus, name)
            if os.path.isfile(path):
                return os.path.getsize(path) / 1e3
            # A generated input: its bytes are the rate times the (processor) time of one pass.
            return mbs(row) * row["cpu_time"] * {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1}[row["time_unit"]] * 1e3
        emit("### Decoding: TestArc beside inflate of the same data deflated at level 6 (MB/s of original data)")
        emit()
        emit("decode_bench, {}. TestArc decodes and checks the CRC of every entry of an archive at that "
             "method (m1: as arjx a -m1 writes it, the engine's setting 4; m1f: the engine's fastest search, "
             "setting 1; m4: the bench's method 4 stream); the ratio is "
             "TestArc's speed over libdeflate inflate + CRC-32 in memory for inputs of 64 KB and more, and "
             "over libdeflate reading the file whole for smaller ones (marked *), where TestArc opens and "
             "reads its archive too (at least 1.00 is the goal).".format(pinned))
        emit()
        header = ["input", "KB"] + ["TestArc " + m for m in methods] + [titles.get(p, p) for p in peers]
        header += [m + " / libdeflate" for m in methods if ld in peers]
        body, below = [], {m: 0 for m in methods}
        def key(name):
            return (name.startswith("large/"), name)
        for name in sorted(inputs, key=key):
            cols = inputs[name]
            kb = input_kb(name, next(iter(cols.values())))
            r = [name, f(kb)]
            r += [f(mbs(cols.get(m))) for m in methods]
            r += [f(mbs(cols.get(p))) for p in peers]
            small = kb < 65.536 and ldf in cols
            if ld in peers:
                for m in methods:
                    value = ratio(mbs(cols.get(m)), mbs(cols.get(ldf if small else ld)))
                    if value != "-" and small:
                        value += "*"
                    if value != "-" and float(value.rstrip("*")) < 1.0:
                        below[m] += 1
                        value = "**" + value + "**"
                    r.append(value)
            body.append(r)
        table(header, body)
        if ld in peers:
            emit("Inputs where TestArc is slower than libdeflate (bold above): " +
                 ", ".join("{} {} of {}".format(m, below[m], len(inputs)) for m in methods) + ".")
            emit()
        if refs:
            emit("TestArc of the reference archives (another archiver's output, all their entries): " +
                 ", ".join("method {} {} MB/s".format(k, f(mbs(refs[k]))) for k in sorted(refs)) + ".")
            emit()

    # -- Encoding
    enc = load("compress_bench")
    encthreads = load("compress_threads") or {}
    if enc or encthreads:
        enc = enc or {}
        def row(prefix, arg):
            for name, r in enc.items():
                if re.fullmatch(re.escape(prefix) + r"/(method|level):" + str(arg) + r"(/.*)?", name):
                    return r
            return None
        zlib1, zlib6 = mbs(row("BM_ZlibCompress", 1)), mbs(row("BM_ZlibCompress", 6))
        emit("### Encoding the whole corpus, each file on its own")
        emit()
        emit("compress_bench, {}. MB/s of original data; the goals are method 1 at least zlib 1's speed "
             "and method 4 at least twice zlib 6's.".format(pinned))
        emit()
        body = []
        for title, prefix, args in (("engine method", "BM_EngineCompress", (1, 2, 3, 4)),
                                    ("zlib level", "BM_ZlibCompress", (1, 6, 9)),
                                    ("libdeflate level", "BM_LibdeflateCompress", (1, 6, 9))):
            for a in args:
                r = row(prefix, a)
                if r is None:
                    continue
                body.append(["{} {}".format(title, a), f(mbs(r), 1), f(r.get("packed")),
                             f(r.get("ratio", 0) * 100, 2) + "%", ratio(mbs(r), zlib1), ratio(mbs(r), zlib6)])
        table(["coder", "MB/s", "compressed bytes", "of original", "speed / zlib 1", "speed / zlib 6"], body)
        threads = {}
        for name, r in encthreads.items():
            m = re.match(r"BM_EngineCompressThreads/method:(\d)", name)
            if m:
                threads.setdefault(int(m.group(1)), {})[int(r.get("threads", 1))] = r
        if threads:
            counts = sorted({t for v in threads.values() for t in v})
            emit("Encoders at once, one per thread, each coding the whole corpus (compress_bench, {}): "
                 "MB/s over all threads.".format(threaded))
            emit()
            body = []
            for method in sorted(threads):
                v = threads[method]
                body.append(["method {}".format(method)] + [f(mbs(v.get(t))) for t in counts] +
                            [ratio(mbs(v.get(counts[-1])), mbs(v.get(counts[0])))])
            table(["encoder"] + ["{} thread{}".format(t, "s" if t > 1 else "") for t in counts] +
                  ["{} / {}".format(counts[-1], counts[0])], body)

    # -- Adding a tree
    add = load("add_tree_bench")
    if add:
        grid, zl, files = {}, {}, None
        for name, r in add.items():
            m = re.match(r"AddTree/method:(\d)/threads:(\d+)", name)
            if m:
                grid.setdefault(int(m.group(1)), {})[int(m.group(2))] = r
                files = r.get("files", files)
            m = re.match(r"ZlibTree/level:(\d)", name)
            if m:
                zl[int(m.group(1))] = r
        counts = sorted({t for v in grid.values() for t in v})
        emit("### Adding a tree of {} files of /usr/include through the exports".format(f(files)))
        emit()
        emit("add_tree_bench, {}. Milliseconds per new archive (MB/s of original data); the threads are "
             "ARJ_ADD_THREADS; the goal is 8 threads at least 4 times as fast as 1. zlib compresses the same "
             "files one by one on one thread into one file.".format(threaded))
        emit()
        body = []
        for method in sorted(grid):
            v = grid[method]
            body.append(["engine method {}".format(method)] +
                        ["{} ({})".format(f(ms(v.get(t)), 1), f(mbs(v.get(t)))) for t in counts] +
                        [ratio(ms(v.get(counts[0])), ms(v.get(counts[-1])))])
        for level in sorted(zl):
            body.append(["zlib level {}".format(level), "{} ({})".format(f(ms(zl[level]), 1), f(mbs(zl[level])))] +
                        [""] * (len(counts) - 1) + [""])
        table(["coder"] + ["{} thread{}".format(t, "s" if t > 1 else "") for t in counts] +
              ["speed-up {} / {}".format(counts[-1], counts[0])], body)

    # -- Extracting the tree
    ext = load("extract_tree_bench")
    if ext:
        emit("### Extracting the tree of 3,000 files")
        emit()
        emit("extract_tree_bench, {}. unzip's time includes starting the program; the copy is the "
             "file system's floor (read, create, write, set the time, close).".format(pinned))
        emit()
        titles = {"ExtractWithEngine/plain": "engine, no callbacks", "ExtractWithEngine/callbacks":
                  "engine, name and progress callbacks", "ExtractWithUnzip": "unzip", "CopyFiles": "plain copy"}
        body = []
        order = list(titles)
        for name, r in sorted(ext.items(), key=lambda item: (order + [item[0]]).index(re.sub(r"/real_time$", "", item[0]))):
            base = re.sub(r"/real_time$", "", name)
            body.append([titles.get(base, base), f(ms(r), 1), f(r.get("us/file"), 1), f(mbs(r))])
        table(["extraction", "ms", "us per file", "MB/s"], body)

    # -- Listing
    lst = load("list_bench")
    if lst:
        emit("### Listing 100,000 entries")
        emit()
        emit("list_bench, {}. Attaching and building the full entry list through the exports; arjx l and t "
             "of the archive of 100,000 entries without data, their output sent to a file, with their peak "
             "resident memory.".format(pinned))
        emit()
        body = []
        for name, r in sorted(lst.items(), key=lambda item: (not item[0].startswith("ListArchive"), item[0])):
            m = re.match(r"ListArchive/(\d+)/(\d+)", name)
            if m:
                body.append(["attach and list, {} entries of {} bytes".format(f(int(m.group(1))), m.group(2)),
                             f(ms(r), 1), f(r.get("entries/s", 0) / 1e6, 2) + " M entries/s", "-"])
            m = re.match(r"ArjxPeakMemory/(\w+)", name)
            if m:
                body.append(["arjx " + {"list": "l", "test": "t"}.get(m.group(1), m.group(1)), f(ms(r), 1), "",
                             f(r.get("peak_MB"), 1)])
        table(["run", "ms", "rate", "peak MB"], body)

    # -- Programs
    tsv = os.path.join(out, "programs.tsv")
    if os.path.exists(tsv):
        runsof = {}
        for line in open(tsv):
            parts = line.rstrip("\n").split("\t")
            if len(parts) == 2:
                runsof.setdefault(parts[0], []).append(None)
            elif len(parts) >= 6:
                runsof.setdefault(parts[0], []).append(tuple(float(x) for x in parts[1:6]))
        def med(label):
            """(wall s, processor use %, peak MB, Wine server use %) of the run with the median wall time."""
            got = [r for r in runsof.get(label, []) if r is not None]
            if not got:
                return None
            got.sort()
            wall, user, system, peak, server = got[(len(got) - 1) // 2]
            share = (lambda t: t / wall * 100 if wall > 0 else 0)
            return wall, share(user + system), peak / 1024, share(server)
        def cell(label, size=None):
            m = med(label)
            if m is None:
                return "failed" if label in runsof else "-"
            text = "{:.3f} s".format(m[0])
            if size:
                text += " ({} MB/s)".format(f(size / 1e6 / m[0]) if m[0] > 0 else "-")
            return text
        def cpu_use(label):
            m = med(label)
            if m is None:
                return "-"
            return "{:.0f}%".format(m[1]) + (" + server {:.0f}%".format(m[3]) if " win " in label else "")
        tree = int(open(os.path.join(out, "tree-bytes")).read()) if os.path.exists(os.path.join(out, "tree-bytes")) else 0
        tar = int(open(os.path.join(out, "tar-bytes")).read()) if os.path.exists(os.path.join(out, "tar-bytes")) else 0
        win = mode != "linux"
        emit("### The programs: arjx{}".format(" on Linux and arjx.exe under Wine" if win else ""))
        emit()
        caption = ("Wall time of whole program runs, {} taken in turn, output to a file; the tree is "
                   "3,000 files of /usr/include ({} MB), the tar 34 MB of /usr/include; processor use is user and system "
                   "time over wall time.".format("one run" if runs == "1" else "the median of {} runs".format(runs),
                                                f(tree / 1e6, 1)))
        if win:
            caption += (" The Windows figures are the 32-bit arjx.exe and DLL under Wine on this machine, so they "
                        "include Wine's own overhead (starting a program under Wine: {}; every file operation goes "
                        "through Wine's one server process, whose processor use is given apart: \"server\"), and "
                        "are no figures of a real Windows.".format(cell("start win")))
        emit(caption)
        emit()
        threads = [1, 2, 4, 8]
        header = ["adding the tree (processors {})".format(cpus), "arjx", "processor use"]
        if win:
            header += ["arjx.exe (Wine)", "processor use"]
        body = []
        for t in threads:
            r = ["ARJ_ADD_THREADS={}".format(t), cell("add linux {}".format(t), tree), cpu_use("add linux {}".format(t))]
            if win:
                r += [cell("add win {}".format(t), tree), cpu_use("add win {}".format(t))]
            body.append(r)
        def speedup(prefix):
            a, b = med(prefix + " 1"), med(prefix + " 8")
            return "-" if a is None or b is None or b[0] <= 0 else "{:.2f}".format(a[0] / b[0])
        r = ["speed-up 8 / 1", speedup("add linux"), ""]
        if win:
            r += [speedup("add win"), ""]
        body.append(r)
        for level in (1, 6):
            r = ["zip -r -{} (processor {}, one thread)".format(level, cpu), cell("add zip -{}".format(level), tree),
                 cpu_use("add zip -{}".format(level))]
            if win:
                r += ["", ""]
            body.append(r)
        table(header, body)
        header = ["adding 16 pieces of 2 MB of the tar (processors {})".format(cpus), "arjx", "processor use"]
        if win:
            header += ["arjx.exe (Wine)", "processor use"]
        body = []
        for t in (1, 8):
            r = ["ARJ_ADD_THREADS={}".format(t), cell("pieces linux {}".format(t), 32 << 20),
                 cpu_use("pieces linux {}".format(t))]
            if win:
                r += [cell("pieces win {}".format(t), 32 << 20), cpu_use("pieces win {}".format(t))]
            body.append(r)
        r = ["speed-up 8 / 1", speedup("pieces linux"), ""]
        if win:
            r += [speedup("pieces win"), ""]
        body.append(r)
        table(header, body)
        header = ["testing the tar's archive (processor {})".format(cpu), "arjx t"]
        if win:
            header += ["arjx.exe t (Wine)"]
        body = []
        for m in (1, 4):
            r = ["method {}".format(m), cell("test linux m{}".format(m), tar)]
            if win:
                r.append(cell("test win m{}".format(m), tar))
            body.append(r)
        body.append(["peer: gzip -t of the tar at gzip -6", cell("test gzip", tar)] + ([""] if win else []))
        table(header, body)
        table(["extracting the tree (processor {})".format(cpu), "wall time"],
              [["arjx x", cell("extract linux", tree)], ["unzip (zip -6)", cell("extract unzip", tree)]])
        if win:
            tree8, pieces8 = med("add win 8"), med("pieces win 8")
            if tree8 is not None and pieces8 is not None:
                verdict = ("the workers run in parallel" if pieces8[1] > 300 else
                           "WARNING: the workers do not seem to run in parallel")
                emit("Under Wine, arjx.exe a with 8 threads used {:.0f}% of a processor on the tree and {:.0f}% on "
                     "the pieces (user and system time of the process over its wall time): {}.".format(
                         tree8[1], pieces8[1], verdict))
                emit()

    text = "\n".join(lines).rstrip() + "\n"
    open(os.path.join(out, "tables.md"), "w").write(text)
    sys.stdout.write(text)
    return 0


# ---- The 32-bit build beside the 64-bit one ------------------------------------
def word_size(args):
    import statistics
    import subprocess
    import tempfile
    probe64, probe32, cpu, rounds, files = args[0], args[1], args[2], int(args[3]), args[4:]

    def run(probe, *what):
        out = subprocess.run(["taskset", "-c", cpu, probe] + [str(w) for w in what], check=True,
                             capture_output=True, text=True).stdout
        return float(out.split()[0])

    rows = []
    with tempfile.TemporaryDirectory(prefix="word-size-") as scratch:
        for path in files:
            size = os.path.getsize(path)
            # Enough passes for about a second of work per run.
            passes = max(3, min(200, int(2e8 / max(size, 1))))
            row = [os.path.basename(path), "{:,.0f}".format(size / 1e3)]
            jobs = []
            for method in ("4", "m4"):
                archive = os.path.join(scratch, "{}-{}.arj".format(os.path.basename(path), method))
                subprocess.run([probe64, "archive", os.path.abspath(path), method, archive], check=True)
                jobs.append(("test", archive, passes))
            for setting in (4, 1):
                jobs.append(("add", os.path.abspath(path), setting, max(3, passes // 8)))
            for job in jobs:
                t64, t32 = [], []
                for _ in range(rounds):
                    t64.append(run(probe64, *job))
                    t32.append(run(probe32, *job))
                a, b = statistics.median(t64), statistics.median(t32)
                row += ["{:.3f}".format(a), "{:.3f}".format(b), "{:.2f}".format(b / a)]
            rows.append(row)
    header = ["input", "KB"]
    for what in ("TestArc m1", "TestArc m4", "add -m1", "add -m4"):
        header += [what + " 64-bit ms", "32-bit ms", "32/64"]
    print("| " + " | ".join(header) + " |")
    print("|" + "|".join("---" if i == 0 else "---:" for i in range(len(header))) + "|")
    for r in rows:
        print("| " + " | ".join(r) + " |")
    return 0


COMMANDS = {"idlest-cpus": idlest_cpus, "timed": timed, "copy-tree": copy_tree, "tables": tables,
            "word-size": word_size}

if __name__ == "__main__":
    if len(sys.argv) < 2 or sys.argv[1] not in COMMANDS:
        sys.stderr.write("usage: bench_tables.py {} ...\n".format("|".join(COMMANDS)))
        sys.exit(2)
    sys.exit(COMMANDS[sys.argv[1]](sys.argv[2:]))
