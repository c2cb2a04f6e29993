#!/usr/bin/env python3
"""Benchmark of culldirs against find, side by side in one run.

Builds its own trees in a fresh temporary directory, runs each command
several times, each time on a freshly built and identical tree, and prints
the median wall-clock times, their ratio and the target for each case; then
the peak memory of culldirs for small and large inputs, and the system calls
that culldirs makes per directory visited.

The machine's caches are not dropped: every run works on a tree that was
just built, so its inodes and directory blocks are in memory for both
tools alike.  Nothing here is a test; it prints figures.

    bench/run_bench.py [--culldirs PATH] [--runs N] [--workdir DIR]
                       [--cases 1,2,...] [--large] [--keep] [-v]

--large uses 1,000,000 entries (in place of 200,000) for the memory figures
that the targets give for a million; it adds a few minutes.
--aa runs the peer command in the culldirs column as well (an A/A run: the
ratios then show the noise of the measurement, and the script can be tried
out before culldirs is built).
"""

import argparse
import os
import platform
import random
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ProcessPoolExecutor

DAY = 86400
# "Old" is years before any cutoff that -N30 / -mtime +30 can give, "new" is
# now: both tools select exactly the same files.
OLD_TIME = time.time() - 5 * 365 * DAY

CREATE_FLAGS = os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_CLOEXEC


# ---------------------------------------------------------------------------
# Trees.  Every builder is deterministic: the same arguments give the same
# names, shape and times, so the copies that the tools get are identical.

def make_files(dir_fd, count, old_every, prefix="f"):
    """Creates `count` empty files in the directory `dir_fd`; file i is
    old when i % old_every == 0 (old_every 1: all old, 0: none)."""
    for i in range(count):
        fd = os.open(f"{prefix}{i:06d}.dat", CREATE_FLAGS, 0o644, dir_fd=dir_fd)
        if old_every and i % old_every == 0:
            os.utime(fd, (OLD_TIME, OLD_TIME))
        os.close(fd)


def build_flat(path, n_files, old_every=2):
    """One directory of n_files files, every old_every-th one old."""
    os.mkdir(path)
    fd = os.open(path, os.O_RDONLY | os.O_DIRECTORY)
    try:
        make_files(fd, n_files, old_every)
    finally:
        os.close(fd)


def tree_plan(n_dirs, max_depth=6, seed=20240601):
    """Relative paths of n_dirs directories, parents before children.  Each
    new directory goes below a directory picked at random (fixed seed) from
    those less than max_depth deep, the start directory included: an
    irregular tree, most of it several levels deep, none deeper than
    max_depth."""
    rng = random.Random(seed)
    eligible = [("", 0)]
    plan = []
    for i in range(n_dirs):
        parent, depth = rng.choice(eligible)
        rel = f"{parent}/d{i:05d}" if parent else f"d{i:05d}"
        plan.append((rel, depth + 1))
        if depth + 1 < max_depth:
            eligible.append((rel, depth + 1))
    return plan


def build_tree(path, n_dirs, files_per_dir, old_every=1):
    """n_dirs directories below `path` (tree_plan), each holding
    files_per_dir files; the start directory holds none."""
    os.mkdir(path)
    root = os.open(path, os.O_RDONLY | os.O_DIRECTORY)
    try:
        for rel, _depth in tree_plan(n_dirs):
            os.mkdir(rel, dir_fd=root)
            fd = os.open(rel, os.O_RDONLY | os.O_DIRECTORY, dir_fd=root)
            try:
                make_files(fd, files_per_dir, old_every)
            finally:
                os.close(fd)
    finally:
        os.close(root)


def build_wide(path, n_dirs):
    """One directory holding n_dirs empty subdirectories."""
    os.mkdir(path)
    fd = os.open(path, os.O_RDONLY | os.O_DIRECTORY)
    try:
        for i in range(n_dirs):
            os.mkdir(f"w{i:05d}", dir_fd=fd)
    finally:
        os.close(fd)


def build_in_parallel(pool, builder, paths, *args):
    """Builds one tree per path, at the same time, and waits for all."""
    for f in [pool.submit(builder, p, *args) for p in paths]:
        f.result()
    os.sync()  # the writeback of the build must not land in a timed run


def remove_tree(path):
    subprocess.run(["rm", "-rf", "--", path], check=False)


def count_entries(path):
    """(files, directories) below path, path itself not counted."""
    files = dirs = 0
    for _root, dnames, fnames in os.walk(path):
        files += len(fnames)
        dirs += len(dnames)
    return files, dirs


# ---------------------------------------------------------------------------
# Running

class Timeout(Exception):
    pass


def run(argv, stdout_path=None, timeout=None, wrap=()):
    """Runs argv with standard input /dev/null, in a session of its own (no
    controlling terminal, so culldirs never waits for a key), standard output
    to stdout_path or /dev/null.  Returns (seconds, exit status)."""
    out = open(stdout_path, "wb") if stdout_path else subprocess.DEVNULL
    try:
        start = time.perf_counter()
        proc = subprocess.Popen(list(wrap) + argv, stdin=subprocess.DEVNULL, stdout=out,
                                stderr=subprocess.PIPE, start_new_session=True)
        try:
            _, err = proc.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.communicate()
            raise Timeout(f"{argv[0]} ran longer than {timeout} s")
        seconds = time.perf_counter() - start
    finally:
        if stdout_path:
            out.close()
    if err:
        sys.stderr.write(err.decode(errors="replace"))
    return seconds, proc.returncode


def peak_rss_kb(argv, workdir):
    """Peak resident set size of argv in KiB, from /usr/bin/time -f %M."""
    report = os.path.join(workdir, "time.out")
    run(argv, wrap=("/usr/bin/time", "-f", "%M", "-o", report))
    with open(report) as f:
        return int(f.read().split()[-1])


# ---------------------------------------------------------------------------
# The timed cases

def file_spec(d):
    """Every file of directory d, as culldirs is given it."""
    return d + "/*.*"


def check_flat_deleted(d, _out, n_files):
    files, dirs = count_entries(d)
    left_old = [n for n in os.listdir(d) if int(n[1:7]) % 2 == 0]
    if files != n_files // 2 or dirs or left_old:
        return f"{files} files left ({len(left_old)} old), expected the {n_files // 2} new ones"
    return None


def check_listed(d, out, n_files, culldirs_output):
    files, _ = count_entries(d)
    with open(out, "rb") as f:
        text = f.read()
    listed = text.count(b" DELETED\n") if culldirs_output else text.count(b"\n")
    if files != n_files:
        return f"{n_files - files} files were deleted"
    if listed != n_files // 2:
        return f"{listed} files listed, expected {n_files // 2}"
    return None


def check_emptied(d, _out):
    if not os.path.isdir(d):
        return "the start directory is gone"
    left = os.listdir(d)
    if left:
        return f"{len(left)} entries left in the start directory"
    return None


def make_cases(culldirs, aa, n):
    flat_n = n["flat"]
    tree_dirs, tree_files = n["tree_dirs"], n["tree_files_per_dir"]
    wide_n = n["wide"]
    find_flat_delete = lambda d: ["find", d, "-maxdepth", "1", "-type", "f", "-mtime", "+30",
                                  "-delete"]
    find_flat_print = lambda d: ["find", d, "-maxdepth", "1", "-type", "f", "-mtime", "+30",
                                 "-print"]
    find_tree = lambda d: ["find", d, "-depth", "-mindepth", "1",
                           "(", "-type", "f", "-mtime", "+30", "-delete", ")", "-o",
                           "(", "-type", "d", "-empty", "-delete", ")"]
    find_wide = lambda d: ["find", d, "-mindepth", "1", "-type", "d", "-empty", "-delete"]

    def ours(argv_of, peer_of):
        return peer_of if aa else argv_of

    return [
        dict(key="1", name=f"flat: {flat_n:,} files, half old",
             build=(build_flat, flat_n),
             ours=ours(lambda d: [culldirs, "-N30", file_spec(d)], find_flat_delete),
             peer=find_flat_delete,
             check=lambda d, out, mine: check_flat_deleted(d, out, flat_n),
             target=1.1),
        dict(key="2", name=f"flat list: -T, output to a file",
             build=(build_flat, flat_n), read_only=True,
             ours=ours(lambda d: [culldirs, "-T", "-N30", file_spec(d)], find_flat_print),
             peer=find_flat_print,
             check=lambda d, out, mine: check_listed(d, out, flat_n, mine and not aa),
             target=1.1),
        dict(key="3", name=f"tree: {tree_dirs * tree_files:,} files in {tree_dirs:,} dirs, all old",
             build=(build_tree, tree_dirs, tree_files),
             ours=ours(lambda d: [culldirs, "-RD", "-N30", file_spec(d)], find_tree),
             peer=find_tree,
             reference=("rm -rf", lambda d: ["rm", "-rf", "--", d]),
             check=lambda d, out, mine: check_emptied(d, out),
             target=1.3),
        dict(key="4", name=f"wide: {wide_n:,} empty subdirectories",
             build=(build_wide, wide_n),
             ours=ours(lambda d: [culldirs, "-RD", file_spec(d)], find_wide),
             peer=find_wide,
             check=lambda d, out, mine: check_emptied(d, out),
             target=1.5),
    ]


def run_timed_case(case, work, pool, runs, timeout, verbose):
    """Median seconds of culldirs, of the peer and of the reference command
    (None when the case has none), and a list of problems seen."""
    builder, *build_args = case["build"]
    commands = [("culldirs", case["ours"]), ("find", case["peer"])]
    if "reference" in case:
        commands.append(case["reference"])
    times = {label: [] for label, _ in commands}
    problems = []
    shared = os.path.join(work, "tree")
    if case.get("read_only"):
        # Nothing is changed by these commands (the check proves it after
        # every run), so one tree serves them all.
        build_in_parallel(pool, builder, [shared], *build_args)
    for rep in range(runs):
        if case.get("read_only"):
            paths = {label: shared for label, _ in commands}
        else:
            paths = {label: os.path.join(work, f"copy{i}") for i, (label, _) in enumerate(commands)}
            build_in_parallel(pool, builder, list(paths.values()), *build_args)
        # The order alternates from one repetition to the next, so that a
        # drift of the machine does not favour either tool.
        order = commands if rep % 2 == 0 else commands[::-1]
        for label, argv_of in order:
            d = paths[label]
            out = os.path.join(work, "out.txt")
            try:
                seconds, status = run(argv_of(d), stdout_path=out, timeout=timeout)
            except Timeout as e:
                problems.append(f"{label}: {e}")
                return None, problems
            times[label].append(seconds)
            if status != 0:
                problems.append(f"{label}: exit status {status} in run {rep + 1}")
            if label in ("culldirs", "find"):
                wrong = case["check"](d, out, label == "culldirs")
                if wrong:
                    problems.append(f"{label}, run {rep + 1}: {wrong}")
            if not case.get("read_only"):
                remove_tree(d)
        if verbose:
            print("    run %d: %s" % (rep + 1, ", ".join(
                f"{label} {times[label][-1]:.3f} s" for label, _ in commands)), flush=True)
    if case.get("read_only"):
        remove_tree(shared)
    return {label: statistics.median(t) for label, t in times.items()}, problems


# ---------------------------------------------------------------------------
# Memory and system calls

def memory_figures(culldirs, work, pool, large):
    big = 1_000_000 if large else 200_000
    rows = []

    def measure(builder, args, argv_of):
        d = os.path.join(work, "mem")
        build_in_parallel(pool, builder, [d], *args)
        try:
            return peak_rss_kb(argv_of(d), work)
        finally:
            remove_tree(d)

    flat_ours = lambda d: [culldirs, "-N30", file_spec(d)]
    tree_ours = lambda d: [culldirs, "-RD", "-N30", file_spec(d)]
    find_flat = lambda d: ["find", d, "-maxdepth", "1", "-type", "f", "-mtime", "+30", "-delete"]

    small_flat = measure(build_flat, (1_000,), flat_ours)
    big_flat = measure(build_flat, (200_000,), flat_ours)
    rows.append(("culldirs, flat 1,000 vs 200,000 files", small_flat, big_flat, 1.1))
    # A tree of n entries: n/10 directories with 9 files each.
    small_tree = measure(build_tree, (100, 9), tree_ours)
    big_tree = measure(build_tree, (big // 10, 9), tree_ours)
    rows.append((f"culldirs, tree of 1,000 vs {big:,} entries", small_tree, big_tree, 1.1))
    ours_flat = measure(build_flat, (big,), flat_ours)
    peer_flat = measure(build_flat, (big,), find_flat)
    rows.append((f"flat {big:,} files: find vs culldirs", peer_flat, ours_flat, 1.0))
    return rows


def parse_strace_summary(path):
    """{syscall: (calls, errors)} from the table of strace -c."""
    calls = {}
    with open(path) as f:
        for line in f:
            parts = line.split()
            if len(parts) < 5 or not parts[0][0].isdigit() or parts[-1] == "total":
                continue
            name = parts[-1]
            count = int(parts[3])
            errors = int(parts[4]) if len(parts) == 6 else 0
            calls[name] = (count, errors)
    return calls


def syscall_figures(culldirs, work, pool, n_dirs=100, files_per_dir=10):
    """strace -c of culldirs and of find on the same small tree, all old."""
    results = {}
    for label, argv_of in (("culldirs", lambda d: [culldirs, "-RD", "-N30", file_spec(d)]),
                           ("find", lambda d: ["find", d, "-depth", "-mindepth", "1",
                                               "(", "-type", "f", "-mtime", "+30", "-delete",
                                               ")", "-o",
                                               "(", "-type", "d", "-empty", "-delete", ")"])):
        d = os.path.join(work, "strace-tree")
        build_in_parallel(pool, build_tree, [d], n_dirs, files_per_dir)
        summary = os.path.join(work, "strace.txt")
        run(argv_of(d), wrap=("strace", "-c", "-f", "-o", summary))
        left = check_emptied(d, None)
        if left:
            print(f"  {label} did not empty the tree: {left}")
        remove_tree(d)
        results[label] = parse_strace_summary(summary)
    return results


# ---------------------------------------------------------------------------
# Report

def machine_lines(work, culldirs):
    cpu = "unknown"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    cpu = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    # findmnt names the file system type as mount does (stat -f cannot tell
    # ext4 from ext2).
    fs = subprocess.run(["findmnt", "-n", "-o", "FSTYPE,SOURCE", "--target", work],
                        capture_output=True, text=True).stdout.strip() or "unknown"
    find_version = subprocess.run(["find", "--version"], capture_output=True,
                                  text=True).stdout.splitlines()[:1]
    return [
        f"machine:    {os.cpu_count()} CPUs, {cpu}",
        f"kernel:     {platform.system()} {platform.release()}",
        f"work dir:   {work} ({fs})",
        f"culldirs:   {culldirs}",
        f"find:       {find_version[0] if find_version else 'unknown'}",
        "caches:     not dropped; every run gets a tree that was just built (and synced)",
    ]


def verdict(ratio, target):
    if ratio is None:
        return "not met"
    return "met" if ratio <= target else "not met"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default_binary = os.path.join(os.path.dirname(here), "build", "bench", "culldirs")
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--culldirs", default=default_binary, help="the binary (default: %(default)s)")
    ap.add_argument("--runs", type=int, default=5, help="runs per command (default 5)")
    ap.add_argument("--workdir", default=None,
                    help="where the temporary directory is made (default: $TMPDIR or /tmp)")
    ap.add_argument("--cases", default="1,2,3,4,5,6",
                    help="which cases to run, e.g. 1,4,6 (default: all)")
    ap.add_argument("--large", action="store_true",
                    help="memory figures with 1,000,000 entries (takes a few minutes more)")
    ap.add_argument("--timeout", type=float, default=300,
                    help="seconds after which one run counts as failed (default 300)")
    ap.add_argument("--aa", action="store_true",
                    help="run the peer in the culldirs column too (shows the noise)")
    ap.add_argument("--scale", type=float, default=1.0,
                    help="multiply the sizes of cases 1-4 (e.g. 0.1 for a quick try)")
    ap.add_argument("--keep", action="store_true", help="keep the temporary directory")
    ap.add_argument("-v", "--verbose", action="store_true", help="print every run")
    args = ap.parse_args()

    culldirs = os.path.abspath(args.culldirs)
    wanted = set(args.cases.split(","))
    if not args.aa and not os.access(culldirs, os.X_OK):
        sys.exit(f"no culldirs binary at {culldirs} (build it, give --culldirs, or use --aa)")
    if not args.aa and wanted & {"5", "6"}:
        for tool, case in (("/usr/bin/time", "5"), ("strace", "6")):
            if case in wanted and not shutil.which(tool):
                sys.exit(f"case {case} needs {tool}")

    # The program looks up path components without regard to case, so the
    # temporary directory must not have a sibling whose name differs only in
    # case; mkdtemp's names are lower case, and the prefix is too.
    work = os.path.realpath(tempfile.mkdtemp(prefix="culldirs-bench-", dir=args.workdir))
    for line in machine_lines(work, "(A/A run: find in both columns)" if args.aa else culldirs):
        print(line)
    if wanted & {"1", "2", "3", "4"}:
        print(f"runs:       {args.runs} per command, median shown")
    print(flush=True)

    s = args.scale
    sizes = dict(flat=int(200_000 * s), tree_dirs=int(20_000 * s), tree_files_per_dir=10,
                 wide=int(50_000 * s))
    all_met = True
    pool = ProcessPoolExecutor(max_workers=min(3, os.cpu_count() or 1))
    try:
        timed = [c for c in make_cases(culldirs, args.aa, sizes) if c["key"] in wanted]
        if timed:
            header = f"{'case':<48} {'culldirs s':>10} {'find s':>9} {'ratio':>6}  {'target':>7}  result"
            print(header)
            print("-" * len(header), flush=True)
        for case in timed:
            medians, problems = run_timed_case(case, work, pool, args.runs, args.timeout,
                                               args.verbose)
            label = f"{case['key']}. {case['name']}"
            if medians is None:
                print(f"{label:<48} {'-':>10} {'-':>9} {'-':>6}  {'<= ' + format(case['target'], '.1f'):>7}  not met")
                all_met = False
            else:
                ratio = medians["culldirs"] / medians["find"]
                met = verdict(ratio, case["target"]) if not problems else "not met"
                all_met &= met == "met"
                print(f"{label:<48} {medians['culldirs']:>10.3f} {medians['find']:>9.3f} "
                      f"{ratio:>6.2f}  {'<= ' + format(case['target'], '.1f'):>7}  {met}")
                if "reference" in case:
                    ref = case["reference"][0]
                    print(f"{'   ' + ref + ' of the same tree, for reference':<48} "
                          f"{medians[ref]:>10.3f}")
            for p in problems:
                print(f"   problem: {p}")
            sys.stdout.flush()

        if "5" in wanted and not args.aa:
            print(f"\n5. peak memory (RSS, KiB; /usr/bin/time -f %M)"
                  f"{'' if args.large else '  [200,000 in place of 1,000,000: give --large]'}")
            print(f"   {'what':<48} {'small/find':>10} {'large/ours':>10} {'ratio':>6}  {'target':>7}  result")
            for what, a, b, target in memory_figures(culldirs, work, pool, args.large):
                # For the first two rows the ratio is large over small; for
                # the last, culldirs over find.
                ratio = b / a
                met = verdict(ratio, target) if target > 1.0 else ("met" if b < a else "not met")
                all_met &= met == "met"
                shown = f"<= {target:.1f}" if target > 1.0 else "< 1"
                print(f"   {what:<48} {a:>10} {b:>10} {ratio:>6.2f}  {shown:>7}  {met}")
            sys.stdout.flush()

        if "6" in wanted and not args.aa:
            n_dirs, per_dir = 100, 10
            visited = n_dirs + 1
            print(f"\n6. system calls, strace -c -f, tree of {n_dirs} dirs x {per_dir} files, all old;"
                  f" {visited} directories visited")
            counts = syscall_figures(culldirs, work, pool, n_dirs, per_dir)
            ours, theirs = counts["culldirs"], counts["find"]
            print(f"   {'syscall':<20} {'culldirs':>9} {'errors':>7} {'per dir':>8} {'find':>9} {'per dir':>8}")
            names = sorted(set(ours) | set(theirs), key=lambda k: (-ours.get(k, (0, 0))[0], k))
            for name in names:
                c, e = ours.get(name, (0, 0))
                f, _ = theirs.get(name, (0, 0))
                print(f"   {name:<20} {c:>9} {e:>7} {c / visited:>8.2f} {f:>9} {f / visited:>8.2f}")
            tc = sum(c for c, _ in ours.values())
            tf = sum(c for c, _ in theirs.values())
            print(f"   {'total':<20} {tc:>9} {'':>7} {tc / visited:>8.2f} {tf:>9} {tf / visited:>8.2f}")
    finally:
        pool.shutdown()
        if args.keep:
            print(f"\nkept {work}")
        else:
            remove_tree(work)
    print("\nall targets met" if all_met else "\nsome targets not met")
    return 0


if __name__ == "__main__":
    sys.exit(main())
