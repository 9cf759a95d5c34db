#!/usr/bin/env python3
"""Checks the dependencies of sources/: no cycle between folders, no folder that includes a
folder of a higher layer, and no target that includes a header of a folder whose target it
does not link (directly or through what it links).

    check_dependencies.py SOURCES_FOLDER TARGETS_FILE

TARGETS_FILE is written by the configure step: one line per target,
"folder|target|source files|linked targets".
"""
import re
import sys
from pathlib import Path

INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/([^"]+)"', re.MULTILINE)

# The layers of sources/, lowest first: a folder includes folders of its own layer or below.
# The readers of scenario/ fill the values of the models and of the link layer, so nothing
# below them includes a reader; the programs and the module sit on top.
LAYERS = [
    ["platform"],
    ["utilities"],
    ["magnetic_field", "ionosphere", "phase", "orbits", "map_values"],
    ["link"],
    ["maps", "pictures"],
    ["scenario"],
    ["campaign", "driver", "query", "bindings"],
]
LAYER_OF = {folder: level for level, folders in enumerate(LAYERS) for folder in folders}


def includes_of(path):
    return INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace"))


def read_targets(targets_file, sources):
    targets = {}
    for line in Path(targets_file).read_text().splitlines():
        folder, name, files, links = line.split("|")
        paths = [Path(f) if Path(f).is_absolute() else sources / folder / f for f in files.split()]
        targets[name] = {"folder": folder, "files": paths, "links": links.split()}
    return targets


def files_seen(target, sources):
    """The target's sources and every header of sources/ they reach."""
    seen, pending = set(), list(target["files"])
    while pending:
        path = pending.pop()
        if path in seen or not path.exists():
            continue
        seen.add(path)
        pending.extend(sources / folder / name for folder, name in includes_of(path))
    return seen


def linked_folders(name, targets):
    folders, pending, visited = set(), [name], set()
    while pending:
        current = pending.pop()
        if current in visited or current not in targets:
            continue
        visited.add(current)
        folders.add(targets[current]["folder"])
        pending.extend(targets[current]["links"])
    return folders


def folder_graph(sources):
    """Each folder of sources/ and the other folders its files include."""
    graph = {}
    for path in sources.rglob("*"):
        if path.suffix in (".h", ".cpp"):
            folder = path.relative_to(sources).parts[0]
            graph.setdefault(folder, set()).update(f for f, _ in includes_of(path) if f != folder)
    return graph


def layer_faults(sources):
    """Folders without a layer, and each include of a folder of a higher layer."""
    faults = [f"folder {folder} has no layer in LAYERS of {Path(__file__).name}"
              for folder in sorted(folder_graph(sources)) if folder not in LAYER_OF]
    for path in sorted(sources.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        folder = path.relative_to(sources).parts[0]
        for included, header in includes_of(path):
            if folder in LAYER_OF and included in LAYER_OF and LAYER_OF[included] > LAYER_OF[folder]:
                faults.append(f"{path.relative_to(sources)} includes {included}/{header}, a layer above {folder}")
    return faults


def folder_cycle(sources):
    """A cycle of folders through their includes, or None."""
    graph = folder_graph(sources)
    state, stack = {}, []

    def visit(folder):
        state[folder] = "open"
        stack.append(folder)
        for next_folder in sorted(graph.get(folder, ())):
            if state.get(next_folder) == "open":
                return stack[stack.index(next_folder):] + [next_folder]
            if next_folder not in state:
                cycle = visit(next_folder)
                if cycle:
                    return cycle
        state[folder] = "closed"
        stack.pop()
        return None

    for folder in sorted(graph):
        if folder not in state:
            cycle = visit(folder)
            if cycle:
                return cycle
    return None


def main():
    sources, targets_file = Path(sys.argv[1]), sys.argv[2]
    faults = []
    cycle = folder_cycle(sources)
    if cycle:
        faults.append("folders include each other in a cycle: " + " -> ".join(cycle))
    faults.extend(layer_faults(sources))
    targets = read_targets(targets_file, sources)
    for name, target in sorted(targets.items()):
        allowed = linked_folders(name, targets)
        for path in sorted(files_seen(target, sources)):
            for folder, header in includes_of(path):
                if folder not in allowed:
                    faults.append(f"{path.relative_to(sources)} (target {name}) includes {folder}/{header}"
                                  f" but {name} does not link {folder}")
    for fault in faults:
        print(fault)
    if not faults:
        print(f"{len(targets)} targets: no folder cycle, no include of a higher layer, every include of a linked folder")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
