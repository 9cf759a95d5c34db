#!/usr/bin/env python3
"""Speed of two commits side by side: the same runs, interleaved, medians and ratios.

Each commit is checked out into its own scratch worktree and built in its own
build folder (Release), then every measurement alternates between the two
builds so that a change in the machine's load touches both alike:

  - whole program runs of shipped projects (default: world_map and demo),
    wall-clock seconds of `tavo -d PROJECT --threads N`;
  - extra projects from a data.txt given on the command line (copied into both
    staged trees, with any files beside it);
  - the map_point_tec benchmark (real time per point).

It prints the median of each measurement for A and B and the ratio A/B (above
1: B is faster), of the wall-clock time and of the CPU time (all threads; on
a loaded machine the wall-clock time of one thread stretches with the load),
each build's speed-up from the first thread count given to the others, the
load average before and after, and whether both builds wrote the same files
(CPU-time figures aside).

  bench/ab_compare.py main HEAD
  bench/ab_compare.py main HEAD --repetitions 7 --threads 1 --threads 8
  bench/ab_compare.py main HEAD --no-shipped --extra map1=/path/to/data.txt --threads 15

Builds are kept under the scratch folder (default: $TMPDIR/tavo-ab) by commit,
so a second comparison with a commit already built starts measuring at once.
"""

import argparse
import csv
import filecmp
import io
import os
import re
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

# Lines of the CPU-time statistics, which differ from run to run.
CPU_TIME_LINE = re.compile(rb":\s+[0-9.]+ s\s+\(\s*[0-9.]+%\)\s*$")


def run(command, **kwargs):
    return subprocess.run(command, check=True, **kwargs)


def repository_root():
    return Path(run(["git", "rev-parse", "--show-toplevel"], capture_output=True, text=True).stdout.strip())


def full_hash(repository, commit):
    return run(["git", "-C", str(repository), "rev-parse", "--verify", commit + "^{commit}"],
               capture_output=True, text=True).stdout.strip()


def load_average():
    return " ".join(f"{value:.2f}" for value in os.getloadavg())


class Build:
    """One commit checked out and built in the scratch folder."""

    def __init__(self, label, repository, commit, scratch, jobs):
        self.label = label
        self.commit = full_hash(repository, commit)
        self.source = scratch / f"source-{self.commit[:12]}"
        self.build = scratch / f"build-{self.commit[:12]}"
        if not self.source.exists():
            run(["git", "-C", str(repository), "worktree", "add", "--detach", str(self.source), self.commit],
                stdout=subprocess.DEVNULL)
        run(["cmake", "-S", str(self.source), "-B", str(self.build), "-DCMAKE_BUILD_TYPE=Release"],
            stdout=subprocess.DEVNULL)
        run(["cmake", "--build", str(self.build), "-j", str(jobs), "--target", "tavo", "stage_data"],
            stdout=subprocess.DEVNULL)
        self.benchmark = self.build / "bench" / "maps_benchmark"
        built = subprocess.run(["cmake", "--build", str(self.build), "-j", str(jobs), "--target", "maps_benchmark"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if built.returncode != 0:
            self.benchmark = None

    def bin(self):
        return self.build / "bin"

    def project(self, name):
        return self.build / "scenarios" / name

    def stage_project(self, name, data_file):
        """A project `name` holding data_file (as data.txt) and the files beside it."""
        folder = self.project(name)
        shutil.rmtree(folder, ignore_errors=True)
        shutil.copytree(Path(data_file).parent, folder)
        if Path(data_file).name != "data.txt":
            shutil.move(folder / Path(data_file).name, folder / "data.txt")

    def run_project(self, name, threads):
        """Wall-clock seconds and CPU seconds (user and system, every thread) of one run."""
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        start = time.perf_counter()
        subprocess.run(["./tavo", "-d", name, "--threads", str(threads)], cwd=self.bin(), check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
        wall = time.perf_counter() - start
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        return wall, (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)

    def map_point_seconds(self):
        """Real and CPU time (s) of one map point of the map_point_tec benchmark."""
        output = run([str(self.benchmark), "--benchmark_filter=^map_point_tec$", "--benchmark_format=csv"],
                     capture_output=True, text=True).stdout
        for row in csv.DictReader(io.StringIO(output)):
            if row["name"] == "map_point_tec":
                unit = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[row["time_unit"]]
                return float(row["real_time"]) * unit, float(row["cpu_time"]) * unit
        raise RuntimeError("map_point_tec gave no result:\n" + output)


def same_files(folder_a, folder_b):
    """Names of the files that differ between two project folders, CPU-time lines aside."""
    differing = []
    names = sorted({p.relative_to(folder_a) for p in folder_a.rglob("*") if p.is_file()} |
                   {p.relative_to(folder_b) for p in folder_b.rglob("*") if p.is_file()})
    for name in names:
        a, b = folder_a / name, folder_b / name
        if not a.exists() or not b.exists():
            differing.append(f"{name} (only in {'B' if b.exists() else 'A'})")
            continue
        if filecmp.cmp(a, b, shallow=False):
            continue
        strip = lambda path: [line for line in path.read_bytes().splitlines() if not CPU_TIME_LINE.search(line)]
        if strip(a) != strip(b):
            differing.append(str(name))
    return differing


def report(label, a_values, b_values, unit):
    """Medians of wall and CPU time: a loaded machine stretches the wall time most."""
    for kind, index in (("wall", 0), ("cpu", 1)):
        a_kind, b_kind = [v[index] for v in a_values], [v[index] for v in b_values]
        a, b = statistics.median(a_kind), statistics.median(b_kind)
        print(f"  {label + ', ' + kind:<40} A {a:10.4f} {unit:<3} B {b:10.4f} {unit:<3} A/B {a / b:6.2f}"
              f"   (A {min(a_kind):.4f}..{max(a_kind):.4f}, B {min(b_kind):.4f}..{max(b_kind):.4f})")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("a", help="commit A (the reference)")
    parser.add_argument("b", help="commit B")
    parser.add_argument("--repetitions", type=int, default=5)
    parser.add_argument("--threads", type=int, action="append", help="threads of the program runs (repeatable; default 1)")
    parser.add_argument("--no-shipped", action="store_true", help="leave out the shipped world_map and demo projects")
    parser.add_argument("--extra", action="append", default=[], metavar="NAME=DATA_FILE",
                        help="another project: its data.txt (the files beside it are copied too)")
    parser.add_argument("--no-benchmark", action="store_true", help="leave out the map_point_tec benchmark")
    parser.add_argument("--jobs", type=int, default=6, help="build jobs (default 6)")
    parser.add_argument("--scratch", default=os.path.join(tempfile.gettempdir(), "tavo-ab"),
                        help="folder of the scratch worktrees and builds")
    arguments = parser.parse_args()
    threads = arguments.threads or [1]

    repository = repository_root()
    scratch = Path(arguments.scratch)
    scratch.mkdir(parents=True, exist_ok=True)
    builds = [Build("A", repository, arguments.a, scratch, arguments.jobs),
              Build("B", repository, arguments.b, scratch, arguments.jobs)]
    projects = [] if arguments.no_shipped else ["world_map", "demo"]
    for extra in arguments.extra:
        name, _, data_file = extra.partition("=")
        for build in builds:
            build.stage_project(name, data_file)
        projects.append(name)

    print(f"A = {arguments.a} ({builds[0].commit[:12]}), B = {arguments.b} ({builds[1].commit[:12]})")
    print(f"{arguments.repetitions} interleaved repetitions, medians; load average before: {load_average()}"
          f" ({os.cpu_count()} cores)")
    for project in projects:
        median_wall = {}  # (label, threads) -> median wall-clock seconds
        for count in threads:
            times = {"A": [], "B": []}
            for repetition in range(arguments.repetitions):
                order = builds if repetition % 2 == 0 else builds[::-1]
                for build in order:
                    times[build.label].append(build.run_project(project, count))
            report(f"{project}, {count} thread(s)", times["A"], times["B"], "s")
            for label, values in times.items():
                median_wall[label, count] = statistics.median(wall for wall, _ in values)
            differing = same_files(builds[0].project(project), builds[1].project(project))
            print("    files: " + ("the same in A and B" if not differing else "DIFFER: " + ", ".join(differing)))
        # Each build's speed-up from the first thread count to the others.
        for count in threads[1:]:
            ideal = count / threads[0]
            speed_ups = {label: median_wall[label, threads[0]] / median_wall[label, count] for label in ("A", "B")}
            print(f"  {project}, speed-up {threads[0]} -> {count} threads (ideal {ideal:g}): "
                  f"A {speed_ups['A']:.2f} ({speed_ups['A'] / ideal:.0%}), "
                  f"B {speed_ups['B']:.2f} ({speed_ups['B'] / ideal:.0%})")
    if not arguments.no_benchmark:
        if all(build.benchmark for build in builds):
            times = {"A": [], "B": []}
            for repetition in range(arguments.repetitions):
                order = builds if repetition % 2 == 0 else builds[::-1]
                for build in order:
                    times[build.label].append(tuple(value * 1000 for value in build.map_point_seconds()))
            report("map_point_tec benchmark", times["A"], times["B"], "ms")
        else:
            print("  map_point_tec benchmark: not built (Google Benchmark missing)")
    print(f"load average after: {load_average()}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
