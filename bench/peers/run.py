#!/usr/bin/env python3
"""Runs the side-by-side scenes of make_scenes.py in LOVE and velmora under one
Xvfb server and writes a markdown table of milliseconds per frame and the
ratio velmora / LOVE (below 1: velmora is faster).

usage: run.py --velmora BUILD/velmora [--luajit BUILD_LUAJIT/velmora]
              [--runs 3] [--out RESULTS.md] [--only NAME,NAME]

Runs are interleaved: every round runs every engine once on every scene, one
right after the other, starting with another engine each round, so a machine
that gets busier or quieter during the run shifts all columns alike. Times are
the medians of the rounds; a ratio is the median of the rounds' own ratios
(each taken between runs made seconds apart), which a shared machine's swings
disturb far less than a ratio of medians. LOVE has no headless mode; velmora's
headless columns are compared with LOVE's window too.
"""
import argparse
import datetime
import os
import platform
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))

# name, warm-up frames, timed frames. Each timed run lasts a second or more:
# a shorter one is decided by whatever else the machine did in that moment.
SCENES = [
    ("sprites-1000", 20, 500),
    ("sprites-10000", 10, 80),
    ("sprites-50000", 5, 20),
    ("clips-1000", 20, 500),
    ("tweens-1000", 20, 500),
    ("physics-200", 20, 500),
    ("physics-200-reads", 20, 500),
    ("physics-1000", 20, 250),
    ("physics-1000-reads", 20, 250),
    ("labels-500", 20, 500),
]

TIME_RE = re.compile(r"([0-9.]+) ms/frame")


def start_xvfb():
    """A private Xvfb on the first free display number from 90 on."""
    for number in range(90, 140):
        if os.path.exists("/tmp/.X%d-lock" % number):
            continue
        proc = subprocess.Popen(["Xvfb", ":%d" % number, "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(50):
            if os.path.exists("/tmp/.X11-unix/X%d" % number):
                return proc, ":%d" % number
            if proc.poll() is not None:
                break
            time.sleep(0.1)
        if proc.poll() is None:
            proc.terminate()
            proc.wait()
    sys.exit("run.py: cannot start Xvfb")


def run_one(cmd, cwd, env, timeout):
    try:
        done = subprocess.run(cmd, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=timeout, text=True)
    except subprocess.TimeoutExpired:
        return None, "timed out"
    match = TIME_RE.search(done.stdout)
    if done.returncode != 0 or not match:
        return None, (done.stdout + done.stderr).strip().splitlines()[-1:] or ["exit %d" % done.returncode]
    return float(match.group(1)), None


def engine_commands(args):
    """(column, builder) pairs; a builder gives the command for a scene."""
    out = [("LÖVE", lambda scene, warm, frames, root: (["love", os.path.join(root, "love", scene)], True))]

    def velmora(binary, headless, compiled=False):
        def build(scene, warm, frames, root):
            cmd = [binary, "--unpaced", "--dt", "0.02", "--frames", str(warm + frames), "--stats", str(warm), "--no-overlay"]
            if headless:
                cmd.append("--headless")
            if compiled:
                # LuaJIT compiles only without the script time limit (LOVE
                # has none either); see docs/performance.md.
                cmd += ["--script-timeout", "0"]
            return cmd + ["."], False
        return build

    out.append(("velmora window", velmora(args.velmora, False)))
    out.append(("velmora headless", velmora(args.velmora, True)))
    if args.luajit:
        out.append(("velmora window (LuaJIT)", velmora(args.luajit, False, True)))
        out.append(("velmora headless (LuaJIT)", velmora(args.luajit, True, True)))
    return out


def player_arguments(parser):
    """The options both runners take: the players, the scenes, the table's file."""
    parser.add_argument("--velmora", required=True)
    parser.add_argument("--luajit")
    parser.add_argument("--only")
    parser.add_argument("--out")


def table_head(columns, unit):
    """The markdown header of a table with LOVE first and a ratio after each other column."""
    header = ["scene", "%s %s" % (columns[0], unit)]
    for c in columns[1:]:
        header += ["%s %s" % (c, unit), "ratio"]
    return ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]


def need_tools(program, tools):
    for tool in tools:
        if not shutil.which(tool):
            sys.exit("%s: %s not found (scripts/install-deps installs it)" % (program, tool))


def absolute_players(args):
    """--velmora and --luajit as absolute paths: the runs start in the scenes' folders."""
    args.velmora = os.path.abspath(args.velmora)
    if args.luajit:
        args.luajit = os.path.abspath(args.luajit)


def chosen_scenes(only, default):
    """The scenes --only names (any of SCENES), else the default list."""
    if not only:
        return default
    wanted = [name for name in only.split(",") if name]
    known = [s[0] for s in SCENES]
    unknown = [name for name in wanted if name not in known]
    if unknown or not wanted:
        sys.exit("%s: --only: no scene named %s (the scenes: %s)"
                 % (os.path.basename(sys.argv[0]), ", ".join("'%s'" % n for n in unknown) or "''", ", ".join(known)))
    return [s for s in SCENES if s[0] in wanted]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    player_arguments(parser)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--timeout", type=float, default=300.0)
    args = parser.parse_args()
    if args.runs < 1:
        sys.exit("run.py: --runs must be at least 1")
    absolute_players(args)
    need_tools("run.py", ("love", "Xvfb"))
    scenes = chosen_scenes(args.only, SCENES)
    root = tempfile.mkdtemp(prefix="velmora-peers-")
    subprocess.run([sys.executable, os.path.join(HERE, "make_scenes.py"), root], check=True)
    xvfb, display = start_xvfb()
    engines = engine_commands(args)
    times = {}
    rounds = {}
    failures = {}
    try:
        env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy")
        env.pop("WAYLAND_DISPLAY", None)
        for r in range(args.runs):
            for scene, warm, frames in scenes:
                shift = r % len(engines)
                for column, build in engines[shift:] + engines[:shift]:
                    cmd, is_love = build(scene, warm, frames, root)
                    cwd = os.path.join(root, "love" if is_love else "velmora", scene)
                    run_env = dict(env, BENCH_WARMUP=str(warm), BENCH_FRAMES=str(frames))
                    ms, error = run_one(cmd, cwd, run_env, args.timeout)
                    rounds.setdefault((scene, column), {})[r] = ms
                    if ms is None:
                        failures[(scene, column)] = error
                        print("round %d %-20s %-26s failed: %s" % (r + 1, scene, column, error), flush=True)
                    else:
                        times.setdefault((scene, column), []).append(ms)
                        print("round %d %-20s %-26s %8.3f ms/frame" % (r + 1, scene, column, ms), flush=True)
    finally:
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(root, ignore_errors=True)

    columns = [c for c, _ in engines]
    lines = []
    lines.append("# velmora and LÖVE side by side")
    lines.append("")
    lines.append("Written by `make bench-peers` (bench/peers/run.py) on %s, %s, %d cores; "
                 "one Xvfb, Mesa llvmpipe, %d interleaved rounds. Milliseconds per frame (medians); "
                 "the ratio is velmora / LÖVE (below 1: velmora is faster), the median of each round's "
                 "own ratio. LÖVE has no headless mode: the headless columns are compared with LÖVE's "
                 "window."
                 % (datetime.datetime.utcnow().strftime("%Y-%m-%d %H:%M UTC"), platform.node() or "this machine",
                    os.cpu_count() or 0, args.runs))
    lines.append("")
    lines += table_head(columns, "ms")
    worst = 0.0
    for scene, _, _ in scenes:
        love = times.get((scene, columns[0]))
        love_ms = statistics.median(love) if love else None
        row = [scene, "%.2f" % love_ms if love_ms else "failed"]
        for c in columns[1:]:
            t = times.get((scene, c))
            if not t:
                row += ["failed", ""]
                continue
            ms = statistics.median(t)
            paired = [rounds[(scene, c)][r] / rounds[(scene, columns[0])][r]
                      for r in range(args.runs)
                      if rounds.get((scene, c), {}).get(r) and rounds.get((scene, columns[0]), {}).get(r)]
            ratio = statistics.median(paired) if paired else None
            if ratio:
                worst = max(worst, ratio)
            row += ["%.2f" % ms, "%.2f" % ratio if ratio else ""]
        lines.append("| " + " | ".join(row) + " |")
    lines.append("")
    lines.append("Worst ratio: %.2f." % worst)
    for (scene, column), error in sorted(failures.items()):
        lines.append("")
        lines.append("- %s, %s: a run failed: %s" % (scene, column, error))
    text = "\n".join(lines) + "\n"
    print()
    print(text)
    if args.out:
        with open(args.out, "w") as f:
            f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
