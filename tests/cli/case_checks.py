"""What the tests of orvinta-count share: a check that fails is named on standard error and kept,
so that one run tells every failure (a test ends with status 1 when `failures` holds any); and
in CI (ORVINTA_CI=1) a case that cannot run fails instead of being skipped."""

import os
import sys

IN_CI = os.environ.get("ORVINTA_CI") == "1"
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL: " + what, file=sys.stderr)
