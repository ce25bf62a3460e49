#!/usr/bin/env python3
"""The include check on a tiny tree: a dependency or include that runs up the
layers must fail it, while the same shape pointing down passes."""
import os
import subprocess
import sys
import tempfile

CHECK = sys.argv[1]

# (case, library map lines, files {path: text}, expected exit status, expected text)
CASES = [
    ("downward dependency and include",
     ["velnora_low|src/low|src/low/low.cpp|||0 low",
      "velnora_high|src/high|src/high/high.cpp|velnora_low||1 high"],
     {"src/high/high.cpp": '#include "low/low.h"\n'}, 0, "includes: ok"),
    ("same layer",
     ["velnora_a|src/a|src/a/a.cpp|velnora_b||0 low",
      "velnora_b|src/b|src/b/b.cpp|||0 low"],
     {"src/a/a.cpp": '#include "b/b.h"\n'}, 0, "includes: ok"),
    ("declared upward dependency",
     ["velnora_low|src/low|src/low/low.cpp|velnora_high||0 low",
      "velnora_high|src/high|src/high/high.cpp|||1 high"],
     {}, 1, "velnora_low (low) depends on velnora_high of the higher layer high"),
    ("private upward dependency",
     ["velnora_low|src/low|src/low/low.cpp||velnora_high|0 low",
      "velnora_high|src/high|src/high/high.cpp|||1 high"],
     {}, 1, "of the higher layer high"),
    ("upward include without a dependency",
     ["velnora_low|src/low|src/low/low.cpp|||0 low",
      "velnora_high|src/high|src/high/high.cpp|||1 high"],
     {"src/low/low.cpp": '#include "high/high.h"\n'}, 1, 'includes "high/high.h" of velnora_high'),
    ("folders that include each other within one layer",
     ["velnora_a|src/a|src/a/a.cpp|velnora_b||0 low",
      "velnora_b|src/b|src/b/b.cpp|velnora_a||0 low"],
     {"src/a/a.cpp": '#include "b/b.h"\n', "src/b/b.cpp": '#include "a/a.h"\n'}, 1,
     "src/a and src/b include each other"),
    ("library without a layer",
     ["velnora_low|src/low|src/low/low.cpp|||"], {}, 1, "velnora_low: has no layer"),
]

failed = 0
for name, lines, files, status, text in CASES:
    with tempfile.TemporaryDirectory() as root:
        base = {}
        for line in lines:
            source = line.split("|")[2]
            base[source] = ""
            base[source[:-4] + ".h"] = ""
        base.update(files)
        for path, body in base.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(body)
        map_path = os.path.join(root, "map.txt")
        with open(map_path, "w") as f:
            f.write("\n".join(lines) + "\n")
        run = subprocess.run([sys.executable, CHECK, root, map_path], capture_output=True, text=True)
        if run.returncode != status or text not in run.stdout:
            failed += 1
            print(f"FAIL {name}: status {run.returncode}, output:\n{run.stdout}{run.stderr}")
        else:
            print(f"ok   {name}")
sys.exit(1 if failed else 0)
