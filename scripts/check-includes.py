#!/usr/bin/env python3
"""Checks the layers: declared dependencies and every #include "..." of src/.

Each library has a layer (its row in cmake/Layers.cmake); a library may
depend only on libraries of its own layer or below, and no two top-level
folders of src/ may include each other. A file belongs to the library that compiles it (a header: the library of its
folder, or of the source file of the same name there). It may include files
of its own library, of the libraries it names as dependencies, and of what
those export in turn; anything else is an upward or undeclared include.

    check-includes.py ROOT LIBRARY_MAP      (the map is written by CMake)
Prints each offending include and exits 1 when there is any.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def read_map(path):
    libs = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line:
                continue
            name, folder, sources, public, private, layer = (line.split("|") + ["", "", ""])[:6]
            index, _, layer_name = layer.partition(" ")
            libs[name] = {
                "dir": folder,
                "layer": int(index) if index.isdigit() else None,
                "layer_name": layer_name,
                "sources": set(sources.split()),
                "public": set(public.split()),
                "private": set(private.split()),
            }
    return libs


def exported(libs, name, memo):
    """The library and everything its public dependencies export."""
    if name in memo:
        return memo[name]
    memo[name] = {name}
    found = {name}
    for dep in libs.get(name, {}).get("public", ()):
        found |= exported(libs, dep, memo)
    memo[name] = found
    return found


def reachable(libs, name, memo):
    seen = {name}
    for dep in libs[name]["public"] | libs[name]["private"]:
        seen |= exported(libs, dep, memo)
    return seen


def owners(libs, path):
    """The libraries a file under src/ belongs to."""
    direct = [n for n, lib in libs.items() if path in lib["sources"]]
    if direct:
        return direct
    folder, base = os.path.split(path)
    stem = os.path.splitext(base)[0]
    here = [n for n, lib in libs.items() if lib["dir"] == folder]
    by_stem = [n for n in here
               if any(os.path.splitext(os.path.basename(s))[0] == stem for s in libs[n]["sources"])]
    if by_stem:
        return by_stem
    # A header no source of its folder shares a name with: the lowest library
    # of the folder owns it (the others build on that one).
    here.sort(key=lambda n: len(libs[n]["public"] | libs[n]["private"]))
    return here[:1]


def upward_dependencies(libs):
    """Declared dependencies on a library of a higher layer."""
    problems = []
    for name in sorted(libs):
        lib = libs[name]
        if lib["layer"] is None:
            problems.append(f"{name}: has no layer")
            continue
        for dep in sorted(lib["public"] | lib["private"]):
            theirs = libs.get(dep)
            if theirs and theirs["layer"] is not None and theirs["layer"] > lib["layer"]:
                problems.append(f"{name} ({lib['layer_name']}) depends on {dep} of the higher layer "
                                f"{theirs['layer_name']}")
    return problems


def mutual_folders(includes):
    """Top-level folders of src/ that include each other: each must be a layer
    (or a stack of layers) of its own, so one of the two directions is wrong
    even when both are declared."""
    between = {}
    for source, target in includes:
        a, b = source.split("/")[1], target.split("/")[1]
        if a != b:
            between.setdefault((a, b), []).append(f"{source} -> {target}")
    problems = []
    for (a, b), edges in sorted(between.items()):
        if a < b and (b, a) in between:
            problems.append(f"src/{a} and src/{b} include each other: {edges[0]}; {between[(b, a)][0]}")
    return problems


def main():
    root, map_path = sys.argv[1], sys.argv[2]
    libs = read_map(map_path)
    memo = {}
    problems = upward_dependencies(libs)
    includes = []
    src = os.path.join(root, "src")
    for folder, _, files in os.walk(src):
        for f in sorted(files):
            if not f.endswith((".h", ".cpp")):
                continue
            rel = os.path.relpath(os.path.join(folder, f), root)
            mine = owners(libs, rel)
            if not mine:
                problems.append(f"{rel}: no library owns this file")
                continue
            allowed = set()
            for m in mine:
                allowed |= reachable(libs, m, memo)
            with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as text:
                for target in INCLUDE.findall(text.read()):
                    target_rel = os.path.join("src", target)
                    if not os.path.exists(os.path.join(root, target_rel)):
                        continue  # a generated or third-party header
                    includes.append((rel, target_rel))
                    theirs = owners(libs, target_rel)
                    if theirs and not allowed.intersection(theirs):
                        problems.append(f"{rel}: includes \"{target}\" of {'/'.join(theirs)}, "
                                        f"which {'/'.join(mine)} does not depend on")
    problems += mutual_folders(includes)
    for p in problems:
        print(p)
    if problems:
        print(f"includes: {len(problems)} upward dependency(ies) or include(s) outside the declared dependencies")
        return 1
    print("includes: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
