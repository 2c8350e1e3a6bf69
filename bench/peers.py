"""Peer benchmarks: vexlar against pygame-ce and PyGLM (and `complex`), measured in one process.

Every row is one operation the libraries share, written the way each library spells it. Rounds
are interleaved: in each round the statements of a row are timed back to back, so a busy moment
of the machine hits all libraries alike; a statement's time is the best of its rounds.

    .venv/bin/python bench/peers.py [--peers-site DIR] [--quick] [--rounds N] [--json FILE] [--filter SUBSTR]

The peers live in their own venv (`scripts/peers-venv`, `make bench-peers`); its site-packages
folder is appended to sys.path, after the project venv's, so vexlar is always the installed one.

Columns: vs best peer = vexlar / min(pygame-ce, PyGLM), below 1 is a win; vs complex = vexlar /
complex where complex has the same operation. Frame rows are in µs per frame, all others in ns.

What is compared with what:
- The vector rows use 3-D vectors (v, w) unless they name Vector2.
- pygame-ce's vectors hold doubles; vexlar's and PyGLM's (`glm.vec2`, `glm.vec3`) hold singles.
- pygame-ce's rectangle is `pygame.FRect`, whose single-precision fields match vexlar's Rect
  (`pygame.Rect` holds ints). PyGLM has no rectangle or colour: those rows have no PyGLM column.
- Not shared, so not measured: `v *= 2.0` (vexlar's in-place product takes only a vector and
  raises TypeError for a number), the corner and mid-edge anchors `topleft`, `midbottom`, ...
  (vexlar's Rect has left/top/right/bottom, centerx/centery and center only), and in-place
  component-wise `v *= w` on pygame-ce (there it is the dot product, rebinding v to a float).
- Particle frames: 1,000 particles, each with a position and a velocity vector; one frame is
  `p.pos += p.vel * dt` for each particle, then a bounce (`p.vel = -p.vel`) when the position
  has left the arena. vexlar and pygame-ce test the arena with their rectangle's point test on a
  tuple, as a game would; PyGLM has no rectangle, so its frame tests the arena's edges, held in a
  `glm.vec4`, with chained comparisons: the same reads of the position, but no tuple and no call,
  so it does a little less work. The "integrate only" frames leave the test out and do exactly
  the same work on all three.

Before timing, each expression row is evaluated on every library and the results compared
(as tuples of floats where they are vectors, rectangles or colours): a row whose statements do
not compute the same thing stops the run.
"""
import argparse
import glob
import json
import math
import os
import random
import sys
import timeit
import warnings

HERE = os.path.dirname(os.path.abspath(__file__))
LIBS = ("vexlar", "pygame-ce", "PyGLM", "complex")
PEERS = ("pygame-ce", "PyGLM")
SAME = object()   # a peer spells the statement exactly as vexlar does


def default_peers_site():
    found = sorted(glob.glob(os.path.join(HERE, os.pardir, ".venv-peers", "lib", "python3*", "site-packages")))
    return os.path.normpath(found[0]) if found else None


def import_libraries(peers_site):
    """The three libraries. Each loads extension modules that have not declared free-threading
    support, so the interpreter re-enables its lock once; that warning is expected here."""
    if peers_site:
        sys.path.append(peers_site)
    os.environ.setdefault("PYGAME_HIDE_SUPPORT_PROMPT", "1")
    with warnings.catch_warnings():
        warnings.filterwarnings("ignore", category=RuntimeWarning, message=".*global interpreter lock")
        from vexlar.color.color import Color
        from vexlar.rect.rect import Rect
        from vexlar.vector2.vector2 import Vector2
        from vexlar.vector3.vector3 import Vector3
        try:
            import pygame
            import pygame.math
            from pyglm import glm
        except ImportError as e:
            sys.exit(f"cannot import the peers ({e}); build them with `make bench-peers` or scripts/peers-venv, "
                     f"or pass --peers-site")
    return {"vexlar": (Vector2, Vector3, Rect, Color), "pygame": pygame, "glm": glm}


#-------------------------------------------------------------------------------------------
# The particle frames
#-------------------------------------------------------------------------------------------

PARTICLES = 1000
ARENA = (0.0, 0.0, 640.0, 480.0)   # x, y, width, height
DT = 1.0 / 60.0


class Particle:
    __slots__ = ("pos", "vel")

    def __init__(self, pos, vel):
        self.pos, self.vel = pos, vel


# One source for every library's frame: only the arena test differs, so the loops compile to
# the same code.
FRAME = """
def frame(particles, arena, dt):
    for p in particles:
        p.pos += p.vel * dt
        if not ({inside}):
            p.vel = -p.vel

def integrate(particles, dt):
    for p in particles:
        p.pos += p.vel * dt
"""
INSIDE = {
    "vexlar": "arena.collide_point((p.pos.x, p.pos.y))",
    "pygame-ce": "arena.collidepoint((p.pos.x, p.pos.y))",
    "PyGLM": "arena.x <= p.pos.x <= arena.z and arena.y <= p.pos.y <= arena.w",
}


def particles(vector, dims, seed):
    """The same particles for every library: positions inside the arena, speeds up to 120/s."""
    rng = random.Random(seed)
    x, y, w, h = ARENA
    made = []
    for _ in range(PARTICLES):
        pos = [rng.uniform(x, x + w), rng.uniform(y, y + h), rng.uniform(-100.0, 100.0)][:dims]
        vel = [rng.uniform(-120.0, 120.0) for _ in range(dims)]
        made.append(Particle(vector(*pos), vector(*vel)))
    return made


def add_frames(ns, lib, vec2, vec3, arena):
    exec(FRAME.format(inside=INSIDE[lib]), ns)
    ns.update(arena=arena, dt=DT, parts2=particles(vec2, 2, 2), parts3=particles(vec3, 3, 3),
              drift2=particles(vec2, 2, 4), drift3=particles(vec3, 3, 5))


#-------------------------------------------------------------------------------------------
# Namespaces: the same names bound to each library's objects
#-------------------------------------------------------------------------------------------

def namespaces(libs):
    Vector2, Vector3, Rect, Color = libs["vexlar"]
    pg, glm = libs["pygame"], libs["glm"]
    spaces = {}
    for lib, V2, V3, R, C in (("vexlar", Vector2, Vector3, Rect, Color),
                              ("pygame-ce", pg.math.Vector2, pg.math.Vector3, pg.FRect, pg.Color),
                              ("PyGLM", glm.vec2, glm.vec3, None, None)):
        ns = {"V2": V2, "V3": V3, "glm": glm,
              "v": V3(1.0, 2.0, 3.0), "w": V3(4.0, 5.0, 6.0),
              "p": V2(1.0, 2.0), "q": V2(3.0, 4.0),
              # written to by their rows only, so that the other rows read unchanging values
              "u": V3(1.0, 2.0, 3.0), "m": V3(1.0, 2.0, 3.0), "ones": V3(1.0, 1.0, 1.0), "t": V3(1.0, 2.0, 3.0)}
        if R is not None:
            ns.update(Rect=R, r=R(1.0, 2.0, 10.0, 10.0), other=R(5.0, 5.0, 10.0, 10.0), mr=R(1.0, 2.0, 10.0, 10.0),
                      vp=V2(5.0, 5.0), Color=C, c=C(10, 20, 30), d=C(200, 100, 50, 128))
            arena = R(*ARENA)
        else:
            x, y, w, h = ARENA
            arena = glm.vec4(x, y, x + w, y + h)
        add_frames(ns, lib, V2, V3, arena)
        spaces[lib] = ns
    spaces["complex"] = {"a": complex(1.0, 2.0), "b": complex(3.0, 4.0)}
    return spaces


#-------------------------------------------------------------------------------------------
# The rows: (case, vexlar, pygame-ce, PyGLM, complex, note); None where a library has no such
# operation, SAME where a peer's statement is vexlar's.
#-------------------------------------------------------------------------------------------

CASES = [
    ("Vector2(1.0, 2.0)", "V2(1.0, 2.0)", SAME, SAME, "complex(1.0, 2.0)", "pygame-ce stores doubles"),
    ("Vector3(1.0, 2.0, 3.0)", "V3(1.0, 2.0, 3.0)", SAME, SAME, "complex(1.0, 2.0)", "pygame-ce stores doubles"),
    ("v + w", "v + w", SAME, SAME, "a + b", ""),
    ("v - w", "v - w", SAME, SAME, "a - b", ""),
    ("v * 2.0", "v * 2.0", SAME, SAME, "a * 2.0", ""),
    ("v += w", "u += w", SAME, SAME, None, "in place, no allocation"),
    ("v *= w (component-wise)", "m *= ones", None, SAME, None,
     "pygame-ce: v *= w is the dot product, rebinding v to a float"),
    ("-v", "-v", SAME, SAME, "-a", ""),
    ("v.x", "v.x", SAME, SAME, "a.real", ""),
    ("v.x = 1.0", "t.x = 1.0", SAME, SAME, None, ""),
    ("Vector2 p.x", "p.x", SAME, SAME, "a.real", ""),
    ("v.dot(w)", "v.dot(w)", SAME, "glm.dot(v, w)", None, ""),
    ("v.cross(w)", "v.cross(w)", SAME, "glm.cross(v, w)", None, ""),
    ("v.length", "v.length", "v.length()", "glm.length(v)", "abs(a)",
     "vexlar: a property; pygame-ce: a method; PyGLM: a function"),
    ("v.get_normalized()", "v.get_normalized()", "v.normalize()", "glm.normalize(v)", None,
     "each returns a new vector"),
    ("v.distance_to(w)", "v.distance_to(w)", SAME, "glm.distance(v, w)", None,
     "PyGLM computes in single precision, vexlar sums squares in double"),
    ("v == w", "v == w", SAME, SAME, "a == b", ""),
    ("v[1]", "v[1]", SAME, SAME, None, ""),
    ("tuple(v)", "tuple(v)", SAME, SAME, None, ""),
    ("x, y, z = v", "x, y, z = v", SAME, SAME, None, ""),
    ("v.x, v.y, v.z (reference)", "v.x, v.y, v.z", SAME, SAME, None, "three reads and a tuple, beside unpacking"),
    ("Rect(1.0, 2.0, 3.0, 4.0)", "Rect(1.0, 2.0, 3.0, 4.0)", SAME, None, None, "pygame-ce: FRect"),
    ("r.collide_point((5.0, 5.0))", "r.collide_point((5.0, 5.0))", "r.collidepoint((5.0, 5.0))", None, None,
     "the right and bottom edges are inside for vexlar, outside for pygame-ce"),
    ("r.collide_point(Vector2)", "r.collide_point(vp)", "r.collidepoint(vp)", None, None, "the vector made beforehand"),
    ("r.collide_rect(other)", "r.collide_rect(other)", "r.colliderect(other)", None, None, ""),
    ("r.center", "r.center", SAME, None, None, "vexlar returns a Vector2, pygame-ce a tuple"),
    ("r.center = (5.0, 5.0)", "mr.center = (5.0, 5.0)", SAME, None, None, ""),
    ("r.right = 5.0", "mr.right = 5.0", SAME, None, None, ""),
    ("Color(10, 20, 30)", "Color(10, 20, 30)", SAME, None, None, ""),
    ("c.r", "c.r", SAME, None, None, ""),
    ("c == d", "c == d", SAME, None, None, ""),
    ("c.normalize()", "c.normalize()", SAME, None, None, "vexlar returns a Vector4, pygame-ce a tuple"),
    ("particle frame 2-D (µs)", "frame(parts2, arena, dt)", SAME, SAME, None,
     "PyGLM: edges compared inline, no rectangle"),
    ("particle frame 3-D (µs)", "frame(parts3, arena, dt)", SAME, SAME, None,
     "PyGLM: edges compared inline, no rectangle"),
    ("particle frame 2-D, integrate only (µs)", "integrate(drift2, dt)", SAME, SAME, None, ""),
    ("particle frame 3-D, integrate only (µs)", "integrate(drift3, dt)", SAME, SAME, None, ""),
]


def statements(case):
    label, ours, pg, gl, cx, note = case
    pick = lambda s: ours if s is SAME else s
    return {"vexlar": ours, "pygame-ce": pick(pg), "PyGLM": pick(gl), "complex": cx}


def is_frame(label):
    return label.startswith("particle frame")


#-------------------------------------------------------------------------------------------
# Agreement: the statements of a row compute the same thing
#-------------------------------------------------------------------------------------------

def comparable(value):
    if isinstance(value, (bool, int, float)):
        return (float(value),)
    return tuple(float(x) for x in value)


def check_agreement(cases, spaces):
    faults = []
    for case in cases:
        stmts = statements(case)
        results = {}
        for lib in ("vexlar",) + PEERS:
            stmt = stmts[lib]
            if stmt is None or is_frame(case[0]):
                continue
            try:
                code = compile(stmt, "<row>", "eval")
            except SyntaxError:
                continue   # an assignment: nothing to compare
            results[lib] = comparable(eval(code, spaces[lib]))
        ours = results.pop("vexlar", None)
        for lib, theirs in results.items():
            if len(theirs) != len(ours) or not all(math.isclose(a, b, rel_tol=1e-5, abs_tol=1e-6)
                                                    for a, b in zip(ours, theirs)):
                faults.append(f"{case[0]}: vexlar gives {ours}, {lib} gives {theirs}")
    if any(is_frame(case[0]) for case in cases):
        faults += frame_faults(spaces)
    if faults:
        sys.exit("the statements of these rows disagree:\n  " + "\n  ".join(faults))


def frame_faults(spaces, frames=30):
    """Half a second of frames on fresh particles: every library ends with the same positions
    (within single precision) after the same bounces."""
    faults = []
    for dims, vec in ((2, "V2"), (3, "V3")):
        ends, bounces = {}, {}
        for lib in ("vexlar",) + PEERS:
            ns = spaces[lib]
            parts = particles(ns[vec], dims, 11)
            start = [comparable(p.vel) for p in parts]
            for _ in range(frames):
                ns["frame"](parts, ns["arena"], DT)
            ends[lib] = [comparable(p.pos) for p in parts]
            bounces[lib] = sum(comparable(p.vel) != v for p, v in zip(parts, start))
        if not bounces["vexlar"]:
            faults.append(f"particle frame {dims}-D: no particle bounced, the arena test is not exercised")
        for lib in PEERS:
            close = all(math.isclose(a, b, rel_tol=1e-4, abs_tol=1e-3)
                        for ours, theirs in zip(ends["vexlar"], ends[lib]) for a, b in zip(ours, theirs))
            if bounces[lib] != bounces["vexlar"] or not close:
                faults.append(f"particle frame {dims}-D: {lib} ends elsewhere than vexlar "
                              f"({bounces[lib]} bounced particles against {bounces['vexlar']})")
    return faults


#-------------------------------------------------------------------------------------------
# Timing
#-------------------------------------------------------------------------------------------

def calibrate(timer, target):
    """Executions per measurement so that one measurement takes about `target` seconds."""
    number = 1
    while True:
        elapsed = timer.timeit(number)
        if elapsed >= target / 4 or number >= 1 << 24:
            return max(1, round(number * target / max(elapsed, 1e-9)))
        number *= 4


def timer(stmt, ns):
    # The in-place rows rebind their target, which must stay the namespace's object.
    return timeit.Timer(stmt, setup="global u, m", globals=ns)


# Short measurements, several per statement and round: on a machine shared with other work a
# statement often runs at half speed for a while, and the more short windows there are, the
# likelier some of them are undisturbed.
REPEAT = 4


def run(cases, libs, rounds, target):
    """Each round times fresh objects with freshly compiled statements. A row's statements run
    back to back, the rows and the libraries within a row in a new random order each round, so
    that neither the objects' places in memory nor what ran just before decide a row."""
    spaces = namespaces(libs)
    groups = []   # per row: (row index, lib, statement, number)
    for i, case in enumerate(cases):
        groups.append([(i, lib, stmt, calibrate(timer(stmt, spaces[lib]), target))
                       for lib, stmt in statements(case).items() if stmt is not None])
    best = {}
    order = random.Random(1)
    for _ in range(rounds):
        spaces = namespaces(libs)
        order.shuffle(groups)
        for group in groups:
            order.shuffle(group)
            for i, lib, stmt, number in group:
                t = min(timer(stmt, spaces[lib]).repeat(REPEAT, number)) / number
                best[i, lib] = min(t, best.get((i, lib), math.inf))
    rows = []
    for i, case in enumerate(cases):
        label, note = case[0], case[5]
        scale = 1e6 if is_frame(label) else 1e9
        times = {lib: best[i, lib] * scale if (i, lib) in best else None for lib in LIBS}
        peers = [times[lib] for lib in PEERS if times[lib] is not None]
        rows.append({
            "case": label,
            "unit": "us" if is_frame(label) else "ns",
            "statements": statements(case),
            "times": times,
            "vs_best_peer": times["vexlar"] / min(peers) if peers else None,
            "vs_complex": times["vexlar"] / times["complex"] if times["complex"] else None,
            "note": note,
        })
    return rows


def table(rows):
    cell = lambda t: "—" if t is None else f"{t:.1f}"
    ratio = lambda r: "—" if r is None else f"{r:.2f}"
    lines = ["| case | vexlar ns | pygame-ce ns | PyGLM ns | complex ns | vs best peer | vs complex | note |",
             "|---|---:|---:|---:|---:|---:|---:|---|"]
    for r in rows:
        t = r["times"]
        lines.append(f"| `{r['case']}` | {cell(t['vexlar'])} | {cell(t['pygame-ce'])} | {cell(t['PyGLM'])} | "
                     f"{cell(t['complex'])} | {ratio(r['vs_best_peer'])} | {ratio(r['vs_complex'])} | {r['note']} |")
    return "\n".join(lines)


def versions():
    import importlib.metadata as md
    out = []
    for dist in ("vexlar", "pygame-ce", "PyGLM"):
        try:
            out.append(f"{dist} {md.version(dist)}")
        except md.PackageNotFoundError:
            out.append(f"{dist} (version unknown)")
    return ", ".join(out)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--peers-site", default=default_peers_site(),
                        help="site-packages folder of the peers' venv (default: .venv-peers)")
    parser.add_argument("--quick", action="store_true", help="fewer, shorter rounds (a smoke run)")
    parser.add_argument("--rounds", type=int, help="rounds per statement (default 25, quick 5)")
    parser.add_argument("--json", help="also write the rows to this file")
    parser.add_argument("--filter", help="only the rows whose case contains this text (any case)")
    args = parser.parse_args(argv)
    rounds = args.rounds or (5 if args.quick else 25)
    target = 0.0005 if args.quick else 0.001   # seconds per measurement
    libs = import_libraries(args.peers_site)
    cases = [c for c in CASES if not args.filter or args.filter.lower() in c[0].lower()]
    if not cases:
        sys.exit(f"no row matches {args.filter!r}")
    check_agreement(cases, namespaces(libs))
    rows = run(cases, libs, rounds, target)
    print(f"Python {sys.version.split()[0]}, GIL enabled: {sys._is_gil_enabled()}; {versions()}; "
          f"best of {rounds} interleaved rounds")
    print(table(rows))
    if args.json:
        with open(args.json, "w") as f:
            json.dump({"python": sys.version, "gil_enabled": sys._is_gil_enabled(), "rounds": rounds,
                       "rows": rows}, f, indent=2, ensure_ascii=False)


if __name__ == "__main__":
    main()
