#!/usr/bin/env python3
"""Checks the include graph of the source tree against its layers.

Each folder belongs to a layer; a file may include headers of its own layer and of the
layers below it, never of a layer above. Over the folders of the emulation core (the host
interface up to machines/), no two folders may include each other round a circle, even
inside one layer (devices/io and devices/sound, say). Every quoted include of the core
names its header from the top of the tree.

    scripts/check-layers.py [ROOT]      exit 0 when the tree keeps to its layers
    scripts/check-layers.py --graph     also prints the folder graph with edge counts
    scripts/check-layers.py --self-test checks the checker on small trees of its own

The CMake libraries follow the same order (CMakeLists.txt): ovrix_pal, ovrix_engine,
ovrix_cpu, ovrix_devices, ovrix_machines, each linking only those before it.
"""

import os
import re
import sys

# Bottom to top. A folder not named here takes the layer of its nearest named parent.
LAYERS = [
    ("host interface", ["host"]),
    ("object model, configuration and engine", ["core"]),
    ("processors", ["cpu"]),
    ("chips, sound, media and tape", ["devices"]),
    ("machines", ["machines"]),
    ("host and GUI", ["host/qt", "host/test", "gui", "app"]),
    ("tools and tests", ["bench", "tests", "fuzz"]),
]
# The layers whose folders must not form an include circle, and whose quoted includes must
# all resolve from the top of the tree.
CORE_LAYERS = 5

SOURCE_SUFFIXES = (".h", ".cpp", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def layer_of(path):
    """(layer index, folder) of a path relative to the root, or None outside every layer."""
    parts = os.path.dirname(path).split("/")
    for depth in range(len(parts), 0, -1):
        folder = "/".join(parts[:depth])
        for index, (_, folders) in enumerate(LAYERS):
            if folder in folders:
                return index, "/".join(parts) if index < CORE_LAYERS else folder
    return None


def sources(root):
    for _, folders in LAYERS:
        for top in folders:
            base = os.path.join(root, top)
            for dirpath, dirnames, filenames in os.walk(base):
                rel = os.path.relpath(dirpath, root)
                # A folder listed as a layer of its own is walked for that layer.
                dirnames[:] = [d for d in dirnames
                               if not any(f == os.path.join(rel, d) for _, fs in LAYERS for f in fs)]
                for name in sorted(filenames):
                    if name.endswith(SOURCE_SUFFIXES):
                        yield os.path.join(rel, name)


def find_cycle(graph):
    """One circle of the graph as a list of nodes, or None."""
    state = {}
    stack = []

    def visit(node):
        state[node] = 1
        stack.append(node)
        for succ in sorted(graph.get(node, ())):
            if state.get(succ) == 1:
                return stack[stack.index(succ):] + [succ]
            if succ not in state:
                found = visit(succ)
                if found:
                    return found
        stack.pop()
        state[node] = 2
        return None

    for node in sorted(graph):
        if node not in state:
            found = visit(node)
            if found:
                return found
    return None


def check(root):
    """The list of faults of the tree at root, and its folder graph's edges with counts."""
    errors = []
    graph = {}
    edges = {}
    for path in sources(root):
        own = layer_of(path)
        if own is None:
            continue
        own_layer, own_folder = own
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            lines = f.readlines()
        for number, line in enumerate(lines, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = match.group(1)
            if not os.path.isfile(os.path.join(root, target)):
                if own_layer < CORE_LAYERS:
                    errors.append(f"{path}:{number}: \"{target}\" does not name a file from the top of the tree")
                continue
            theirs = layer_of(target)
            if theirs is None:
                if own_layer < CORE_LAYERS:
                    errors.append(f"{path}:{number}: includes {target}, which is in no layer (a new folder "
                                  "takes a row in LAYERS of scripts/check-layers.py)")
                continue
            their_layer, their_folder = theirs
            if their_layer > own_layer:
                errors.append(f"{path}:{number}: includes {target}, a layer above "
                              f"({LAYERS[own_layer][0]} -> {LAYERS[their_layer][0]})")
            if own_layer < CORE_LAYERS and their_layer < CORE_LAYERS and their_folder != own_folder:
                graph.setdefault(own_folder, set()).add(their_folder)
                edges[(own_folder, their_folder)] = edges.get((own_folder, their_folder), 0) + 1

    cycle = find_cycle(graph)
    if cycle:
        errors.append("folders include each other round a circle: " + " -> ".join(cycle))
    return errors, edges


# Small trees, one fault each (or none), and what the check must say of them.
SELF_TEST_CASES = [
    ("a tree in its layers passes",
     {"core/A.h": "", "cpu/B.cpp": '#include "core/A.h"', "machines/zx/Z.cpp": '#include "cpu/B.h"',
      "cpu/B.h": "", "gui/W.cpp": '#include "machines/zx/Z.h"', "machines/zx/Z.h": ""},
     []),
    ("an include of a higher layer fails",
     {"core/A.cpp": '#include "machines/zx/Z.h"', "machines/zx/Z.h": ""},
     ["core/A.cpp:1: includes machines/zx/Z.h, a layer above"]),
    ("the host interface may not include its Qt side",
     {"host/Pal.cpp": '#include "host/qt/PalQt.h"', "host/qt/PalQt.h": ""},
     ["host/Pal.cpp:1: includes host/qt/PalQt.h, a layer above"]),
    ("two folders of one layer round a circle fail",
     {"devices/io/P.h": '#include "devices/sound/S.h"', "devices/sound/S.h": "",
      "devices/sound/S.cpp": '#include "devices/io/P.h"'},
     ["folders include each other round a circle: devices/io -> devices/sound -> devices/io"]),
    ("an include of a folder in no layer fails",
     {"core/A.cpp": '#include "engine/E.h"', "engine/E.h": ""},
     ["core/A.cpp:1: includes engine/E.h, which is in no layer"]),
    ("an include not named from the top of the tree fails",
     {"cpu/B.cpp": '#include "B.h"', "cpu/B.h": ""},
     ['cpu/B.cpp:1: "B.h" does not name a file from the top of the tree']),
]


def self_test():
    import tempfile
    failures = 0
    for title, files, expected in SELF_TEST_CASES:
        with tempfile.TemporaryDirectory() as root:
            for path, text in files.items():
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(root, path), "w") as f:
                    f.write(text + "\n")
            errors, _ = check(root)
        found = all(any(error.startswith(e) for error in errors) for e in expected)
        if not found or len(errors) != len(expected):
            failures += 1
            print(f"FAIL {title}: expected {expected}, got {errors}")
        else:
            print(f"ok   {title}")
    return 1 if failures else 0


def main(argv):
    if "--self-test" in argv:
        return self_test()
    args = [a for a in argv[1:] if not a.startswith("--")]
    root = os.path.abspath(args[0] if args else os.path.join(os.path.dirname(__file__), ".."))
    errors, edges = check(root)
    graph_folders = {a for a, _ in edges}
    if "--graph" in argv:
        for (a, b), count in sorted(edges.items()):
            print(f"{a} -> {b} ({count})")
    for error in errors:
        print(error)
    if not errors:
        print(f"layers kept: {len(graph_folders)} folders of the core, {sum(edges.values())} includes between them, "
              "no circle")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
