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


class TestCount(unittest.TestCase):
    def test_rows_left_out_are_counted_as_skipped(self):
        with tempfile.TemporaryDirectory() as work:
            build = Path(work) / "linux"
            (build / "test-reports").mkdir(parents=True)
            (build / "CTestTestfile.cmake").write_text(CTEST_FILE)
            (build / "ctest-junit.xml").write_text(JUNIT)
            (build / "test-reports" / "table_test.xml").write_text(TABLE_REPORT)
            (build / "test-reports" / "failing_test.xml").write_text(FAILING_REPORT)
            run = subprocess.run([sys.executable, str(TOOL), "--case=fuzzing=passed", str(build)],
                                 capture_output=True, text=True, env=dict(os.environ))
        lines = run.stdout.splitlines()
        # Passed: RowsLeftOut, OneRowOut, Plain, Failing.Passes, the script; failed: Failing.Fails
        # and the crashed program; skipped: SkippedWhole and the three rows.
        self.assertIn("== counted: linux  5 passed, 2 failed, 4 skipped (3 programs, 3 rows left out)",
                      lines, run.stdout + run.stderr)
        for row in ("Table.RowsLeftOut: a row: under Wine: Wine keeps no NTFS attributes",
                    "Table.RowsLeftOut: another row: under Wine: BackupRead is a stub",
                    "Table.OneRowOut: a third row: under Wine: no reparse points"):
            self.assertIn("   linux: row left out: " + row, lines)
        self.assertIn("   linux: crashed_test wrote no report (crashed, timed out or did not run)", lines)
        self.assertEqual(lines[-1], "6 passed, 2 failed, 4 skipped")
        self.assertEqual(run.returncode, 1)


if __name__ == "__main__":
    unittest.main()
