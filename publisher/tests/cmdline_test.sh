#!/bin/sh
# quorant's command line, through the program: --help and --version print
# and exit 0 without a display, an unknown option is refused, and a
# relative file name is taken from the working folder.
#   cmdline_test.sh <quorant> <sample-bundle.ptz>
set -eu
quorant=$1
sample=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/quorant-cmdline.XXXXXX")
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data" XDG_STATE_HOME="$work/home/state"
export QUOVELLA_REGISTRY_DIR="$work/home/registry" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$work/runtime" "$work/cwd" && chmod 0700 "$work/runtime"
log="$XDG_STATE_HOME/quovella/quorant/Log/quorant.log"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# No display and a platform that needs one: a window would end the program.
for option in --help -h --version; do
  code=0
  env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$quorant" "$option" >"$work/out" 2>"$work/err" || code=$?
  [ $code -eq 0 ] || fail "$option: exit status $code"
  [ ! -s "$work/err" ] || fail "$option: printed on standard error: $(cat "$work/err")"
  case "$option" in
  --version) grep -Eq '^quorant \(.+\) [0-9]+(\.[0-9]+)+$' "$work/out" || fail "$option printed: $(cat "$work/out")" ;;
  *) head -n 1 "$work/out" | grep -q '^Usage: quorant ' || fail "$option printed: $(cat "$work/out")" ;;
  esac
done

code=0
QT_QPA_PLATFORM=offscreen "$quorant" --no-such-option >"$work/out" 2>"$work/err" || code=$?
[ $code -eq 2 ] || fail "--no-such-option: exit status $code, not 2"
grep -q -- "--no-such-option" "$work/err" || fail "--no-such-option: not named on standard error"

# A relative name from the working folder: the sample opens without a
# complaint in the log, and a missing name is looked for there.
cp "$sample" "$work/cwd/relative-sample.ptz"
start() {
  (cd "$work/cwd" && QT_QPA_PLATFORM=offscreen timeout --preserve-status -s TERM 4 "$quorant" "$1") \
    >>"$work/run.out" 2>&1 || fail "$1: exit status $?"
}
start relative-sample.ptz
if [ -f "$log" ] && grep -q "relative-sample.ptz" "$log"; then
  fail "opening relative-sample.ptz from the working folder was logged as a failure: $(cat "$log")"
fi
start not-there.ptz
grep -q "$(cd "$work/cwd" && pwd -P)/not-there.ptz" "$log" 2>/dev/null ||
  fail "a missing relative name was not looked for in the working folder: $(cat "$log" 2>/dev/null)"

if [ $failures -ne 0 ]; then
  cat "$work/run.out"
  exit 1
fi
echo "quorant command line: help, version, a bad option and relative names as expected"
