#!/usr/bin/env python3
"""Counts the instructions LOVE and velmora execute per frame of the
side-by-side scenes (make_scenes.py), under valgrind's callgrind, with llvmpipe
rasterising on the drawing thread (LP_NUM_THREADS=0) so the drawing is
counted as well as the scripts, the physics and the driver.

usage: count.py --velmora BUILD/velmora [--luajit BUILD_LUAJIT/velmora]
                [--frames 40] [--jobs N] [--only NAME,NAME] [--out COUNTS.md]

Times on a shared machine move with whatever else it runs (see run.py);
counts do not. They measure the work a frame takes, not how long it waits:
with the rasteriser's threads running beside the scripts, a frame in run.py
can take less time than its count says, or more on a busy machine. Each
engine plays a scene twice, the warm-up plus F frames and the warm-up plus 2F;
the difference is F steady frames, start-up and exit cancelled. velmora plays
headless; LOVE in a window of a private Xvfb (it has no other way), whose
present the count includes.
"""
import argparse
import concurrent.futures
import datetime
import os
import re
import shutil
import subprocess
import sys
import tempfile

import run

REFS_RE = re.compile(r"I\s+refs:\s+([0-9,]+)")
# Under callgrind a frame takes 50-100 times longer: the big sprite scenes
# would take hours, and their cost is the rasteriser's in both engines.
DEFAULT_SCENES = [s for s in run.SCENES if s[0] not in ("sprites-10000", "sprites-50000")]


def count_one(cmd, cwd, env, timeout):
    """Instructions of one run (all its processes), or None and why."""
    with tempfile.TemporaryDirectory(prefix="velmora-count-") as out:
        full = ["valgrind", "--tool=callgrind", "--callgrind-out-file=" + os.path.join(out, "cg.%p")] + cmd
        try:
            done = subprocess.run(full, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                  timeout=timeout, text=True)
        except subprocess.TimeoutExpired:
            return None, "timed out"
    refs = [int(m.replace(",", "")) for m in REFS_RE.findall(done.stderr)]
    if done.returncode != 0 or not refs:
        return None, (done.stdout + done.stderr).strip().splitlines()[-1:] or ["exit %d" % done.returncode]
    return sum(refs), None


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    run.player_arguments(parser)
    parser.add_argument("--frames", type=int, default=40)
    parser.add_argument("--jobs", type=int, default=max(1, (os.cpu_count() or 2) // 2))
    parser.add_argument("--timeout", type=float, default=3600.0)
    args = parser.parse_args()
    if args.frames < 1:
        sys.exit("count.py: --frames must be at least 1")
    run.need_tools("count.py", ("love", "Xvfb", "valgrind"))
    run.absolute_players(args)
    scenes = run.chosen_scenes(args.only, DEFAULT_SCENES)

    # The same commands as the timed runs, without the window columns.
    engines = [(c, b) for c, b in run.engine_commands(args) if c == "LÖVE" or "headless" in c]
    root = tempfile.mkdtemp(prefix="velmora-peers-")
    subprocess.run([sys.executable, os.path.join(run.HERE, "make_scenes.py"), root], check=True)
    xvfb, display = run.start_xvfb()
    env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy", LP_NUM_THREADS="0")
    env.pop("WAYLAND_DISPLAY", None)
    jobs = {}
    try:
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
            for scene, warm, _ in scenes:
                for column, build in engines:
                    for frames in (args.frames, 2 * args.frames):
                        cmd, is_love = build(scene, warm, frames, root)
                        cwd = os.path.join(root, "love" if is_love else "velmora", scene)
                        run_env = dict(env, BENCH_WARMUP=str(warm), BENCH_FRAMES=str(frames))
                        jobs[(scene, column, frames)] = pool.submit(count_one, cmd, cwd, run_env, args.timeout)
            results = {key: job.result() for key, job in jobs.items()}
    finally:
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(root, ignore_errors=True)

    columns = [c for c, _ in engines]
    lines = ["# Instructions per frame, velmora and LÖVE", ""]
    lines.append("Written by `make bench-counts` (bench/peers/count.py) on %s: callgrind, llvmpipe drawing on "
                 "the calling thread, %d steady frames after each scene's warm-up. Millions of instructions "
                 "per frame; the ratio is velmora / LÖVE."
                 % (datetime.datetime.utcnow().strftime("%Y-%m-%d %H:%M UTC"), args.frames))
    lines.append("")
    lines += run.table_head(columns, "M")
    failures = []
    for scene, _, _ in scenes:
        per_frame = {}
        for c in columns:
            short, error_a = results[(scene, c, args.frames)]
            long_, error_b = results[(scene, c, 2 * args.frames)]
            if short is None or long_ is None:
                failures.append("- %s, %s: %s" % (scene, c, error_a or error_b))
                continue
            per_frame[c] = (long_ - short) / args.frames
        love = per_frame.get(columns[0])
        row = [scene, "%.2f" % (love / 1e6) if love else "failed"]
        for c in columns[1:]:
            mine = per_frame.get(c)
            if mine is None:
                row += ["failed", ""]
                continue
            row += ["%.2f" % (mine / 1e6), "%.2f" % (mine / love) if love else ""]
        lines.append("| " + " | ".join(row) + " |")
    if failures:
        lines.append("")
        lines += failures
    text = "\n".join(lines) + "\n"
    print(text)
    if args.out:
        with open(args.out, "w") as f:
            f.write(text)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
