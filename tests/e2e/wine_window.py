#!/usr/bin/python3
"""The Windows program under Wine: it starts on the display of the Win32 GUI tests, shows its
main window, which is saved as a screenshot, and ends with status 0 when that window is asked to
close (WM_CLOSE, as the close box sends it).

  wine_window.py --wine WINE --program EXE --screenshot PNG

DISPLAY and WINEPREFIX come from the CTest fixture of the GUI tests.
"""
import argparse
import os
import subprocess
import sys
import time

# No compiled copies in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xdisplay import (Failure, Report, discard_earlier_report, find_window, require,  # noqa: E402
                      screenshot, wait_for)

TITLE = "Tessaline v1.1"


def run(args):
    discard_earlier_report()
    require("xwininfo", "import")
    for name in ("DISPLAY", "WINEPREFIX"):
        if not os.environ.get(name):
            raise Failure("%s is not set: the check runs inside the Xvfb fixture of the GUI tests" % name)
    display = os.environ["DISPLAY"]
    program = subprocess.Popen([args.wine, args.program])
    report = Report("ProgramUnderWine")
    try:
        report.case("MainWindowShown", show_window, args, display, program)
        report.case("ClosesOnRequest", close_window, args, program)
    finally:
        report.write()
        if program.poll() is None:
            program.kill()
            program.wait()


def show_window(args, display, program):
    def window():
        if program.poll() is not None:
            raise Failure("the program ended with status %s before its window appeared"
                          % program.returncode)
        return find_window(display, TITLE)

    wait_for(window, 120, "the window %r on %s" % (TITLE, display), interval=0.2)
    time.sleep(1)  # the first paint
    print("wine: screenshot: " + screenshot(display, find_window(display, TITLE), args.screenshot))


def close_window(args, program):
    # taskkill without /f posts WM_CLOSE to the program's top-level windows.
    subprocess.run([args.wine, "taskkill", "/im", os.path.basename(args.program)],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        status = program.wait(timeout=60)
    except subprocess.TimeoutExpired:
        raise Failure("the program did not end within 60 s of WM_CLOSE")
    if status != 0:
        raise Failure("the program ended with status %d after WM_CLOSE" % status)
    print("wine: the window closed and the program ended with status 0")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--wine", required=True)
    parser.add_argument("--program", required=True)
    parser.add_argument("--screenshot", required=True)
    args = parser.parse_args()
    try:
        run(args)
        return 0
    except Failure as failure:
        print("wine: FAILED: %s" % failure, file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main())
