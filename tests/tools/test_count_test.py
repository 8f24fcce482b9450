#!/usr/bin/env python3
"""tools/test-count over a build folder made up here: a CTest list, CTest's JUnit record and the
programs' GoogleTest reports, as a real run leaves them. Each row that a case left out counts as
skipped; a program without its report counts as failed."""
import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

sys.dont_write_bytecode = True
TOOL = Path(__file__).resolve().parents[2] / "tools" / "test-count"

# Three test programs and an end-to-end script. ctest lists them from this file alone.
CTEST_FILE = """\
add_test(table_test "/bin/true")
set_tests_properties(table_test PROPERTIES LABELS "gtest")
add_test(crashed_test "/bin/true")
set_tests_properties(crashed_test PROPERTIES LABELS "gtest")
add_test(failing_test "/bin/true")
set_tests_properties(failing_test PROPERTIES LABELS "gtest")
add_test(e2e_script "/bin/true")
"""

JUNIT = """\
<testsuite>
  <testcase name="table_test" status="run"/>
  <testcase name="crashed_test" status="fail"><failure message="crashed"/></testcase>
  <testcase name="failing_test" status="fail"><failure message="Failed"/></testcase>
  <testcase name="e2e_script" status="run"/>
</testsuite>
"""

# A case with two rows left out (as properties), one with a row recorded the older way (as an
# attribute), a case skipped whole, and a plain one.
TABLE_REPORT = """\
<testsuites>
  <testsuite name="Table">
    <testcase name="RowsLeftOut" classname="Table" status="run" result="completed">
      <properties>
        <property name="skipped_row_1" value="a row: under Wine: Wine keeps no NTFS attributes"/>
        <property name="skipped_row_2" value="another row: under Wine: BackupRead is a stub"/>
      </properties>
    </testcase>
    <testcase name="OneRowOut" classname="Table" status="run" result="completed"
              skipped_row_1="a third row: under Wine: no reparse points"/>
    <testcase name="SkippedWhole" classname="Table" status="run" result="skipped">
      <skipped message="needs what Wine lacks"/>
    </testcase>
    <testcase name="Plain" classname="Table" status="run" result="completed"/>
  </testsuite>
</testsuites>
"""

FAILING_REPORT = """\
<testsuites>
  <testsuite name="Failing">
    <testcase name="Fails" classname="Failing" status="run" result="completed">
      <failure message="expected 1, got 2"/>
    </testcase>
    <testcase name="Passes" classname="Failing" status="run" result="completed"/>
  </testsuite>
</testsuites>
"""


# One program whose cases all pass, for the rows below that break one thing each.
ONE_CTEST_FILE = """\
add_test(one_test "/bin/true")
set_tests_properties(one_test PROPERTIES LABELS "gtest")
"""
ONE_PASSED = '<testsuite><testcase name="one_test" status="run"/></testsuite>\n'
ONE_FAILED = ('<testsuite><testcase name="one_test" status="fail">'
              '<failure message="Failed"/></testcase></testsuite>\n')
ONE_REPORT = """\
<testsuites>
  <testsuite name="One">
    <testcase name="A" classname="One" status="run" result="completed"/>
    <testcase name="B" classname="One" status="run" result="completed"/>
  </testsuite>
</testsuites>
"""


def run_tool(files):
    """tools/test-count over a build folder "linux" holding `files` (relative path -> text)."""
    with tempfile.TemporaryDirectory() as work:
        build = Path(work) / "linux"
        (build / "test-reports").mkdir(parents=True)
        for name, text in files.items():
            (build / name).write_text(text)
        return subprocess.run([sys.executable, str(TOOL), "--case=fuzzing=passed", str(build)],
                              capture_output=True, text=True, env=dict(os.environ))


class TestCount(unittest.TestCase):
    def test_every_way_a_run_ends_is_counted(self):
        cases = [
            ("rows left out count as skipped; a crashed program as failed",
             {"CTestTestfile.cmake": CTEST_FILE, "ctest-junit.xml": JUNIT,
              "test-reports/table_test.xml": TABLE_REPORT,
              "test-reports/failing_test.xml": FAILING_REPORT},
             # Passed: RowsLeftOut, OneRowOut, Plain, Failing.Passes, the script; failed:
             # Failing.Fails and the crashed program; skipped: SkippedWhole and the three rows.
             ["== counted: linux  5 passed, 2 failed, 4 skipped (3 programs, 3 rows left out)",
              "   linux: row left out: Table.RowsLeftOut: a row: under Wine: Wine keeps no NTFS "
              "attributes",
              "   linux: row left out: Table.RowsLeftOut: another row: under Wine: BackupRead is "
              "a stub",
              "   linux: row left out: Table.OneRowOut: a third row: under Wine: no reparse points",
              "   linux: crashed_test wrote no report (crashed, timed out or did not run)"],
             "6 passed, 2 failed, 4 skipped"),
            ("a program that passed all its cases and then failed (a sanitizer at exit)",
             {"CTestTestfile.cmake": ONE_CTEST_FILE, "ctest-junit.xml": ONE_FAILED,
              "test-reports/one_test.xml": ONE_REPORT},
             ["== counted: linux  2 passed, 1 failed, 0 skipped (1 programs, 0 rows left out)",
              "   linux: one_test failed after its cases passed (see its ctest output)"],
             "3 passed, 1 failed, 0 skipped"),
            ("no record of the ctest run",
             {"CTestTestfile.cmake": ONE_CTEST_FILE, "test-reports/one_test.xml": ONE_REPORT},
             ["== counted: linux  0 passed, 1 failed, 0 skipped (0 programs, 0 rows left out)",
              "   linux: no record of a ctest run (ctest-junit.xml)"],
             "1 passed, 1 failed, 0 skipped"),
            ("a report cut short",
             {"CTestTestfile.cmake": ONE_CTEST_FILE, "ctest-junit.xml": ONE_PASSED,
              "test-reports/one_test.xml": ONE_REPORT[:60]},
             ["== counted: linux  0 passed, 1 failed, 0 skipped (1 programs, 0 rows left out)"],
             "1 passed, 1 failed, 0 skipped"),
            ("all passed",
             {"CTestTestfile.cmake": ONE_CTEST_FILE, "ctest-junit.xml": ONE_PASSED,
              "test-reports/one_test.xml": ONE_REPORT},
             ["== counted: linux  2 passed, 0 failed, 0 skipped (1 programs, 0 rows left out)"],
             "3 passed, 0 failed, 0 skipped"),
        ]
        for what, files, expected, last, in cases:
            with self.subTest(what):
                run = run_tool(files)
                lines = run.stdout.splitlines()
                for line in expected:
                    self.assertIn(line, lines, run.stdout + run.stderr)
                self.assertEqual(lines[-1] if lines else "", last, run.stdout + run.stderr)
                self.assertEqual(run.returncode, 0 if " 0 failed" in last else 1)
                if what == "a report cut short":
                    self.assertTrue(any(line.startswith("   linux: one_test: unreadable report: ")
                                        for line in lines), run.stdout)


if __name__ == "__main__":
    unittest.main()
