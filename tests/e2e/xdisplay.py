"""What the end-to-end checks need of X: a private Xvfb, a window found by its title, screenshots
and the colour of one pixel. Every failure raises Failure with what was missing."""
import os
import re
import shutil
import subprocess
import tempfile
import time


class Failure(Exception):
    pass


def require(*programs):
    for program in programs:
        if shutil.which(program) is None:
            raise Failure("%s is not installed (tools/setup installs it)" % program)


def wait_for(predicate, timeout, what, interval=0.05):
    """Polls predicate until it answers something true; raises Failure naming what after timeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure("timed out after %.1f s waiting for %s" % (timeout, what))
        time.sleep(interval)


class Xvfb:
    """An X server on the first free display number, which Xvfb picks itself (-displayfd)."""

    def __init__(self, log_path):
        require("Xvfb")
        read_end, write_end = os.pipe()
        self.log = open(log_path, "wb")
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
             "-noreset"],
            stdout=self.log, stderr=subprocess.STDOUT, pass_fds=(write_end,))
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            self.stop()
            raise Failure("Xvfb did not start; see %s" % log_path)
        self.display = ":" + number
        # The number can arrive before the server takes connections: wait until a client gets in.
        # That client's leaving must not reset the server (-noreset): a program connecting while a
        # server resets is turned away ("could not connect to display").
        require("xdpyinfo")
        try:
            wait_for(lambda: self.process.poll() is not None or subprocess.call(
                ["xdpyinfo", "-display", self.display], stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL) == 0, 10, "Xvfb on %s to take connections" % self.display)
        except Failure:
            self.stop()
            raise
        if self.process.poll() is not None:
            self.stop()
            raise Failure("Xvfb on %s ended at once; see %s" % (self.display, log_path))

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=10)
        self.log.close()


def find_window(display, title):
    """The id of the top-level window with this title, or None."""
    tree = subprocess.run(["xwininfo", "-display", display, "-root", "-tree"],
                          capture_output=True, text=True).stdout
    for line in tree.splitlines():
        match = re.match(r'\s*(0x[0-9a-f]+) "(.*)":', line)
        if match and match.group(2) == title:
            return match.group(1)
    return None


def screenshot(display, window, path):
    """Saves the window (or "root") as a PNG."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    result = subprocess.run(["import", "-display", display, "-window", window, path],
                            capture_output=True, text=True)
    if result.returncode != 0 or not os.path.exists(path):
        raise Failure("screenshot of %s failed: %s" % (window, result.stderr.strip()))
    return path


def pixel(display, x, y):
    """The (red, green, blue) of the screen at x, y."""
    with tempfile.TemporaryDirectory() as work:
        shot = screenshot(display, "root", os.path.join(work, "root.png"))
        text = subprocess.run(["convert", shot, "-format", "%%[pixel:p{%d,%d}]" % (x, y), "info:"],
                              capture_output=True, text=True).stdout
    # "srgb(255,138,138)", or a colour name such as "white"
    match = re.search(r"\((\d+),(\d+),(\d+)", text)
    if match is None:
        named = subprocess.run(["convert", "xc:" + text.strip(), "-format", "%[pixel:p{0,0}]", "info:"],
                               capture_output=True, text=True).stdout
        match = re.search(r"\((\d+),(\d+),(\d+)", named)
    if match is None:
        raise Failure("could not read the pixel at %d,%d: %r" % (x, y, text))
    parts = match.groups()
    return tuple(int(p) for p in parts)


def discard_earlier_report():
    """A report left by an earlier run must not stand for this one, which may fail before it
    writes its own."""
    target = os.environ.get("GTEST_OUTPUT", "")
    if target.startswith("xml:") and os.path.exists(target[len("xml:"):]):
        os.remove(target[len("xml:"):])


class Report:
    """The cases that ran, as a GoogleTest XML report at GTEST_OUTPUT ("xml:PATH"), which is where
    tools/test counts every test program's cases. A case that fails ends the run: the cases after
    it are not reported."""

    def __init__(self, suite):
        self.suite = suite
        self.cases = []

    def case(self, name, check, *args):
        started = time.monotonic()
        try:
            result = check(*args)
        except Failure as failure:
            self.cases.append((name, time.monotonic() - started, str(failure)))
            raise
        self.cases.append((name, time.monotonic() - started, None))
        return result

    def write(self):
        target = os.environ.get("GTEST_OUTPUT", "")
        if not target.startswith("xml:"):
            return
        from xml.etree import ElementTree as ET
        failures = sum(1 for _, _, failure in self.cases if failure is not None)
        counts = {"tests": str(len(self.cases)), "failures": str(failures), "disabled": "0",
                  "errors": "0"}
        root = ET.Element("testsuites", dict(counts, name="AllTests"))
        suite = ET.SubElement(root, "testsuite", dict(counts, name=self.suite))
        for name, took, failure in self.cases:
            case = ET.SubElement(suite, "testcase", {"name": name, "classname": self.suite,
                                                     "status": "run", "result": "completed",
                                                     "time": "%.3f" % took})
            if failure is not None:
                ET.SubElement(case, "failure", {"message": failure}).text = failure
        path = target[len("xml:"):]
        os.makedirs(os.path.dirname(path), exist_ok=True)
        ET.ElementTree(root).write(path, encoding="utf-8", xml_declaration=True)
