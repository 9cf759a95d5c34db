#!/usr/bin/env python3
"""Scaling of a campaign over the processes of an MPI job.

Runs a campaign of 24 hourly 5-degree world TEC maps (37 x 73 points each)
with `tavo --campaign` alone, then under mpirun with 2 and 4 processes, every
process on 3 threads; checks that the three runs folders hold the same files
(the CPU times of the run logs aside), and prints the wall-clock times, the
speed-up and the cost of one map point in core-seconds, from which it
extrapolates the hourly 1-degree maps (181 x 361 points) of a year on 100
nodes of 32 cores.

    bench/campaign_scaling.py [BUILD]        (BUILD: the build folder, default build)
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

THREADS = 3
PROCESSES = (1, 2, 4)
MAPS = 24
POINTS = 37 * 73
YEAR_MAPS = 8760
YEAR_POINTS = 181 * 361
NODES, CORES = 100, 32

TEMPLATE = """#project_name
world_tec

#maps_coordinates
2
 -90   0   0   5   0   0  37
-180   0   0   5   0   0  73

#maps_frequency
1575.420

#maps_flux_number
150.00

#date
monday     19     3  2001     0     0     0
"""

# A CPU time of the run log, "0.82 s        (100.00%)" or "1 mn,  6.29 s        (100.00%)".
CPU_TIME = re.compile(rb"[0-9hmn,. ]+ s +\( *[0-9.]+%\)")


def files_of(folder):
    found = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            with open(path, "rb") as file:
                text = CPU_TIME.sub(b"CPU", file.read()).replace(folder.encode(), b"FOLDER")
            found[os.path.relpath(path, folder)] = text
    return found


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    program_folder = os.path.join(build, "bin")
    mpirun = shutil.which("mpirun")
    work = tempfile.mkdtemp(prefix="campaign_scaling_")
    os.makedirs(os.path.join(work, "template"))
    with open(os.path.join(work, "template", "data.txt"), "w") as file:
        file.write(TEMPLATE)
    times = {}
    for processes in PROCESSES:
        runs = f"runs_{processes}"
        campaign = os.path.join(work, f"{runs}.txt")
        with open(campaign, "w") as file:
            file.write(f"#template\ntemplate\n#runs_folder\n{runs}\n"
                       f"#dates\n2001 3 19 0 0 0\n2001 3 19 {MAPS - 1} 0 0\n1 0 0\n")
        command = ["./tavo", "--campaign", campaign, "--threads", str(THREADS), "--quiet"]
        if processes > 1:
            if not mpirun:
                print(f"{processes} processes: no mpirun (openmpi-bin), left out")
                continue
            launcher = [mpirun, "--oversubscribe", "--bind-to", "none", "-n", str(processes)]
            if os.geteuid() == 0:
                launcher.append("--allow-run-as-root")
            command = launcher + command
        start = time.monotonic()
        subprocess.run(command, cwd=program_folder, check=True, stdout=subprocess.DEVNULL)
        times[processes] = time.monotonic() - start
        if processes > 1:
            alone, shared = files_of(os.path.join(work, "runs_1")), files_of(os.path.join(work, runs))
            differing = sorted(name for name in alone.keys() | shared.keys() if alone.get(name) != shared.get(name))
            if differing:
                sys.exit(f"{processes} processes: files differ from those of one process: {differing[:5]} (in {work})")

    load = os.getloadavg()[0]
    print(f"campaign of {MAPS} hourly 5-degree TEC maps ({POINTS} points each), {THREADS} threads per process, "
          f"load average {load:.1f} on {os.cpu_count()} cores")
    print(f"{'processes':>9} {'cores':>5} {'wall (s)':>9} {'speed-up':>9} {'efficiency':>10} {'core-s/point':>12}")
    for processes, seconds in times.items():
        cores = processes * THREADS
        speed_up = times[1] / seconds
        core_seconds = seconds * cores / (MAPS * POINTS)
        print(f"{processes:>9} {cores:>5} {seconds:>9.1f} {speed_up:>9.2f} {speed_up / processes:>10.2f} "
              f"{core_seconds:>12.5f}")
    # The year from the cost of a point: the cost on one process (the scaling of independent runs
    # on the nodes taken as perfect) and the cost on the most processes here (its losses kept).
    for processes in (min(times), max(times)):
        per_point = times[processes] * processes * THREADS / (MAPS * POINTS)
        year_hours = YEAR_MAPS * YEAR_POINTS * per_point / (NODES * CORES) / 3600
        print(f"hourly 1-degree TEC maps of a year ({YEAR_MAPS} x {YEAR_POINTS} points) on {NODES} nodes of "
              f"{CORES} cores at {per_point:.5f} core-s per point ({processes} processes here): "
              f"about {year_hours:.1f} hours")
    shutil.rmtree(work)


if __name__ == "__main__":
    main()
