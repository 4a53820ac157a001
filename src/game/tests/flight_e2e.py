#!/usr/bin/env python3
"""A flight in the real game under X, driven like a player with xdotool.

Starts GAME_DIR/skarvel3d with OpenAL Soft's wave writer as its sound device, clicks the menu's plane, flies,
pauses, types a cheat and ends the flight with Escape. Checks what a player sees (life icons, "Pause" over a
frozen image, the cheat box, the fading "Cheater" banner, the menu again) and hears (the flight song from
its start after the click, the menu song from its start after Escape). Screenshots go to OUT_DIR.

Usage: flight_e2e.py GAME_DIR SOUND_MATCH OUT_DIR. Exit 0 passed, 1 failed, 77 skipped (no display, no
xdotool or ImageMagick, or no real engine in GAME_DIR/Data).
"""
import os
import shutil
import struct
import subprocess
import sys
import time

SKIP = 77
GAME, SOUND_MATCH, OUT = (os.path.abspath(a) for a in sys.argv[1:4])
failures = []


def check(ok, what):
    print(("ok    " if ok else "FAIL  ") + what, flush=True)
    if not ok:
        failures.append(what)
    return ok


def xdo(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True).stdout


class Shot:
    """One screenshot of the game window, 8-bit RGB."""

    def __init__(self, geometry, name=None):
        x, y, w, h = geometry
        data = subprocess.run(["import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "-depth", "8", "ppm:-"],
                              capture_output=True).stdout
        if name:
            subprocess.run(["convert", "ppm:-", os.path.join(OUT, name + ".png")], input=data)
        _, size, _, self.pixels = data.split(b"\n", 3)
        self.w, self.h = (int(v) for v in size.split())

    def rgb(self, x, y):
        i = (y * self.w + x) * 3
        return self.pixels[i], self.pixels[i + 1], self.pixels[i + 2]

    def count(self, box, test, step=2):
        x0, y0, x1, y1 = box
        return sum(test(*self.rgb(x, y)) for y in range(y0, y1, step) for x in range(x0, x1, step))

    def share(self, test):
        n = self.count((0, 0, self.w, self.h), test, step=7)
        return n / ((self.w // 7 + 1) * (self.h // 7 + 1))


def red(r, g, b):
    return r > 170 and g < 90 and b < 90


def menu_sky(r, g, b):
    return abs(r - 100) < 12 and abs(g - 100) < 12 and b > 235


def in_menu(shot):
    return shot.share(menu_sky) > 0.15


def life_icons(shot):
    """Icons of the lives row: one every 21 pixels from x = 10, at y = 10."""
    return sum(shot.count((10 + 21 * n, 8, 10 + 21 * n + 16, 28), red, step=1) > 15 for n in range(10))


def difference(a, b):
    step = 7 * 3
    return sum(abs(a.pixels[i] - b.pixels[i]) for i in range(0, len(a.pixels), step)) / (len(a.pixels) / step)


def press(key, seconds=0.2):
    """A key held for a few frames, as a player presses it."""
    xdo("keydown", key)
    time.sleep(seconds)
    xdo("keyup", key)


def song_starts_at(wave, around, song, name, reach=3.0):
    """Whether the song starts within reach of around (seconds into the recording). The song before it may
    stop in the same instant, so its start is searched for, not a pause."""
    data = open(wave, "rb").read()
    i = data.find(b"data")
    header, pcm = data[:i + 8], data[i + 8:]
    rate, frame = 44100, 4
    first = max(0, int((around - reach) * rate))
    piece = pcm[first * frame:(int((around + reach) * rate) + rate * 6) * frame]
    h = bytearray(header)
    struct.pack_into("<I", h, 4, len(h) - 8 + len(piece))
    struct.pack_into("<I", h, len(h) - 4, len(piece))
    path = os.path.join(OUT, name)
    open(path, "wb").write(bytes(h) + piece)
    result = subprocess.run([SOUND_MATCH, path, song, "3", "anywhere"], capture_output=True, text=True)
    print("      " + result.stdout.strip(), flush=True)
    return result.returncode == 0


def main():
    if not os.environ.get("DISPLAY") or not shutil.which("xdotool") or not shutil.which("import"):
        print("skipped: needs DISPLAY, xdotool and ImageMagick")
        return SKIP
    engine = os.path.join(GAME, "Data", "I3DEngine.so")
    if not os.path.exists(engine) or not os.path.exists(os.path.join(GAME, "Data", "Chip.x")):
        print("skipped: no real engine or assets in " + GAME)
        return SKIP
    os.makedirs(OUT, exist_ok=True)
    wave = os.path.join(OUT, "sound.wav")
    conf = os.path.join(OUT, "alsoft.conf")
    with open(conf, "w") as f:
        f.write(f"[general]\nchannels = stereo\nsample-type = int16\nfrequency = 44100\n[wave]\nfile = {wave}\n")
    env = dict(os.environ, ALSOFT_DRIVERS="wave", ALSOFT_CONF=conf)
    game = subprocess.Popen(["./skarvel3d"], cwd=GAME, env=env, stdout=subprocess.DEVNULL,
                            stderr=open(os.path.join(OUT, "game-stderr.txt"), "w"))
    launched = time.time()
    try:
        return fly(game, launched, wave)
    finally:
        game.kill()
        game.wait()


def fly(game, launched, wave):
    window = ""
    for _ in range(100):
        # The window may carry no process id; on the test's own display the title finds it.
        window = xdo("search", "--pid", str(game.pid)).split() or xdo("search", "--name", "Skarvel3D").split()
        if window:
            window = window[0]
            break
        time.sleep(0.1)
    if not check(bool(window), "the game window opens"):
        return 1
    geo = {}
    for line in xdo("getwindowgeometry", "--shell", window).splitlines():
        key, _, value = line.partition("=")
        geo[key] = int(value) if value.isdigit() else value
    geometry = (geo["X"], geo["Y"], 800, 600)
    time.sleep(3)
    check(in_menu(Shot(geometry, "01-menu")), "the menu is shown")

    # The plane's route lingers at the left edge of the menu's view: hold the button there until it is
    # picked and the flight begins.
    xdo("mousemove", str(geometry[0] + 30), str(geometry[1] + 400))
    xdo("mousedown", "1")
    deadline = time.time() + 90
    started = False
    while time.time() < deadline and not started:
        time.sleep(0.1)
        started = not in_menu(Shot(geometry))
    xdo("mouseup", "1")
    clicked = time.time() - launched
    if not check(started, "a click on the plane starts the flight"):
        return 1
    xdo("mousemove", str(geometry[0] + 400), str(geometry[1] + 300))
    start = Shot(geometry, "02-flight-start")
    # A crash found in the first pass may already have cost a life by the time of the screenshot.
    check(life_icons(start) >= 9, "the row of life icons at the start of the flight")
    time.sleep(3)
    later = Shot(geometry, "03-flight-later")
    check(difference(start, later) > 5, "the view moves through the tunnel")
    check(1 <= life_icons(later) <= 10, "the life icons stay in their row")

    # Pause: P, then P again; the image stays still under "Pause" while it lasts.
    press("p")
    time.sleep(0.8)
    paused = Shot(geometry, "04-pause")
    time.sleep(1.5)
    still = Shot(geometry, "05-pause-still")
    check(paused.count((225, 262, 430, 340), red) > 300, "\"Pause\" is written in red over the flight")
    check(difference(paused, still) < 1, "nothing moves while paused")
    press("p")
    time.sleep(1.5)
    check(difference(still, Shot(geometry, "06-resumed")) > 5, "the flight goes on after P is pressed again")

    # The cheat box: C opens it; a code typed in any case is taken.
    press("c")
    time.sleep(1.0)
    box = Shot(geometry, "07-cheat-box")
    check(box.count((200, 180, 400, 280), lambda r, g, b: r > 220 and g > 220 and b > 220) > 800,
          "C opens the cheat box")
    # The press of C that opened the box can reach its edit line as a typed "c"; clear the line first.
    for _ in range(3):
        xdo("key", "BackSpace")
    xdo("type", "--delay", "40", "zEsT")
    xdo("key", "Return")
    time.sleep(0.4)
    banner = Shot(geometry, "08-cheater")
    strong = banner.count((225, 262, 520, 340), red)
    check(strong > 300, "the \"Cheater\" banner appears")
    time.sleep(7)
    faded = Shot(geometry, "09-cheater-faded")
    check(faded.count((225, 262, 520, 340), red) < strong / 2, "the banner fades")
    check(life_icons(faded) == 10, "with the cheat all ten lives are shown")

    # Escape ends the flight; a flight with a cheat goes straight back to the menu.
    press("Escape")
    escaped = time.time() - launched
    back = False
    deadline = time.time() + 10
    while time.time() < deadline and not back:
        time.sleep(0.3)
        back = in_menu(Shot(geometry))
    Shot(geometry, "10-menu-again")
    check(back, "Escape returns to the menu")
    time.sleep(4)
    check(game.poll() is None, "the game runs on in the menu")

    # The recording: the flight song starts with the flight, the menu song with the return.
    shutil.copy(wave, wave + ".copy")
    data = os.path.join(GAME, "Data")
    check(song_starts_at(wave + ".copy", clicked, os.path.join(data, "4.ogg"), "flight-song.wav"),
          "the flight song plays from its start when the flight begins")
    check(song_starts_at(wave + ".copy", escaped, os.path.join(data, "5.ogg"), "menu-song.wav"),
          "the menu song plays from its start after the flight")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
