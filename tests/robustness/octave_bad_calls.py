#!/usr/bin/env python3
"""Bad calls through the real host: each call of the table runs in its own
octave-cli process under a timeout. A call that must fail has to raise an
error with the module's identifier and a message that names the module once;
a call that must succeed has to pass its check. Either way the process has to
carry on: it prints a marker after the call and exits 0. A crash, a hang or a
wrong identifier fails the run.

    octave_bad_calls.py MEX_DIR [--jobs N] [--timeout SECONDS] [--octave OCTAVE_CLI]

--jobs defaults to the environment's JOBS (make exports it), else 4.
"""

import argparse
import concurrent.futures
import os
import subprocess
import sys

MARKER = "ringmatch-alive"

# The table: tests/bad_calls.tsv, which the gateway and Octave tests read too.
TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "bad_calls.tsv")

# The values the table's calls use; defined in every process.
PRELUDE = """
c = rand (3, 4); A = rand (3, 2); s = struct ('a', 1); h = @sin;
"""


def calls():
    """(expected, nargout, call, check) for every row that Octave runs, the
    pairwise rows once for absdiff and once for tentdiff. expected is an
    identifier, or "ok" for a call that must return; check is then an Octave
    expression over out{:}."""
    rows = []
    with open(TABLE) as table:
        for line in table:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            module, expected, nargout, hosts, call, check = line.split("\t")
            if hosts == "standalone":
                continue
            names = ["absdiff", "tentdiff"] if module == "pairwise" else [module]
            for name in names:
                rows.append((expected if expected == "ok" else name + ":" + expected,
                             int(nargout), call.replace("F (", name + " ("),
                             None if check == "-" else check))
    return rows


def script(mex_dir, expected, nargout, call, check):
    if nargout == 0:
        invoke = call + ";"
    else:
        invoke = "out = cell (1, %d); [out{:}] = %s;" % (nargout, call)
    lines = [
        "addpath ('%s');" % mex_dir,
        PRELUDE,
        "try",
        "  " + invoke,
        "  printf ('returned\\n');",
    ]
    if check:
        lines.append("  printf ('check %%d\\n', logical (%s));" % check)
    lines += [
        "catch err",
        "  printf ('raised %s\\n', err.identifier);",
        "  printf ('message %s\\n', strrep (err.message, \"\\n\", ' '));",
        "end",
        "printf ('%s\\n');" % MARKER,
        "exit (0);",
    ]
    return "\n".join(lines)


def run(octave, mex_dir, timeout, entry):
    expected, nargout, call, check = entry
    label = "[%d outputs] %s" % (nargout, call)
    command = [octave, "--norc", "--no-history", "--no-window-system", "--eval",
               script(mex_dir, expected, nargout, call, check)]
    try:
        done = subprocess.run(command, capture_output=True, text=True, timeout=timeout,
                              stdin=subprocess.DEVNULL)
    except subprocess.TimeoutExpired:
        return label, "timed out after %d s" % timeout
    lines = done.stdout.splitlines()
    if done.returncode != 0:
        return label, "octave exited with %d: %s" % (done.returncode, done.stderr.strip()[-300:])
    if not lines or lines[-1] != MARKER:
        return label, "no marker after the call: %r" % done.stdout[-300:]
    raised = [l[len("raised "):] for l in lines if l.startswith("raised ")]
    message = [l[len("message "):] for l in lines if l.startswith("message ")]
    if expected == "ok":
        if raised:
            return label, "raised %s: %s" % (raised[0], message[0] if message else "")
        if check and "check 1" not in lines:
            return label, "returned, but %s is false" % check
        return label, None
    if not raised:
        return label, "returned instead of raising %s" % expected
    if raised[0] != expected:
        return label, "raised %s instead of %s: %s" % (raised[0], expected, message[0])
    module = expected.split(":")[0]
    if not message[0].startswith(module + ": ") or message[0].startswith(2 * (module + ": ")):
        return label, "message does not name the module once: %s" % message[0]
    return label, None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("mex_dir")
    # As many processes at once as make's JOBS (which make exports; CTest runs
    # other tests beside this one), else a few.
    parser.add_argument("--jobs", type=int, default=int(os.environ.get("JOBS") or 0) or
                        min(4, len(os.sched_getaffinity(0))))
    parser.add_argument("--timeout", type=int, default=120)
    parser.add_argument("--octave", default="octave-cli", help="the octave-cli to run")
    args = parser.parse_args()
    mex_dir = os.path.abspath(args.mex_dir)
    table = calls()
    failures = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for label, problem in pool.map(lambda e: run(args.octave, mex_dir, args.timeout, e), table):
            if problem:
                failures.append((label, problem))
                print("FAIL %s: %s" % (label, problem))
    errors = sum(1 for e in table if e[0] != "ok")
    print("octave bad calls: %d calls (%d must raise, %d must return), each in its own process"
          % (len(table), errors, len(table) - errors))
    print("badcalls: %d passed, %d failed" % (len(table) - len(failures), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
