#!/usr/bin/env python3
"""Checks the layers from the includes alone, so a wrong include fails the
suite before anyone links it:

- nothing under src/core includes a Qt Widgets header or a ui/ header;
- nothing under src/ui includes the shell (ui/app) but the shell itself;
- no two folders include each other, directly or through others.

Usage: check_layers.py <source root> [<Qt Widgets include folder>]
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
# The folders whose includes are checked; the program's main.cpp may include
# anything, the composition root (src/program) anything but must stay out of
# every cycle.
TREES = ("src/core", "src/ui", "src/program", "tools")


def widget_headers(widgets_dir):
    names = {"QtWidgets"}
    if widgets_dir and os.path.isdir(widgets_dir):
        names.update(os.listdir(widgets_dir))
    return names


def folder_of(root, include, including_dir):
    """The source folder (relative to root) a quoted include resolves to."""
    for base in (os.path.join(root, "src"), including_dir):
        path = os.path.normpath(os.path.join(base, include))
        if os.path.isfile(path):
            return os.path.relpath(os.path.dirname(path), root)
    return None


def main():
    root = os.path.abspath(sys.argv[1])
    widgets = widget_headers(sys.argv[2] if len(sys.argv) > 2 else None)
    errors = []
    edges = {}  # folder -> {folder: first file that makes the edge}
    for tree in TREES:
        for dirpath, _, files in os.walk(os.path.join(root, tree)):
            here = os.path.relpath(dirpath, root)
            for name in sorted(files):
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(dirpath, name)
                rel = os.path.relpath(path, root)
                with open(path, encoding="utf-8") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        quoted, header = m.group(1) == '"', m.group(2)
                        where = f"{rel}:{number}"
                        in_core = here == "src/core" or here.startswith("src/core/")
                        if in_core and not quoted and header.split("/")[0] in widgets:
                            errors.append(f"{where}: core includes the widget header <{header}>")
                        if not quoted:
                            continue
                        target = folder_of(root, header, dirpath)
                        if target is None:
                            continue
                        if in_core and target.startswith("src/ui"):
                            errors.append(f"{where}: core includes {header}")
                        if (here.startswith("src/ui/") and not here.startswith("src/ui/app")
                                and (target == "src/ui/app" or target.startswith("src/ui/app/"))):
                            errors.append(f"{where}: only the shell includes ui/app ({header})")
                        if target != here:
                            edges.setdefault(here, {}).setdefault(target, where)

    # Any cycle between folders: a depth-first walk that meets a folder still
    # on its path.
    state = {}
    path = []

    def visit(node):
        state[node] = 1
        path.append(node)
        for nxt in sorted(edges.get(node, {})):
            if state.get(nxt) == 1:
                cycle = path[path.index(nxt):] + [nxt]
                steps = [f"  {a} -> {b} ({edges[a][b]})" for a, b in zip(cycle, cycle[1:])]
                errors.append("folders include each other:\n" + "\n".join(steps))
            elif nxt not in state:
                visit(nxt)
        path.pop()
        state[node] = 2

    for node in sorted(edges):
        if node not in state:
            visit(node)

    for e in errors:
        print(e)
    if errors:
        return 1
    print(f"layers: {len(edges)} folders, no widget or ui include in core, no cycle")
    return 0


if __name__ == "__main__":
    sys.exit(main())
