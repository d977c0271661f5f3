#!/usr/bin/env python3
"""The browser build in a real browser: serves build/web with lapida-server on loopback, opens it
in headless Chromium, checks that the start-up reaches the menu with no error, then touches the
play button and drags the movement stick as a finger would, and checks that a run started and the
character moved. Talks to Chromium over its DevTools pipe (no extra packages). Screenshots go to
build/web-test/."""
import argparse
import base64
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time


class Browser:
    """Chromium driven over --remote-debugging-pipe: JSON messages ending in a NUL byte."""

    def __init__(self, exe, width, height):
        self.profile = tempfile.mkdtemp(prefix="lapida-chromium-")
        to_chrome_r, self.to_chrome = os.pipe()
        self.from_chrome, from_chrome_w = os.pipe()
        args = [exe, "--headless=new", "--remote-debugging-pipe", "--user-data-dir=" + self.profile,
                "--no-first-run", "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--disable-quic", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
                "--window-size=%d,%d" % (width, height), "--autoplay-policy=no-user-gesture-required"]
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            args.append("--no-sandbox")  # Chromium refuses to start as root without it

        def fds():  # Chromium reads commands on fd 3 and writes answers on fd 4
            a, b = os.dup(to_chrome_r), os.dup(from_chrome_w)
            hi_a, hi_b = os.dup2(a, 200), os.dup2(b, 201)
            os.dup2(hi_a, 3)
            os.dup2(hi_b, 4)
            os.closerange(5, 256)

        self.proc = subprocess.Popen(args + ["about:blank"], close_fds=False, preexec_fn=fds,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_chrome_r)
        os.close(from_chrome_w)
        self.buf = b""
        self.next_id = 0
        self.events = []
        self.session = None

    def send(self, method, params=None, session=True):
        self.next_id += 1
        msg = {"id": self.next_id, "method": method, "params": params or {}}
        if session and self.session:
            msg["sessionId"] = self.session
        os.write(self.to_chrome, json.dumps(msg).encode() + b"\0")
        want = self.next_id
        while True:
            m = self.read()
            if m.get("id") == want:
                if "error" in m:
                    raise RuntimeError("%s: %s" % (method, m["error"]))
                return m.get("result", {})
            self.events.append(m)

    def read(self):
        while b"\0" not in self.buf:
            chunk = os.read(self.from_chrome, 1 << 16)
            if not chunk:
                raise RuntimeError("Chromium closed its DevTools pipe")
            self.buf += chunk
        raw, self.buf = self.buf.split(b"\0", 1)
        return json.loads(raw)

    def open_page(self):
        targets = self.send("Target.getTargets", session=False)["targetInfos"]
        page = next(t for t in targets if t["type"] == "page")
        self.session = self.send("Target.attachToTarget", {"targetId": page["targetId"], "flatten": True},
                                 session=False)["sessionId"]
        for domain in ("Page.enable", "Runtime.enable", "Log.enable"):
            self.send(domain)

    def evaluate(self, expression):
        r = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True})
        return r.get("result", {}).get("value")

    def console(self):
        """Console lines seen so far: (level, text)."""
        out = []
        for e in self.events:
            if e.get("method") == "Runtime.consoleAPICalled":
                p = e["params"]
                out.append((p["type"], " ".join(str(a.get("value", a.get("description", ""))) for a in p["args"])))
            elif e.get("method") == "Runtime.exceptionThrown":
                out.append(("exception", e["params"]["exceptionDetails"].get("text", "")))
        return out

    def screenshot(self, path):
        data = self.send("Page.captureScreenshot", {"format": "png"})["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))
        return os.path.getsize(path)

    def touch(self, kind, points):
        self.send("Input.dispatchTouchEvent",
                  {"type": kind, "touchPoints": [{"x": x, "y": y, "id": i} for i, (x, y) in enumerate(points)]})

    def close(self):
        try:
            self.send("Browser.close", session=False)
        except Exception:
            pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
        shutil.rmtree(self.profile, ignore_errors=True)


def status(browser):
    text = browser.evaluate("typeof Module !== 'undefined' && Module.ccall ? Module.ccall('lapida_status', 'string') : ''")
    return json.loads(text) if text else {}


def control(browser, name):
    """Where a named control is, in page (CSS) pixels, or None."""
    js = ("(() => { const r = JSON.parse(Module.ccall('lapida_control', 'string', ['string'], [%s]));"
          " if (r.x === undefined) return null; const c = Module.canvas, b = c.getBoundingClientRect();"
          " return {x: b.left + r.x * b.width / c.width, y: b.top + r.y * b.height / c.height, active: r.active}; })()"
          % json.dumps(name))
    return browser.evaluate(js)


def wait_for(what, check, timeout):
    end = time.time() + timeout
    while time.time() < end:
        got = check()
        if got:
            return got
        time.sleep(0.25)
    raise AssertionError("timed out after %d s waiting for %s" % (timeout, what))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--server", required=True)
    ap.add_argument("--web", required=True)
    ap.add_argument("--out", default="build/web-test")
    ap.add_argument("--chromium", default=os.environ.get("LAPIDA_CHROMIUM") or shutil.which("chromium")
                    or shutil.which("chromium-browser"))
    a = ap.parse_args()
    if not a.chromium:
        print("web test: no chromium on PATH (install Debian's chromium, or set LAPIDA_CHROMIUM)")
        return 1
    os.makedirs(a.out, exist_ok=True)
    work = tempfile.mkdtemp(prefix="lapida-webtest-")
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    server = subprocess.Popen([a.server, "--listen", "127.0.0.1:0", "--db", "sqlite:" + os.path.join(work, "db.sqlite"),
                               "--content", os.path.join(root, "assets", "online"), "--web", a.web],
                              stderr=subprocess.PIPE, stdout=subprocess.DEVNULL, text=True)
    browser = None
    try:
        port = None
        for line in server.stderr:
            m = re.search(r"listening on [0-9.]+:(\d+)", line)
            if m:
                port = int(m.group(1))
                break
        if not port:
            raise AssertionError("lapida-server did not start")
        browser = Browser(a.chromium, 1480, 740)
        browser.open_page()
        browser.send("Emulation.setDeviceMetricsOverride",
                     {"width": 1480, "height": 740, "deviceScaleFactor": 1, "mobile": False})
        browser.send("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
        # A timer drives the frames: headless Chromium runs no animation frames.
        browser.send("Page.navigate", {"url": "http://127.0.0.1:%d/?timer=1&lang=en" % port})
        t0 = time.time()
        wait_for("the menu", lambda: status(browser).get("scene") == "MainMenu", 120)
        print("web test: menu reached in %.1f s" % (time.time() - t0))
        frame = status(browser)["frame"]
        wait_for("frames to go on", lambda: status(browser).get("frame", 0) > frame + 30, 30)
        size = browser.screenshot(os.path.join(a.out, "menu.png"))
        print("web test: menu screenshot %d bytes" % size)

        play = wait_for("the play button", lambda: control(browser, "BotonJugar"), 20)
        browser.touch("touchStart", [(play["x"], play["y"])])
        time.sleep(0.2)
        browser.touch("touchEnd", [])
        wait_for("a run", lambda: status(browser).get("player"), 60)
        start = status(browser)["player"]
        # The movement stick follows the finger on the left half: drag right and hold.
        x0, y0 = 300, 520
        browser.touch("touchStart", [(x0, y0)])
        for i in range(1, 11):
            browser.touch("touchMove", [(x0 + 12 * i, y0)])
            time.sleep(0.05)
        time.sleep(2.0)
        moved = status(browser)["player"]
        browser.touch("touchEnd", [])
        size = browser.screenshot(os.path.join(a.out, "run.png"))
        dx = moved["x"] - start["x"]
        print("web test: run screenshot %d bytes after %.1f s of play; the character moved %.2f units right"
              % (size, status(browser).get("time", 0), dx))
        if dx < 0.5:
            raise AssertionError("the character did not follow the stick (moved %.2f)" % dx)
        # The game's own log reaches the console as "[Log] ...", "[Warning] ...", "[Error] ...".
        # Putting the tab away pauses the run, as leaving the app would.
        browser.evaluate("Object.defineProperty(document, 'hidden', {value: true, configurable: true});"
                         "Object.defineProperty(document, 'visibilityState', {value: 'hidden', configurable: true});"
                         "document.dispatchEvent(new Event('visibilitychange'))")
        wait_for("the run to pause when the tab is hidden", lambda: status(browser).get("timeScale") == 0, 20)
        print("web test: hiding the tab paused the run")
        errors = [t for lvl, t in browser.console()
                  if lvl == "exception" or t.startswith("[Error]") or t.startswith("[Exception]")
                  or (lvl in ("error", "assert") and not t.startswith("[Log]") and not t.startswith("[Warning]"))]
        if errors:
            raise AssertionError("errors in the console:\n  " + "\n  ".join(errors[:20]))
        print("web test: passed")
        return 0
    except AssertionError as e:
        print("web test: FAILED: %s" % e)
        if browser:
            try:
                browser.screenshot(os.path.join(a.out, "failure.png"))
                for lvl, t in browser.console()[-40:]:
                    print("  console %s: %s" % (lvl, t))
            except Exception:
                pass
        return 1
    finally:
        if browser:
            browser.close()
        server.terminate()
        try:
            server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            server.kill()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
