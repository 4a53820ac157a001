#!/usr/bin/env python3
# Window helpers (xdotool, screenshots) that the on-demand verified-flight driver beside it imports.
"""The end of a flight in the real game window: start the game without the high-score library, click the
menu's plane, fly a little, steer into the wall until no life is left, and expect the connection question.
"Ja" (Enter) must bring the question back, "Nein" must lead to the menu.

Usage: game_end_e2e.py GAME_DIR OUTPUT_DIR      (needs DISPLAY, xdotool and ImageMagick's import)
Exit code 0 on success, 77 when there is no display, 1 on failure. Screenshots are left in OUTPUT_DIR.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

W, H = 800, 600


def shot(path):
    """The game window's area of the screen as (width, height, RGB bytes), also kept as a PNG."""
    raw = path + ".ppm"
    subprocess.run(["import", "-window", "root", "-crop", "%dx%d+0+0" % (W, H), "-depth", "8", raw],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    data = open(raw, "rb").read()
    magic, size, maxval, pixels = data.split(b"\n", 3)
    w, h = map(int, size.split())
    return w, h, pixels


def keep(image, path):
    w, h, pixels = image
    with open(path + ".ppm", "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (w, h) + pixels)
    subprocess.run(["convert", path + ".ppm", path + ".png"], check=False)
    os.remove(path + ".ppm")


def pixel(image, x, y):
    w, _, d = image
    i = (y * w + x) * 3
    return d[i], d[i + 1], d[i + 2]


def in_menu(image):
    # The red "3D" of the menu's title; the flight's hearts never reach that far right.
    red = 0
    for y in range(5, 55, 2):
        for x in range(235, 330, 2):
            r, g, b = pixel(image, x, y)
            red += r > 180 and g < 90 and b < 90
    return red > 40


def menu_plane(image):
    """Where the menu's plane is: lit, it is orange against a sky of full blue."""
    xs, ys = [], []
    for y in range(90, 450, 2):
        for x in range(0, W, 2):
            if x > 480 and y < 100:
                continue  # the logo
            r, g, b = pixel(image, x, y)
            if r > 200 and b < 190 and r - b > 40:
                xs.append(x)
                ys.append(y)
    if len(xs) < 40:
        return None
    xs.sort()
    ys.sort()
    return xs[len(xs) // 2], ys[len(ys) // 2]


def box(image):
    """A modal box: its body colour over a large part of the middle; then the number of buttons in it."""
    body = [(x, y) for y in range(100, 500, 4) for x in range(100, 700, 4) if pixel(image, x, y) == (240, 240, 240)]
    if len(body) < 1500:
        return None
    top = min(y for _, y in body)
    bottom = max(y for _, y in body)
    left = min(x for x, _ in body)
    right = max(x for x, _ in body)
    # The row of the box with most button face, above or below the labels: each run of face is one button.
    best_face, best_runs = 0, 0
    for y in range(top, bottom + 1):
        face, runs, inside = 0, 0, False
        for x in range(left, right + 1):
            on = pixel(image, x, y) == (225, 225, 225)
            face += on
            runs += on and not inside
            inside = on
        if face > best_face:
            best_face, best_runs = face, runs
    return best_runs if best_face >= 40 else 0


def xdotool(*args):
    subprocess.run(["xdotool"] + [str(a) for a in args], check=True)


def wait_for(condition, seconds, what, step=0.25):
    end = time.time() + seconds
    while time.time() < end:
        image = shot(os.path.join(work, "poll"))
        result = condition(image)
        if result:
            return image, result
        time.sleep(step)
    raise RuntimeError("timed out waiting for " + what)


def click_plane(seconds=90):
    """Holds the left button on the plane as it flies; the menu picks under the pointer every frame."""
    end = time.time() + seconds
    down = False
    try:
        while time.time() < end:
            image = shot(os.path.join(work, "poll"))
            if not in_menu(image):
                return
            where = menu_plane(image)
            if where:
                xdotool("mousemove", *where)
                if not down:
                    xdotool("mousedown", 1)
                    down = True
            elif down:
                xdotool("mouseup", 1)
                down = False
    finally:
        if down:
            xdotool("mouseup", 1)
    raise RuntimeError("the plane could not be clicked")


def main():
    global work
    if len(sys.argv) != 3:
        print(__doc__)
        return 1
    game_dir, out = sys.argv[1], sys.argv[2]
    if not os.environ.get("DISPLAY"):
        print("no DISPLAY: skipped")
        return 77
    shutil.rmtree(out, ignore_errors=True)  # no screenshots of an earlier run
    os.makedirs(out)
    work = tempfile.mkdtemp(prefix="skarvel-gameend-")
    game = os.path.join(work, "game")
    shutil.copytree(game_dir, game)
    library = os.path.join(game, "Data", "ITop10.so")
    if os.path.exists(library):
        os.remove(library)  # no high-score library: the same for every machine, server or not

    env = dict(os.environ, ALSOFT_DRIVERS="null")
    process = subprocess.Popen(["./skarvel3d"], cwd=game, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE)
    try:
        # A busy machine can hold the frame rate down long enough for the frame-rate rule, whose one-button
        # message then takes the place of the question: such a flight is flown again.
        for attempt in range(1, 4):
            wait_for(in_menu, 30, "the menu")
            click_plane()
            time.sleep(3)  # straight ahead for a few rings
            keep(shot(os.path.join(work, "poll")), os.path.join(out, "1-flight"))
            # Turned as far as the flight allows, the plane keeps flying into the wall.
            for _ in range(6):
                xdotool("mousemove_relative", "--", 150, 0)
                time.sleep(0.1)
            image, buttons = wait_for(box, 120, "a box after the last life", step=1.0)
            if buttons == 2:
                keep(image, os.path.join(out, "2-question"))
                break
            print("flight %d ended with a one-button box (see 2-message-%d.png); flying again" % (attempt, attempt))
            keep(image, os.path.join(out, "2-message-%d" % attempt))
            xdotool("key", "Return")
        if buttons != 2:
            raise RuntimeError("no flight ended with the question; the last box had %d button(s)" % buttons)
        xdotool("key", "Return")  # "Ja": the attempt is made again and fails again
        time.sleep(1.0)
        image, buttons = wait_for(box, 10, "the question again")
        keep(image, os.path.join(out, "3-question-again"))
        if buttons != 2:
            raise RuntimeError("the second box has %d button(s)" % buttons)
        xdotool("key", "Escape")  # "Nein"
        image, _ = wait_for(in_menu, 15, "the menu after Nein")
        time.sleep(1.0)
        keep(shot(os.path.join(work, "poll")), os.path.join(out, "4-menu"))
        if process.poll() is not None:
            raise RuntimeError("the game ended")
        print("ok: question, question again, menu; screenshots in " + out)
        return 0
    except Exception as error:  # noqa: BLE001 - any failure is reported with the screen as it is
        try:
            keep(shot(os.path.join(work, "poll")), os.path.join(out, "failure"))
        except Exception:  # noqa: BLE001
            pass
        print("FAILED: %s" % error)
        return 1
    finally:
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                process.kill()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
