#!/usr/bin/env python3
"""A real flight in the real game (Irrlicht's arithmetic) of at least 2,000 passes, verified by top10d.

Starts top10d (flights required) and the game pointed at it, clicks the menu's plane, and flies on. After
FLY_SECONDS it turns into the wall until no life is left, enters a name,
and expects the service to have flown the flight again and taken it: this shows that the engine and the
flight's rules agree within the checkpoint tolerance. The service's line about the flight (passes, points,
largest checkpoint gap) is printed.

Usage: verified_flight_e2e.py GAME_DIR TOP10D OUT_DIR [FLY_SECONDS=100]
Exit 0 passed, 1 failed, 77 skipped (no display or no xdotool). Run on demand, alone on a quiet machine: a
busy one holds the frame rate under 28 and the game then offers no flight to the table.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import game_end_e2e as g  # noqa: E402 - the window helpers of the game-end test

MIN_PASSES = 2000
FOG = (128, 128, 255)


def start_service(work):
    key = os.path.join(work, "top10.key")
    out = open(os.path.join(work, "top10d.out"), "w")
    log = open(os.path.join(work, "top10d.log"), "w")
    service = subprocess.Popen([TOP10D, "--listen", "127.0.0.1:0", "--db", os.path.join(work, "top10.db"),
                                "--key-file", key, "--init-key", "--rate-limit", "0"], stdout=out, stderr=log)
    for _ in range(100):
        text = open(os.path.join(work, "top10d.out")).read()
        m = re.search(r"listening 127\.0\.0\.1:(\d+)", text)
        if m:
            return service, int(m.group(1))
        time.sleep(0.1)
    raise RuntimeError("top10d did not start")


def fly(seconds):
    """Flies on without touching the mouse: the drift towards the tunnel's axis and the pull back after each
    crash keep the plane going for many passes. Screenshots are taken seldom, so that they do not hold the
    frame rate down. Then it turns into the wall."""
    end = time.time() + seconds
    while time.time() < end:
        time.sleep(5)
        if g.box(g.shot(os.path.join(g.work, "poll"))) is not None:
            return  # the flight ended early
    for _ in range(6):
        g.xdotool("mousemove_relative", "--", 150, 0)
        time.sleep(0.1)


def main():
    global TOP10D
    if len(sys.argv) < 4:
        print(__doc__)
        return 1
    game_dir, TOP10D, out = sys.argv[1:4]
    seconds = float(sys.argv[4]) if len(sys.argv) > 4 else 100.0
    if not os.environ.get("DISPLAY") or not shutil.which("xdotool"):
        print("no DISPLAY or no xdotool: skipped")
        return 77
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    work = g.work = tempfile.mkdtemp(prefix="skarvel-verified-")
    game = os.path.join(work, "game")
    shutil.copytree(game_dir, game)
    service, port = start_service(work)
    env = dict(os.environ, ALSOFT_DRIVERS="null", ITOP10_SERVER="http://127.0.0.1:%d" % port)
    process = subprocess.Popen(["./skarvel3d"], cwd=game, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    log_path = os.path.join(work, "top10d.log")
    try:
        # A busy machine can hold the frame rate down long enough for the frame-rate rule; such a flight is
        # not offered and is flown again.
        for attempt in range(1, 4):
            g.wait_for(g.in_menu, 30, "the menu")
            g.click_plane()
            fly(seconds)
            image, buttons = g.wait_for(g.box, 180, "a box after the last life", step=1.0)
            g.keep(image, os.path.join(out, "box-%d" % attempt))
            if buttons == 2:
                break
            print("flight %d ended with a one-button box; flying again" % attempt)
            g.xdotool("key", "Return")
        if buttons != 2:
            raise RuntimeError("no flight reached the name box")
        g.xdotool("type", "Probeflug")
        g.xdotool("key", "Return")
        end = time.time() + 20
        line = None
        while time.time() < end and not line:
            m = re.search(r"flight (refused: .*|flown again: .*)", open(log_path).read())
            line = m and m.group(0)
            time.sleep(0.2)
        print("service: %s" % line)
        if not line or "refused" in line:
            raise RuntimeError("the service did not take the flight")
        passes = int(re.search(r"(\d+) passes", line).group(1))
        if passes < MIN_PASSES:
            raise RuntimeError("the flight had %d passes, fewer than %d" % (passes, MIN_PASSES))
        g.wait_for(g.in_menu, 20, "the menu after the entry")
        print("ok: a flight of %d passes flown again and taken" % passes)
        return 0
    except Exception as error:  # noqa: BLE001 - any failure is reported with the screen as it is
        try:
            g.keep(g.shot(os.path.join(work, "poll")), os.path.join(out, "failure"))
        except Exception:  # noqa: BLE001
            pass
        print("FAILED: %s" % error)
        if os.path.exists(log_path):
            print(open(log_path).read()[-2000:])
        return 1
    finally:
        for p in (process, service):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(10)
                except subprocess.TimeoutExpired:
                    p.kill()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
