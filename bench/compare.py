"""Before and after: the same statements timed against two builds of the package, in alternating
fresh processes, so that both are measured in one run on the same machine state.

    .venv/bin/python bench/compare.py OLD_SITE [NEW_SITE] [--rounds N]

OLD_SITE and NEW_SITE are folders that hold a `vexlar` package (and its `vexlar.libs`), e.g. a
copy of site-packages taken before a change; NEW_SITE defaults to the installed package. The
ratio is new / old per statement (below 1 is faster), from the best time of each side.
"""
import argparse
import json
import os
import subprocess
import sys

SETUP = """
from vexlar.vector2.vector2 import Vector2
from vexlar.vector3.vector3 import Vector3
from vexlar.vector4.vector4 import Vector4
from vexlar.rect.rect import Rect
from vexlar.color.color import Color
from vexlar.colors.colors import colors
v, w = Vector3(1.0, 2.0, 3.0), Vector3(4.0, 5.0, 6.0)
p = Vector2(1.0, 2.0)
q = Vector4(1.0, 2.0, 3.0, 4.0)
r, other = Rect(1.0, 2.0, 10.0, 10.0), Rect(5.0, 5.0, 10.0, 10.0)
c, d = Color(10, 20, 30), Color(200, 100, 50, 128)
"""

STATEMENTS = [
    "Vector3(1.0, 2.0, 3.0)", "Vector2(1.0, 2.0)", "Vector3((1.0, 2.0, 3.0))", "Vector3.from_xyz(1.0, 2.0, 3.0)",
    "v + w", "v * 2.0", "-v", "u = v; u += w", "v == w",
    "v.x", "v.x = 1.5", "v.zyx", "v.length", "v[1]", "x, y, z = v",
    "v.dot(w)", "v.cross(w)", "v.distance_to(w)", "v.get_tuple()", "v.get_normalized()", "v.to_abs()", "v.copy()",
    "p.dot(p)", "q.get_tuple()",
    "Rect(1.0, 2.0, 3.0, 4.0)", "Rect((1.0, 2.0), (3.0, 4.0))", "r.x", "r.w = 3.0", "r.center", "r[2]",
    "r.get_width()", "r.collide_point((5.0, 5.0))", "r.collide_point(p)", "r.collide_rect(other)",
    "r.collide_rect_rect(other)", "r.collide_point_tuple((5.0, 5.0))", "r.get_vector4()",
    "Color(1, 2, 3)", "Color(1, 2, 3, a=4)", "c.r", "c.g = 7", "c.to_int()", "c.tint(d)", "c.fade(0.5)",
    "c.normalize()", "tuple(c)", "colors.Red", "colors.Red = c",
]

CHILD = """
import json, sys, timeit, warnings
warnings.simplefilter("ignore")
ns = {}
exec(SETUP, ns)
number = NUMBER
out = {}
for stmt in STATEMENTS:
    t = timeit.Timer(stmt, globals=ns)
    out[stmt] = min(t.repeat(repeat=3, number=number)) / number * 1e9
print(json.dumps(out))
"""


def measure(site, number):
    code = CHILD.replace("SETUP", repr(SETUP)).replace("STATEMENTS", repr(STATEMENTS)).replace("NUMBER", str(number))
    env = dict(os.environ, PYTHONPATH=site)
    done = subprocess.run([sys.executable, "-c", code], env=env, capture_output=True, text=True)
    if done.returncode:
        sys.exit(f"measuring {site or 'the installed package'} failed:\n{done.stderr}")
    return json.loads(done.stdout)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("old")
    parser.add_argument("new", nargs="?", default="")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--number", type=int, default=100_000)
    args = parser.parse_args()
    best = {"old": {}, "new": {}}
    for _ in range(args.rounds):
        for side, site in (("old", args.old), ("new", args.new)):
            for stmt, ns in measure(site, args.number).items():
                best[side][stmt] = min(ns, best[side].get(stmt, float("inf")))
    print("| statement | before ns | after ns | after / before |")
    print("|---|---:|---:|---:|")
    for stmt in STATEMENTS:
        old, new = best["old"][stmt], best["new"][stmt]
        print(f"| `{stmt}` | {old:.1f} | {new:.1f} | {new / old:.2f} |")


if __name__ == "__main__":
    main()
