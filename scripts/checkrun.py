"""What the source checks share: the walk over the tree and the command line.

  <check> [source folder]    (default: the checkout the script is in)
  <check> --count [folder]   (the number of findings, and which)
  <check> --self-test

Product code is every folder below the source folder, found without entering
tests/, testsupport/, fuzz/, bench/, build*/ or hidden folders (at any depth).
"""
import os
import sys

SKIP_FOLDERS = {"tests", "testsupport", "fuzz", "bench"}
CODE_SUFFIXES = (".cpp", ".h")


def skipped(name, product_only=True):
    if name.startswith("build") or name.startswith("."):
        return True
    return product_only and name in SKIP_FOLDERS


def code_files(src, product_only=True):
    """The *.cpp and *.h files below src, in a steady order."""
    for root, dirs, files in os.walk(src):
        dirs[:] = sorted(d for d in dirs if not skipped(d, product_only))
        for name in sorted(files):
            if name.endswith(CODE_SUFFIXES):
                yield os.path.join(root, name)


def run(argv, findings, self_test, advice):
    """The check's command line: exit status 1 when findings(src) has any."""
    if argv and argv[0] == "--self-test":
        return self_test()
    count = bool(argv) and argv[0] == "--count"
    if count:
        argv = argv[1:]
    src = argv[0] if argv else os.path.join(os.path.dirname(os.path.abspath(sys.argv[0])), "..")
    out = findings(src)
    if count:
        print(len(out))
    for line in out:
        print(line)
    if count:
        return 0
    if out:
        print(f"{len(out)} finding(s): {advice}")
        return 1
    return 0
