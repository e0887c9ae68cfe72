#!/usr/bin/env python3
"""cmake/GTestSuitesList.cmake on a made-up test binary: one ctest entry per
suite, typed and parameterised suites included, the launcher in front, a
suite of more cases than its bound cut into parts that hold every case once;
and scripts/gtest-summary on made-up suite reports: failed, skipped and
missing ones are named and fail the run, the parts of a suite each by its own
report."""
import os
import re
import subprocess
import tempfile
import textwrap
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
LISTER = os.path.join(ROOT, "cmake", "GTestSuitesList.cmake")
SUMMARY = os.path.join(ROOT, "scripts", "gtest-summary")

LISTING = textwrap.dedent("""\
    Running main() from ./googletest/src/gtest_main.cc
    Plain.
      First
      Second
    Typed/0.  # TypeParam = int
      Works
    Inst/Param.
      Case/0  # GetParam() = 24-byte object <20-76 80-C9>
      Case/1  # GetParam() = (1; 2)
    """)


def list_suites(listing, fails=False, launcher="/usr/bin/env;A=1", extra=()):
    with tempfile.TemporaryDirectory() as d:
        binary = os.path.join(d, "fake_tests")
        with open(binary, "w") as f:
            f.write("#!/bin/sh\n" + ("exit 3\n" if fails else f"cat <<'EOF'\n{listing}EOF\n"))
        os.chmod(binary, 0o755)
        out = os.path.join(d, "suites.cmake")
        done = subprocess.run(
            ["cmake", f"-DTEST_EXECUTABLE={binary}", f"-DTEST_LAUNCHER={launcher}", f"-DWORKING_DIR={d}",
             "-DXML_DIR=/x", f"-DCTEST_FILE={out}", "-DLIST_TIMEOUT=60", *extra, "-P", LISTER],
            capture_output=True, text=True, timeout=120)
        text = open(out).read() if os.path.exists(out) else None
        return done.returncode, text


class Lister(unittest.TestCase):
    def test_one_entry_per_suite_with_its_filter_and_report(self):
        code, text = list_suites(LISTING)
        self.assertEqual(0, code)
        names = re.findall(r"^add_test\(\[==\[(.*?)\]==\]", text, re.M)
        self.assertEqual(["Plain.*", "Typed/0.*", "Inst/Param.*"], names)
        plain = next(l for l in text.splitlines() if l.startswith("add_test([==[Plain.*]==]"))
        self.assertIn("[==[/usr/bin/env]==] [==[A=1]==] [==[", plain)
        self.assertIn("[==[--gtest_filter=Plain.*]==]", plain)
        self.assertIn("[==[--gtest_output=xml:/x/Plain.xml]==]", plain)
        self.assertIn("--gtest_output=xml:/x/Inst_Param.xml", text)

    def test_each_entry_costs_its_count_of_cases(self):
        code, text = list_suites(LISTING)
        self.assertEqual(0, code)
        costs = dict(re.findall(r"^set_tests_properties\(\[==\[(.*?)\]==\].* COST (\d+)\)$", text, re.M))
        self.assertEqual({"Plain.*": "2", "Typed/0.*": "1", "Inst/Param.*": "2"}, costs)

    def test_each_entry_has_a_number_of_its_own_and_a_cost_per_case(self):
        code, text = list_suites(LISTING, launcher="/usr/bin/env;N=@NUMBER@",
                                 extra=("-DNUMBER_BASE=300", "-DCOST_PER_CASE=10"))
        self.assertEqual(0, code)
        numbers = dict(re.findall(r"^add_test\(\[==\[(.*?)\]==\] \[==\[/usr/bin/env\]==\] \[==\[N=(\d+)\]==\]",
                                  text, re.M))
        self.assertEqual({"Plain.*": "300", "Typed/0.*": "304", "Inst/Param.*": "308"}, numbers)
        costs = dict(re.findall(r"^set_tests_properties\(\[==\[(.*?)\]==\].* COST (\d+)\)$", text, re.M))
        self.assertEqual({"Plain.*": "20", "Typed/0.*": "10", "Inst/Param.*": "20"}, costs)

    def test_a_suite_over_its_bound_is_cut_into_parts_that_hold_every_case_once(self):
        listing = ("Big/Param.\n" + "".join(f"  Case/{i}  # GetParam() = {i}\n" for i in range(7)) +
                   "  DISABLED_Case/7  # GetParam() = 7\nSmall.\n  One\n")
        for extra, parts in ((("-DMAX_CASES=3",), [3, 2, 2]),
                             (("-DSUITE_MAX_CASES=Other=1,Big/Param=4",), [4, 3]),
                             (("-DMAX_CASES=1", "-DSUITE_MAX_CASES=Big/Param=7"), [7])):
            with self.subTest(extra=extra):
                code, text = list_suites(listing, launcher="/usr/bin/env;N=@NUMBER@", extra=extra)
                self.assertEqual(0, code)
                big = [l for l in text.splitlines() if l.startswith("add_test([==[Big/Param.*")]
                self.assertEqual(len(parts), len(big))
                cases = []
                for k, line in enumerate(big, 1):
                    name = re.match(r"add_test\(\[==\[(.*?)\]==\]", line).group(1)
                    ours = re.search(r"--gtest_filter=(.*?)\]==\]", line).group(1)
                    report = re.search(r"--gtest_output=xml:(.*?)\]==\]", line).group(1)
                    if len(parts) == 1:
                        self.assertEqual(("Big/Param.*", "Big/Param.*", "/x/Big_Param.xml"), (name, ours, report))
                        cases = [f"Big/Param.Case/{i}" for i in range(7)] + ["Big/Param.DISABLED_Case/7"]
                        continue
                    self.assertEqual(f"Big/Param.*#{k}/{len(parts)}", name)
                    self.assertEqual(f"/x/Big_Param_{k}of{len(parts)}.xml", report)
                    # The disabled case goes with the last part and takes no room.
                    self.assertEqual(parts[k - 1] + (k == len(parts)), len(ours.split(":")))
                    cases += ours.split(":")
                    cost = re.search(r"^set_tests_properties\(\[==\[" + re.escape(name) + r"\]==\].* COST (\d+)\)$",
                                     text, re.M).group(1)
                    self.assertEqual(str(parts[k - 1]), cost)
                self.assertEqual([f"Big/Param.Case/{i}" for i in range(7)] + ["Big/Param.DISABLED_Case/7"], cases)
                self.assertIn("[==[--gtest_filter=Small.*]==]", text)
                # Every entry searches for its display from a number of its own.
                numbers = re.findall(r"\[==\[N=(\d+)\]==\]", text)
                self.assertEqual(len(numbers), len(set(numbers)))

    def test_a_binary_that_cannot_list_fails_the_build_step(self):
        code, text = list_suites("", fails=True)
        self.assertNotEqual(0, code)
        self.assertIsNone(text)


def report(path, cases):
    body = []
    for name, state in cases:
        inner = {"ok": "", "fail": '<failure message="a.cpp:3&#x0A;Expected: 1"/>', "skip": "<skipped/>",
                 "off": ""}[state]
        result = ' status="notrun" result="suppressed"' if state == "off" else ""
        body.append(f'<testcase name="{name}" classname="S"{result}>{inner}</testcase>')
    with open(path, "w") as f:
        f.write(f'<testsuites><testsuite name="S">{"".join(body)}</testsuite></testsuites>')


def summarise(reports, suites, parts=()):
    """`parts`: (entry name, report file name) of entries that name their report."""
    with tempfile.TemporaryDirectory() as d:
        for name, cases in reports.items():
            report(os.path.join(d, name + ".xml"), cases)
        ctest = os.path.join(d, "suites.cmake")
        with open(ctest, "w") as f:
            for s in suites:
                f.write(f"add_test([==[{s}.*]==] [==[bin]==] [==[--gtest_filter={s}.*]==])\n")
            for entry, file in parts:
                f.write(f"add_test([==[{entry}]==] [==[bin]==] [==[--gtest_filter=P.A:P.B]==]"
                        f" [==[--gtest_output=xml:/elsewhere/{file}.xml]==])\n")
        done = subprocess.run(["python3", SUMMARY, d, ctest], capture_output=True, text=True, timeout=120)
        return done.returncode, done.stdout


class Summary(unittest.TestCase):
    def test_all_passed(self):
        code, out = summarise({"S": [("A", "ok"), ("B", "ok")]}, ["S"])
        self.assertEqual(0, code)
        self.assertIn("2 passed, 0 failed, 0 skipped", out)

    def test_failed_skipped_and_missing_are_named(self):
        code, out = summarise({"S": [("A", "ok"), ("B", "fail"), ("C", "skip")]}, ["S", "Gone"])
        self.assertEqual(1, code)
        self.assertIn("1 passed, 1 failed, 1 skipped, 1 entries without a report", out)
        self.assertIn("FAILED  S.B: a.cpp:3", out)
        self.assertIn("SKIPPED S.C", out)
        self.assertIn("NO REPORT Gone.*", out)

    def test_the_parts_of_a_suite_are_read_from_their_own_reports(self):
        code, out = summarise({"P_1of3": [("A", "ok")], "P_2of3": [("B", "fail"), ("C", "skip"), ("DISABLED_D", "off")]}, [],
                              [("P.*#1/3", "P_1of3"), ("P.*#2/3", "P_2of3"), ("P.*#3/3", "P_3of3")])
        self.assertEqual(1, code)
        self.assertIn("1 passed, 1 failed, 1 skipped, 1 disabled, 1 entries without a report", out)
        self.assertIn("FAILED  S.B: a.cpp:3", out)
        self.assertIn("SKIPPED S.C", out)
        self.assertIn("NO REPORT P.*#3/3", out)


if __name__ == "__main__":
    unittest.main()
