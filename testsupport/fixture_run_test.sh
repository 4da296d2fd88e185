#!/bin/sh
# The fixture wrapper keeps ctest runs apart: two runs in one build tree
# have record folders of their own, a run's start and stop leave the other
# run's server up, and a run that ended without stopping has its server
# stopped by the next start. Each run is a subshell here, as each is a
# ctest process there; the fixture is a stand-in that only keeps files.
#   fixture_run_test.sh <fixture_run.sh> <scratch folder>
set -eu
wrapper=$1
scratch=$2
mkdir -p "$scratch"
work=$(mktemp -d "$scratch/fixture-run-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
fixture="$work/fixture"
cat >"$fixture" <<'FIXTURE'
#!/bin/sh
# start: the "server" is a file in the record folder; stop: logged, gone.
set -eu
case $1 in
start) mkdir -p "$2" && echo up >"$2/server" ;;
stop) echo "$2" >>"$FIXTURE_LOG" && rm -rf "$2" ;;
exec) dir=$2 && shift 2 && FIXTURE_DIR=$dir exec "$@" ;;
esac
FIXTURE
chmod +x "$fixture"
export FIXTURE_LOG="$work/stopped"
: >"$FIXTURE_LOG"
records="$work/build/server"
# Bounded waits for the other run: 30 seconds.
wait_for() {
  tries=0
  until [ -e "$1" ]; do
    tries=$((tries + 1))
    [ $tries -lt 300 ] || fail "waited 30 s for $1"
    sleep 0.1
  done
}

# Run A starts, then waits while run B starts, uses and stops its own.
(
  "$wrapper" "$fixture" start "$records"
  "$wrapper" "$fixture" exec "$records" sh -c 'echo "$FIXTURE_DIR"' >"$work/a.dir"
  wait_for "$work/b.done"
  "$wrapper" "$fixture" exec "$records" sh -c 'cat "$FIXTURE_DIR/server"' >"$work/a.after" 2>&1 || true
  "$wrapper" "$fixture" stop "$records"
  : >"$work/a.done"
) &
run_a=$!
wait_for "$work/a.dir"
(
  "$wrapper" "$fixture" start "$records"
  "$wrapper" "$fixture" exec "$records" sh -c 'echo "$FIXTURE_DIR"' >"$work/b.dir"
  "$wrapper" "$fixture" stop "$records"
  : >"$work/b.done"
)
wait "$run_a" || fail "run A failed"
a=$(cat "$work/a.dir")
b=$(cat "$work/b.dir")
[ "$a" != "$b" ] || fail "both runs kept their records in $a"
case "$a" in "$records"/run.*) ;; *) fail "run A's records are in $a, not under $records" ;; esac
[ "$(cat "$work/a.after")" = up ] || fail "run B's start or stop took run A's server: $(cat "$work/a.after")"
[ "$(cat "$FIXTURE_LOG")" = "$b
$a" ] || fail "the stops were: $(cat "$FIXTURE_LOG")"
[ ! -e "$records" ] || fail "the record folder is left after both runs stopped"

# Run C ends without stopping; run D's start stops C's server.
: >"$FIXTURE_LOG"
(
  "$wrapper" "$fixture" start "$records"
  "$wrapper" "$fixture" exec "$records" sh -c 'echo "$FIXTURE_DIR"' >"$work/c.dir"
  true
)
(
  "$wrapper" "$fixture" start "$records"
  ls "$records" >"$work/d.records"
  "$wrapper" "$fixture" stop "$records"
  true
)
[ "$(wc -l <"$FIXTURE_LOG")" -eq 2 ] || fail "the stops were: $(cat "$FIXTURE_LOG")"
c=$(cat "$work/c.dir")
[ "$(grep -c "^$records/ended\.${c##*/run.}\." "$FIXTURE_LOG")" -eq 1 ] ||
  fail "run C's server was not stopped once by the next start: $(cat "$FIXTURE_LOG")"
[ "$(wc -l <"$work/d.records")" -eq 1 ] || fail "run D saw the records: $(cat "$work/d.records")"
[ ! -e "$records" ] || fail "the record folder is left"
echo "fixture runs: kept apart, and an ended run's server stopped by the next start"
