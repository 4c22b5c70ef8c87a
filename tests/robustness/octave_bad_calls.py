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

# Values used by the calls below; defined in every process.
PRELUDE = """
c = rand (3, 4); A = rand (3, 2); s = struct ('a', 1); h = @sin;
"""

# (expected, nargout, call, check). expected is an identifier, or "ok" for a
# call that must return; check is then an Octave expression over out{:}.
RINGALIGN = [
    ("ringalign:notEnoughInputs", 0, "ringalign ()", None),
    ("ringalign:notEnoughInputs", 1, "ringalign ()", None),
    ("ringalign:notEnoughInputs", 2, "ringalign (c)", None),
    ("ringalign:tooManyOutputs", 3, "ringalign (c, 1)", None),
    ("ringalign:tooManyOutputs", 5, "ringalign (c, 1, 2, 2)", None),
    ("ringalign:emptyCost", 2, "ringalign ([], 1)", None),
    ("ringalign:emptyCost", 2, "ringalign (zeros (0, 4), 1, 3, 3)", None),
    ("ringalign:emptyCost", 2, "ringalign (zeros (4, 0), 1, 3, 3)", None),
    ("ringalign:tooLarge", 2, "ringalign (zeros (0, 2^31), 1)", None),
    ("ringalign:tooLarge", 2, "ringalign (zeros (2^31, 0), 1)", None),
    ("ringalign:invalidCost", 2, "ringalign (single (c), 1)", None),
    ("ringalign:invalidCost", 2, "ringalign (int32 (c), 1)", None),
    ("ringalign:invalidCost", 2, "ringalign (uint64 (c), 1)", None),
    ("ringalign:invalidCost", 2, "ringalign (c > 0.5, 1)", None),
    ("ringalign:invalidCost", 2, "ringalign (complex (c, 0), 1)", None),
    ("ringalign:invalidCost", 2, "ringalign (sparse (c), 1)", None),
    ("ringalign:invalidCost", 2, "ringalign (sparse (3, 4), 1)", None),
    ("ringalign:invalidCost", 2, "ringalign ('abc', 1)", None),
    ("ringalign:invalidCost", 2, "ringalign ({c}, 1)", None),
    ("ringalign:invalidCost", 2, "ringalign (s, 1)", None),
    ("ringalign:invalidCost", 2, "ringalign (h, 1)", None),
    ("ringalign:invalidCost", 2, "ringalign (rand (2, 2, 2), 1)", None),
    ("ringalign:invalidCost", 2, "ringalign (zeros (0, 3, 2), 1)", None),
    ("ringalign:invalidPenalty", 2, "ringalign (c, [])", None),
    ("ringalign:invalidPenalty", 2, "ringalign (c, zeros (0, 3))", None),
    ("ringalign:invalidPenalty", 2, "ringalign (c, sparse (0, 0))", None),
    ("ringalign:invalidPenalty", 2, "ringalign (c, complex (1, 0))", None),
    ("ringalign:invalidPenalty", 2, "ringalign (c, 'a')", None),
    ("ringalign:invalidPenalty", 2, "ringalign (c, {1})", None),
    ("ringalign:invalidPenalty", 2, "ringalign (c, s)", None),
    ("ringalign:invalidPenalty", 2, "ringalign (c, h)", None),
    ("ringalign:invalidSeedCount", 2, "ringalign (c, 1, NaN)", None),
    ("ringalign:invalidSeedCount", 2, "ringalign (c, 1, -NaN)", None),
    ("ringalign:invalidSeedCount", 2, "ringalign (c, 1, single (NaN))", None),
    ("ringalign:invalidSeedCount", 2, "ringalign (c, 1, [NaN 2])", None),
    ("ringalign:invalidSeedCount", 2, "ringalign (c, 1, [])", None),
    ("ringalign:invalidSeedCount", 2, "ringalign (c, 1, 2i)", None),
    ("ringalign:invalidSeedCount", 2, "ringalign (c, 1, '2')", None),
    ("ringalign:invalidSeedCount", 2, "ringalign (c, 1, {2})", None),
    ("ringalign:invalidSeedCount", 2, "ringalign (c, 1, s)", None),
    ("ringalign:invalidSeedCount", 2, "ringalign (c, 1, h)", None),
    ("ringalign:invalidSearchSpan", 2, "ringalign (c, 1, 2, NaN)", None),
    ("ringalign:invalidSearchSpan", 2, "ringalign (c, 1, 2, [])", None),
    ("ringalign:invalidSearchSpan", 2, "ringalign (c, 1, 2, 1i)", None),
    ("ringalign:invalidSearchSpan", 2, "ringalign (c, 1, 2, 'x')", None),
    ("ringalign:invalidSearchSpan", 2, "ringalign (c, 1, 2, {3})", None),
    ("ringalign:invalidSearchSpan", 2, "ringalign (c, 1, 2, h)", None),
    # Values a careless module would crash or hang on, which must return.
    ("ok", 2, "ringalign (c, 1, Inf)", "isequal (size (out{1}), [1 3])"),
    ("ok", 2, "ringalign (c, 1, -Inf)", "isequal (out{1}, [17 17 17]) && out{2} == 16000"),
    ("ok", 2, "ringalign (c, 1, 1e300, -1e300)", "isequal (size (out{1}), [1 3])"),
    ("ok", 2, "ringalign (c, 1, 2^31, 2^31)", "isequal (size (out{1}), [1 3])"),
    ("ok", 2, "ringalign (c, 1, 1, Inf)", "isequal (size (out{1}), [1 3])"),
    ("ok", 2, "ringalign (c, 1, int64 (9e18), uint64 (2^64))", "isequal (size (out{1}), [1 3])"),
    ("ok", 2, "ringalign (c, 1, single (Inf), int8 (-128))", "isequal (size (out{1}), [1 3])"),
    ("ok", 2, "ringalign (c, 1, realmin, -realmin)", "isequal (size (out{1}), [1 3])"),
    ("ok", 2, "ringalign (c, NaN, 4, 4)", "isequal (size (out{1}), [1 3])"),
    ("ok", 2, "ringalign (c, Inf)", "out{2} == Inf && isequal (out{1}, [17 17 17])"),
    ("ok", 2, "ringalign (NaN (3, 4), 1, 4, 4)", "isequal (size (out{1}), [1 3])"),
    ("ok", 2, "ringalign (Inf (3, 4), 1, 4, 4)", "isequal (out{1}, [17 17 17])"),
    ("ok", 2, "ringalign (-Inf (3, 4), 1, 4, 4)", "out{2} == -Inf"),
    ("ok", 2, "ringalign (c, sparse (3, 3), 2)", "isequal (size (out{1}), [1 3])"),
    ("ok", 1, "ringalign (c, true, int8 (2), uint16 (3), 'extra', {}, s)", "numel (out{1}) == 3"),
    ("ok", 0, "ringalign (1e8, 1)", "ans == 5"),
    # Inputs that Octave stores lazily: ranges, diagonal matrices, found indices.
    ("ok", 2, "ringalign (eye (4), 0.5, 2, 2)", "isequal (size (out{1}), [1 4])"),
    ("ok", 2, "ringalign (1:5, 1:2, find ([0 1]), 1:3)", "isequal (size (out{1}), [1 1])"),
]

PAIRWISE = [
    (":notEnoughInputs", 0, "F ()", None),
    (":notEnoughInputs", 1, "F ()", None),
    (":notEnoughInputs", 1, "F (A)", None),
    (":tooManyOutputs", 2, "F (A, A)", None),
    (":tooManyOutputs", 3, "F (A, A)", None),
    (":rowMismatch", 1, "F (A, rand (2, 4))", None),
    (":rowMismatch", 1, "F (A, [])", None),
    (":rowMismatch", 1, "F (rand (5, 1), rand (4, 1000))", None),
    (":tooLarge", 1, "F (zeros (0, 2^31), A)", None),
    (":tooLarge", 1, "F (A, zeros (2^31, 0))", None),
    (":outOfMemory", 1, "F (zeros (0, 2^22), zeros (0, 2^22))", None),
    (":invalidInput", 1, "F (single (A), A)", None),
    (":invalidInput", 1, "F (A, int8 (A))", None),
    (":invalidInput", 1, "F (A, uint64 (A))", None),
    (":invalidInput", 1, "F (complex (A, 0), A)", None),
    (":invalidInput", 1, "F (A, sparse (A))", None),
    (":invalidInput", 1, "F (sparse (3, 0), A)", None),
    (":invalidInput", 1, "F (A > 0.5, A)", None),
    (":invalidInput", 1, "F ('abc', A)", None),
    (":invalidInput", 1, "F (A, {A})", None),
    (":invalidInput", 1, "F (s, A)", None),
    (":invalidInput", 1, "F (A, h)", None),
    (":invalidInput", 1, "F (rand (3, 2, 2), A)", None),
    (":invalidInput", 1, "F (A, zeros (3, 0, 2))", None),
    ("ok", 1, "F (zeros (0, 5), zeros (0, 3))", "isequal (out{1}, zeros (5, 3))"),
    ("ok", 1, "F (zeros (0, 0), zeros (0, 2^31 - 1))", "isequal (size (out{1}), [0 2^31-1])"),
    ("ok", 1, "F (NaN (2, 3), Inf (2, 2))", "all (isnan (out{1}(:)))"),
    ("ok", 1, "F ([Inf; 1], [-Inf; 1])", "out{1} == Inf"),
    ("ok", 0, "F (A, A, 'extra', {}, h, s)", "isequal (size (ans), [2 2])"),
    (":invalidInput", 1, "F (eye (3), 1:3 == 2)", None),
    ("ok", 1, "F (eye (3), 2 * eye (3))", "isequal (size (out{1}), [3 3])"),
    ("ok", 1, "F (1:4, find (ones (1, 3)))", "isequal (size (out{1}), [4 3])"),
]


def calls():
    table = list(RINGALIGN)
    for module in ("absdiff", "tentdiff"):
        for expected, nargout, call, check in PAIRWISE:
            if expected != "ok":
                expected = module + expected
            table.append((expected, nargout, call.replace("F (", module + " ("), check))
    return table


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
