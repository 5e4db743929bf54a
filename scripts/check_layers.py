#!/usr/bin/env python3
"""Checks the layers from the includes alone, so a wrong include fails the
suite before anyone links it:

- nothing under src/core includes a Qt Widgets header or a ui/ header;
- nothing under src/ui includes the shell (ui/app) but the shell itself;
- no two folders include each other, directly or through others;
- no screen (src/ui) looks a service up (`X::instance()`) or reads the time
  of day itself: services and the clock come in its AppContext, made by the
  Program (src/program); the same holds in src/core, but for the files listed
  in CORE_LOOKUPS that still do, which may only shrink.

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


# A service looked up, or the time of day read, in code.
LOOKUP = re.compile(r"\b([A-Z]\w*)::instance\s*\(")
CLOCK = re.compile(
    r"\b(QDateTime::current\w*|QDate::currentDate|QTime::currentTime|"
    r"system_clock|LocalDateTime::now)\b")
# Qt's own application object is no service of ours.
QT_APPLICATION = {"QCoreApplication", "QGuiApplication", "QApplication"}
# The start-up probe stamps its line with the wall clock for a benchmark that
# reads it from outside the process: not the lounge's time of day.
CLOCK_ALLOWED = {"src/ui/common/first_frame_probe.h"}
# The core files that still look a service up or read the clock themselves
# (the process-wide defaults the Program has not replaced yet). Remove a file
# from here when it stops; never add one.
CORE_LOOKUPS = {
    "src/core/auth/auth_service.cpp",
    "src/core/branches/branch_link.cpp",
    "src/core/common/clock.cpp",
    "src/core/common/local_date_time.cpp",
    "src/core/journal/journal.cpp",
    "src/core/journal/journal_backup_service.cpp",
    "src/core/journal/journal_backups.cpp",
    "src/core/journal/journal_file.cpp",
    "src/core/journal/journal_import.cpp",
    "src/core/printing/printer_service.cpp",
    "src/core/printing/receipt_fonts.cpp",
    "src/core/printing/receipt_layout.cpp",
    "src/core/printing/receipt_painter.cpp",
    "src/core/reservations/reservation.h",
    "src/core/reservations/reservation_store.cpp",
    "src/core/sound/sound_service.cpp",
    "src/core/state/app_state.cpp",
    "src/core/state/memory_state_storage.cpp",
    "src/core/state/memory_state_storage.h",
    "src/core/storage/atomic_file.cpp",
    "src/core/storage/box/box.cpp",
    "src/core/storage/box/box_store.cpp",
    "src/core/storage/data_persistence_manager.cpp",
    "src/core/storage/preferences.cpp",
    "src/core/storage/program_storage.cpp",
    "src/core/storage/startup_storage.cpp",
    "src/core/storage/state_box_handle.cpp",
    "src/core/storage/state_store.cpp",
    "src/core/storage/state_store.h",
    "src/core/storage/storage_health.cpp",
    "src/core/storage/storage_health.h",
}


def code_of(line):
    """The line without a // comment (a lookup named in a comment is fine)."""
    at = line.find("//")
    return line if at < 0 else line[:at]


def lookups(rel, line):
    """What the line looks up or reads of the clock, as messages."""
    code = code_of(line)
    found = []
    for m in LOOKUP.finditer(code):
        if m.group(1) not in QT_APPLICATION:
            found.append(f"looks up {m.group(1)}::instance()")
    if rel not in CLOCK_ALLOWED:
        for m in CLOCK.finditer(code):
            found.append(f"reads the time of day ({m.group(1)})")
    return found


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
                in_ui = here == "src/ui" or here.startswith("src/ui/")
                in_core_tree = here == "src/core" or here.startswith("src/core/")
                checks_lookups = in_ui or (in_core_tree and rel not in CORE_LOOKUPS)
                with open(path, encoding="utf-8") as f:
                    for number, line in enumerate(f, 1):
                        if checks_lookups:
                            for what in lookups(rel, line):
                                errors.append(f"{rel}:{number}: {what}; take it from the context")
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
    # A file that no longer looks anything up leaves the list.
    stale = sorted(f for f in CORE_LOOKUPS if not os.path.isfile(os.path.join(root, f))
                   or not any(lookups(f, l) for l in open(os.path.join(root, f), encoding="utf-8")))
    for f in stale:
        print(f"{f}: no longer looks a service up or reads the clock; drop it from CORE_LOOKUPS")
    if stale:
        return 1
    print(f"layers: {len(edges)} folders, no widget or ui include in core, no cycle, "
          f"no service looked up in ui ({len(CORE_LOOKUPS)} core files still do)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
