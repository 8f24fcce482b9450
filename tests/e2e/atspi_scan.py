#!/usr/bin/python3
"""The Linux program driven from outside, as a screen reader or an automation tool drives it.

It runs on a private Xvfb with a session bus and the accessibility bus, on the demo volume
(tools/demo-volume) mounted as D:. Through AT-SPI alone it finds the controls by role and name
(the edit boxes by the names their labels give them),
types folders into the folder box, ticks the options, presses the buttons, and reads the list's
cells and the status panels back: scans of chosen folders give exactly the expected rows, the
executable rows are painted light red, and during a scan of the whole volume the clock ticks and
Pause, Resume and Stop take effect, as the program announces them and as the rows show. Exit ends the
program with status 0.

  atspi_scan.py --program BIN --demo-volume TOOL --work DIR --screenshots DIR

Anything it cannot run (Xvfb, the buses, pyatspi, FUSE, the program) fails the check.
"""
import argparse
import os
import subprocess
import sys
import time

# No compiled copies in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xdisplay import (Failure, Report, Xvfb, discard_earlier_report, find_window, pixel,  # noqa: E402
                      require, screenshot, wait_for)

TITLE = "Tessaline v1.1"
# Ordinary files on the volume. The Pause, Resume and Stop check needs a few seconds of
# unpaused scanning (two clock ticks, then three answers as fast as the bus carries them); the sanitizer build
# walks about a thousand files a second, so the whole volume lasts close to a minute and a walker
# several times faster still cannot end first.
FILES = 50000
EXECUTABLE_ROW = (255, 138, 138)

# Rows as the list shows them: Filename, Stream Name, Stream Type, Content Type, Base Type, Size.
DOCUMENTS = [
    ("D:\\Documents\\budget.xlsx", "sync.metadata", "$DATA", "Unknown", "File", "72"),
    ("D:\\Documents\\contract-signed.pdf", "signature", "$DATA", "Unknown", "File", "256"),
    ("D:\\Documents\\Drafts\\empty-stream.txt", "placeholder", "$DATA", "Unknown", "File", "0"),
    # Named Zone.Identifier but not a zone record: listed although zone records are ignored.
    ("D:\\Documents\\meeting-notes.txt", "Zone.Identifier", "$DATA", "Unknown", "File", "40"),
    ("D:\\Documents\\private-notes.txt", "draft", "$DATA", "Unknown", "File", "36"),
    ("D:\\Documents\\Résumé – 2026.txt", "révision", "$DATA", "Unknown", "File", "19"),
]
DOWNLOADS_WITH_ZONES = [
    ("D:\\Downloads\\intranet-handbook.txt", "Zone.Identifier", "$DATA", "Unknown", "File", "78"),
    ("D:\\Downloads\\invoice-0042.docx", "mail.origin", "$DATA", "Unknown", "File", "29"),
    ("D:\\Downloads\\invoice-0042.docx", "Zone.Identifier", "$DATA", "Unknown", "File", "129"),
    ("D:\\Downloads\\quarterly-report.pdf", "Zone.Identifier", "$DATA", "Unknown", "File", "90"),
    ("D:\\Downloads\\setup-helper.exe", "Zone.Identifier", "$DATA", "Unknown", "File", "132"),
    ("D:\\Downloads\\team-photo.jpg", "Zone.Identifier", "$DATA", "Unknown", "File", "26"),
]


def pictures(prefix):
    return [
        (prefix + "\\Holiday 2026", "launcher", "$DATA", "Executable", "Folder", "3584"),
        (prefix + "\\Holiday 2026\\beach.jpg", "payload.exe", "$DATA", "Executable", "File", "3584"),
        (prefix + "\\Holiday 2026\\beach.jpg", "thumbnail", "$DATA", "Unknown", "File", "1572864"),
    ]


# The hidden folder is walked; .git is passed over; the folder's own stream comes before its files.
PROJECTS = [
    ("D:\\Projects\\Hidden build\\output.bin", "build-log", "$DATA", "Unknown", "File", "3"),
    ("D:\\Projects\\website\\assets\\images\\icons", "index", "$DATA", "Unknown", "Folder", "10"),
    ("D:\\Projects\\website\\assets\\images\\icons\\logo.png", "colour-profile", "$DATA", "Unknown",
     "File", "3144"),
]


def log(text):
    print("atspi: " + text, flush=True)


# ------------------------------------------------------------------------------------------------
# The window through AT-SPI.


class Window:
    """The main window's controls, found once by role and name while the program is idle: every
    lookup walks the accessible tree, one bus call per node, which is slow while a scan keeps the
    program busy. Later reads and presses go straight to the control."""

    BUTTONS = ("Scan", "Pause", "Stop", "Export", "Exit", "Browse")
    OPTIONS = ("Scan Sub Directories", "Ignore Zone.Identifier Streams")

    def __init__(self, pyatspi, frame):
        self.pyatspi = pyatspi
        self.frame = frame
        # The second button keeps its object when its caption turns to "Resume".
        self.buttons = {name: self.one("push button", name) for name in self.BUTTONS}
        self.options = {name: self.one("check box", name) for name in self.OPTIONS}
        # The boxes by the names their labels give them, as a screen reader announces them.
        self.folder = self.one("text", "Select Folder to Scan:")
        self.mask = self.one("text", "File Mask:")
        self.list = self.one("tree")
        bar = self.one("status bar")
        self.panels = [child for child in (bar.getChildAtIndex(i) for i in range(bar.childCount))
                       if child.getRoleName() == "label"]
        if len(self.panels) != 3:
            raise Failure("the status bar shows %d panels, not 3" % len(self.panels))
        # Name changes as the program announces them, as a screen reader hears a status change
        # too brief to be seen by asking.
        from gi.repository import GLib
        self.context = GLib.MainContext.default()
        self.announced = []
        pyatspi.Registry.registerEventListener(
            lambda event: self.announced.append(announced_name(event)),
            "object:property-change:accessible-name")

    def wait(self, predicate, timeout, what, interval=0.05):
        def pumped():
            while self.context.iteration(False):
                pass
            return predicate()

        return wait_for(pumped, timeout, what, interval)

    def listen(self, duration):
        """Takes in what the program announces for duration seconds, asking it nothing."""
        until = time.monotonic() + duration
        self.wait(lambda: time.monotonic() >= until, duration + 10, "%.1f s to pass" % duration)

    def heard(self, text, since):
        """Whether the name text was announced after the mark since (a length of announced)."""
        return text in self.announced[since:]

    def all(self, role, name=None):
        found = []

        def walk(node):
            for i in range(node.childCount):
                child = node.getChildAtIndex(i)
                if child is None:
                    continue
                if child.getRoleName() == role and (name is None or child.name == name):
                    found.append(child)
                walk(child)

        walk(self.frame)
        return found

    def one(self, role, name=None):
        found = self.all(role, name)
        if len(found) != 1:
            raise Failure("expected one %s named %r, found %d" % (role, name, len(found)))
        return found[0]

    def status(self, index=None):
        if index is not None:
            return self.panels[index].name
        return [panel.name for panel in self.panels]

    def rows(self):
        table = self.list.queryTable()
        return [tuple(table.getAccessibleAt(r, c).name for c in range(table.nColumns))
                for r in range(table.nRows)]

    def row_count(self):
        return self.list.queryTable().nRows

    def press(self, name):
        act(self.buttons[name], "Press")

    def caption(self, name):
        return self.buttons[name].name

    def enabled(self, name):
        control = self.buttons.get(name) or self.options[name]
        return control.getState().contains(self.pyatspi.STATE_ENABLED)

    def checked(self, name):
        return self.options[name].getState().contains(self.pyatspi.STATE_CHECKED)

    def set_checked(self, name, checked):
        if self.checked(name) != checked:
            act(self.options[name], "Toggle")
        wait_for(lambda: self.checked(name) == checked, 2, "%r to be %s" % (name, checked))

    def type_folder(self, text):
        self.folder.queryEditableText().setTextContents(text)
        wait_for(lambda: read_text(self.folder) == text, 2, "the folder box to show %r" % text)


def extents(pyatspi, node):
    e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return e.x, e.y, e.width, e.height


def read_text(node):
    text = node.queryText()
    return text.getText(0, text.characterCount)


def announced_name(event):
    """The name an event announced. The event carries it; asking its source instead gives the
    name at the time the event is read, which a fast scan has already changed again."""
    if isinstance(event.any_data, str) and event.any_data:
        return event.any_data
    return event.source.name


def act(node, action):
    actions = node.queryAction()
    names = [actions.getName(i) for i in range(actions.nActions)]
    if action not in names:
        raise Failure("%r offers no %s action (it offers %s)" % (node.name, action, names))
    actions.doAction(names.index(action))


def scan(window, folder, timeout=120):
    window.type_folder(folder)
    started = time.monotonic()
    mark = len(window.announced)
    window.press("Scan")
    # A scan of a small folder may be over before its status could be read: listen for it.
    # The end of a scan proves its start as well, should the start's announcement be folded into it.
    window.wait(lambda: window.heard("Scan Status: Scanning...", mark)
                or window.heard("Scan Status: Completed", mark), 10, "the scan of %s to start" % folder)
    # Every query is answered between the walker's entries: poll gently.
    window.wait(lambda: window.heard("Scan Status: Completed", mark), timeout, "the scan of " + folder,
                interval=0.5)
    log("scan of %s completed in %.1f s" % (folder, time.monotonic() - started))
    return window.rows()


def expect_rows(folder, got, expected):
    if got != expected:
        lines = ["scan of %s listed:" % folder] + ["  " + " | ".join(r) for r in got]
        lines += ["expected:"] + ["  " + " | ".join(r) for r in expected]
        raise Failure("\n".join(lines))
    log("%s: %d rows as expected" % (folder, len(got)))


def expect(condition, message):
    if not condition:
        raise Failure(message)


# ------------------------------------------------------------------------------------------------
# The checks.


def check_start(window):
    expect(read_text(window.folder) == "D:\\", "the folder box does not start on the first NTFS drive D:\\")
    expect(read_text(window.mask) == "*.*", "the mask does not start as *.*")
    expect(window.checked("Scan Sub Directories") and window.checked("Ignore Zone.Identifier Streams"),
           "the two options do not start ticked")
    expect(window.status() == ["Scan Status: Ready...", "Elapsed Time: 00 hrs 00 mins 00 secs",
                               "Streams Found: 0"], "status panels at start: %s" % window.status())
    states = {name: window.enabled(name) for name in Window.BUTTONS}
    expect(states == {"Scan": True, "Pause": False, "Stop": False, "Export": False, "Exit": True,
                      "Browse": True}, "buttons' enabled states at start: %s" % states)
    expect(window.rows() == [], "the list is not empty at start")
    log("start-up state as expected")


def check_scans(window, display, screenshots):
    expect_rows("D:\\Documents", scan(window, "D:\\Documents"), DOCUMENTS)
    expect(window.status(2) == "Streams Found: %d" % len(DOCUMENTS), "counter: %s" % window.status())
    expect(window.enabled("Export"), "Export is disabled after a scan with rows")

    window.set_checked("Ignore Zone.Identifier Streams", False)
    expect_rows("D:\\Downloads", scan(window, "D:\\Downloads"), DOWNLOADS_WITH_ZONES)

    rows = scan(window, "D:\\Pictures")
    expect_rows("D:\\Pictures", rows, pictures("D:\\Pictures"))
    # The colour of each row's Size cell, right of its text: light red for executable streams.
    # Asked until the list has painted what it holds, however slowly the machine runs.
    table = window.list.queryTable()

    def wrongly_painted():
        wrong = []
        for row, expected in enumerate(rows):
            x, y, w, h = extents(window.pyatspi, table.getAccessibleAt(row, 5))
            colour = pixel(display, x + w - 4, y + h // 2)
            if (colour == EXECUTABLE_ROW) != (expected[3] == "Executable"):
                wrong.append("row %d (%s) is painted %s" % (row, expected[1], colour))
        return wrong

    try:
        window.wait(lambda: not wrongly_painted(), 60, "every row in its colour", interval=0.5)
    except Failure:
        raise Failure("; ".join(wrongly_painted()))
    log("executable rows are light red, the others are not")
    shot = screenshot(display, find_window(display, TITLE), os.path.join(screenshots, "tessaline-linux.png"))
    log("screenshot: " + shot)

    window.set_checked("Ignore Zone.Identifier Streams", True)
    expect_rows("D:\\Projects", scan(window, "D:\\Projects"), PROJECTS)
    # The junction is neither listed nor entered; the directory link is entered like a folder.
    expect_rows("D:\\Shortcuts", scan(window, "D:\\Shortcuts"), pictures("D:\\Shortcuts\\Pictures (link)"))

    # Without subfolders only the entries of the folder itself count: Drafts's file is left out.
    window.set_checked("Scan Sub Directories", False)
    expect_rows("D:\\Documents (no subfolders)", scan(window, "D:\\Documents"),
                [r for r in DOCUMENTS if "\\Drafts\\" not in r[0]])
    window.set_checked("Scan Sub Directories", True)


def seconds(clock):
    # "Elapsed Time: 01 hrs 02 mins 05 secs"
    parts = clock.split()
    return int(parts[2]) * 3600 + int(parts[4]) * 60 + int(parts[6])


def clock_text(total):
    return "Elapsed Time: %02d hrs %02d mins %02d secs" % (total // 3600, total // 60 % 60, total % 60)


# How long a press may take to be heard over the accessibility bus, from the sanitizer build on a
# loaded machine: a bound on a hang, not on speed. What counts is what the press did.
ANSWER_TIMEOUT = 60


def pressed(window, what, action, announced):
    """Runs action and waits until the program announces the text announced: its answer."""
    mark = len(window.announced)
    action()
    window.wait(lambda: window.heard(announced, mark), ANSWER_TIMEOUT, what, interval=0.2)
    log("%s: heard %r" % (what, announced))
    return mark


def check_pause_and_stop(window):
    """A scan of the whole volume, heard through what the program announces: the clock ticks,
    Pause holds the rows and the clock, Resume continues, Stop ends the scan and no row comes
    after it. The Library is large enough that the scan is still under way at Stop."""
    window.type_folder("D:\\")
    mark = len(window.announced)
    window.press("Scan")
    window.wait(lambda: window.heard("Scan Status: Scanning...", mark), ANSWER_TIMEOUT,
                "the scan to start", interval=0.2)
    window.wait(lambda: window.heard(clock_text(2), mark), ANSWER_TIMEOUT, "the clock to tick twice",
                interval=0.2)
    expect(not window.heard("Scan Status: Completed", mark),
           "the scan of D:\\ ended within two seconds: the Library is too small to try Pause and Stop")
    expect(not window.enabled("Scan") and window.enabled("Stop"),
           "Scan and Stop are not in their scanning states")

    paused = pressed(window, "Pause", lambda: window.press("Pause"), "Scan Status: Paused")
    window.wait(lambda: window.heard("Resume", paused), ANSWER_TIMEOUT,
                "the Pause button to read Resume", interval=0.2)
    rows_at_pause = window.rows()
    # Held for three clock ticks. The entry in hand may still finish its streams after Pause; no
    # other row may come, and the clock may not move.
    window.listen(3.5)
    # From the announcement on: a tick handled before the press reached the program is no fault.
    heard = window.announced[window.announced.index("Scan Status: Paused", paused):]
    rows = window.rows()
    expect(rows[:len(rows_at_pause)] == rows_at_pause, "rows changed while paused")
    finished = rows[len(rows_at_pause):]
    expect(len({r[0] for r in finished}) <= 1 and len(finished) <= 2,
           "%d rows, more than the entry in hand, were listed while paused, from %s"
           % (len(finished), finished[:3]))
    ticks = [text for text in heard if text.startswith("Elapsed Time:")]
    expect(ticks == [], "the clock moved while paused: %s" % ticks)
    log("paused: %d rows held, %d finished by the entry in hand, the clock still"
        % (len(rows_at_pause), len(finished)))

    frozen = seconds(window.status(1))
    resumed = pressed(window, "Resume", lambda: window.press("Pause"), "Scan Status: Scanning...")

    def ticks_since_resume():
        return [text for text in window.announced[resumed:] if text.startswith("Elapsed Time:")]

    window.wait(ticks_since_resume, ANSWER_TIMEOUT, "the clock to go on after Resume", interval=0.2)
    expect(ticks_since_resume()[0] == clock_text(frozen + 1),
           "after Resume at %d s the clock showed %r: it counted paused seconds"
           % (frozen, ticks_since_resume()[0]))

    stopped = pressed(window, "Stop", lambda: window.press("Stop"), "Scan Status: Stopped")
    expect(not window.heard("Scan Status: Completed", mark), "the scan completed before Stop")
    expect(window.enabled("Scan") and not window.enabled("Stop"),
           "Scan and Stop are not back in their idle states after Stop")
    # Stopped means stopped: no row and no tick comes after it.
    rows_at_stop = window.rows()
    window.listen(3.5)
    expect(window.rows() == rows_at_stop, "%d rows were listed after Stop"
           % (len(window.rows()) - len(rows_at_stop)))
    late = [text for text in window.announced[stopped:] if text.startswith("Elapsed Time:")]
    expect(late == [], "the clock moved after Stop: %s" % late)
    log("stopped: %d rows, none after Stop" % len(rows_at_stop))


def check_exit(window, program):
    window.press("Exit")
    status = program.wait(timeout=30)
    expect(status == 0, "the program ended with status %d after Exit" % status)
    log("Exit ended the program with status 0")


def check_whole_volume(window):
    """The whole volume to the end: every case at its place, the Library's streams counted."""
    rows = scan(window, "D:\\", timeout=600)
    library = [r for r in rows if r[0].startswith("D:\\Library\\")]
    expect(len(library) == FILES // 250 and all(r[1] == "thumbnail" for r in library),
           "the Library's streams: %d rows" % len(library))
    expected = ([("D:\\Documents", "desktop.state", "$DATA", "Unknown", "Folder", "22")] + DOCUMENTS
                + [r for r in DOWNLOADS_WITH_ZONES if r[1] != "Zone.Identifier"] + library
                + pictures("D:\\Pictures") + PROJECTS)
    # The link leads back to a folder walked already: it is listed but not walked again.
    expect_rows("D:\\", rows, expected)
    expect(window.status(2) == "Streams Found: %d" % len(expected), "counter: %s" % window.status())


# ------------------------------------------------------------------------------------------------
# Set-up: the volume, the display and the buses outside; the program and pyatspi inside.


def inside(args):
    """Runs under dbus-run-session, on the Xvfb display the outer part started."""
    try:
        import pyatspi
    except ImportError as error:
        raise Failure("pyatspi is missing (package python3-pyatspi): %s" % error)
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
    program_log = open(os.path.join(args.work, "program.log"), "wb")
    program = subprocess.Popen([args.program], env=env, stdout=program_log, stderr=subprocess.STDOUT)
    try:
        def frame():
            desktop = pyatspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                app = desktop.getChildAtIndex(i)
                if app is not None and app.get_process_id() == program.pid:
                    for j in range(app.childCount):
                        if app.getChildAtIndex(j).name == TITLE:
                            return app.getChildAtIndex(j)
            if program.poll() is not None:
                raise Failure("the program ended with status %s before its window appeared"
                              % program.returncode)
            return None

        report = Report("ProgramThroughAtspi")
        try:
            window = report.case("WindowFound", lambda: Window(pyatspi, wait_for(
                frame, 60, "the window %r on the accessibility bus" % TITLE, interval=0.2)))
            log("found the window %r through AT-SPI" % TITLE)
            display = os.environ["DISPLAY"]
            wait_for(lambda: find_window(display, TITLE), 10, "the X window")
            screenshot(display, find_window(display, TITLE),
                       os.path.join(args.screenshots, "tessaline-linux-start.png"))
            report.case("StartState", check_start, window)
            report.case("ScansOfChosenFolders", check_scans, window, display, args.screenshots)
            report.case("PauseResumeStopPromptly", check_pause_and_stop, window)
            report.case("WholeVolume", check_whole_volume, window)
            report.case("ExitEndsTheProgram", check_exit, window, program)
        finally:
            report.write()
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()
        program_log.close()


def outside(args):
    require("dbus-run-session", "xwininfo", "import", "convert", "mkntfs", "ntfs-3g")
    if not os.access("/dev/fuse", os.R_OK | os.W_OK):
        raise Failure("/dev/fuse is not usable: the demo volume cannot be mounted")
    if not os.access(args.program, os.X_OK):
        raise Failure("no program at %s" % args.program)
    os.makedirs(args.work, exist_ok=True)
    discard_earlier_report()
    image, mnt = os.path.join(args.work, "demo.img"), os.path.join(args.work, "mnt")
    tool = [sys.executable, args.demo_volume]
    subprocess.run(tool + ["unmount", mnt], check=True)  # left behind by a run that was killed
    subprocess.run(tool + ["build", image, "--files", str(FILES), "--letter", "D"], check=True)
    subprocess.run(tool + ["mount", image, mnt], check=True)
    xvfb = None
    try:
        xvfb = Xvfb(os.path.join(args.work, "xvfb.log"))
        runtime = os.path.join(args.work, "runtime")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        env = dict(os.environ, DISPLAY=xvfb.display, TESSALINE_DRIVES="D=%s;C=/" % mnt,
                   XDG_RUNTIME_DIR=runtime)
        env.pop("WAYLAND_DISPLAY", None)
        log("display %s, demo volume %s as D:" % (xvfb.display, mnt))
        return subprocess.call(["dbus-run-session", "--", sys.executable, os.path.abspath(__file__),
                                "--inside"] + sys.argv[1:], env=env)
    finally:
        if xvfb is not None:
            xvfb.stop()
        subprocess.run(tool + ["unmount", mnt])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--demo-volume", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--screenshots", required=True)
    parser.add_argument("--inside", action="store_true")
    args = parser.parse_args()
    try:
        if args.inside:
            inside(args)
            return 0
        return outside(args)
    except Failure as failure:
        print("atspi: FAILED: %s" % failure, file=sys.stderr, flush=True)
        if args.inside:
            with open(os.path.join(args.work, "program.log"), errors="replace") as output:
                tail = output.readlines()[-40:]
            if tail:
                print("atspi: the program's last output:\n" + "".join(tail), file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main())
