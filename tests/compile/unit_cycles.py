#!/usr/bin/env python3
"""Fails when units of src/ depend on each other in a cycle.

A unit is a header and its source file (folder/name); it depends on every
unit whose header one of its two files includes. A cycle, however long, is
printed as its units in order.
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+/[a-z0-9_]+)\.h"', re.M)


def units(root):
    graph = {}
    for path in sorted(root.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        unit = f"{path.parent.relative_to(root)}/{path.stem}"
        deps = graph.setdefault(unit, set())
        for used in INCLUDE.findall(path.read_text(encoding="utf-8")):
            if used != unit:
                deps.add(used)
    return graph


def cycles(graph):
    """Tarjan's strongly connected components of more than one unit."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []

    def visit(unit):
        index[unit] = low[unit] = len(index)
        stack.append(unit)
        on_stack.add(unit)
        for used in sorted(graph.get(unit, ())):
            if used not in index:
                visit(used)
                low[unit] = min(low[unit], low[used])
            elif used in on_stack:
                low[unit] = min(low[unit], index[used])
        if low[unit] == index[unit]:
            component = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                component.append(member)
                if member == unit:
                    break
            if len(component) > 1:
                found.append(sorted(component))

    sys.setrecursionlimit(10000)
    for unit in sorted(graph):
        if unit not in index:
            visit(unit)
    return found


def main():
    root = pathlib.Path(sys.argv[1])
    graph = units(root)
    if not graph:
        print(f"no units found under {root}", file=sys.stderr)
        return 2
    found = cycles(graph)
    for component in found:
        print("units that depend on each other: " + ", ".join(component))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
