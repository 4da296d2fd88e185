#!/bin/sh
# Runs a server fixture (pg_fixture.sh, fb_fixture.sh, slapd_fixture.sh,
# rasstandin.py) for the ctest run that called it:
#   fixture_run.sh <fixture> start|stop <folder>
#   fixture_run.sh <fixture> exec <folder> <command> [argument...]
# Each ctest run keeps its records in a folder of its own,
# <folder>/run.<pid>.<start time> of the process that called this script
# (ctest, which starts the setup, the suites and the cleanup alike), and
# hands the fixture that folder: two runs in one build tree each start,
# use and stop their own server. A start first stops the servers of runs
# that ended without stopping theirs (a run killed midway).
set -eu
fixture=${1:-}
action=${2:-}
folder=${3:-}
usage() {
  echo "usage: $0 <fixture> start|stop <folder> | <fixture> exec <folder> <command> [argument...]" >&2
  exit 2
}
[ -n "$fixture" ] && [ -n "$folder" ] || usage
# "<pid>.<start time>" of a living process, empty for none: the start time
# tells a reused pid apart.
run_key() {
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
  key_pid=$1
  # The fields after the command name, which may hold blanks and brackets;
  # the start time is the 22nd field, the 20th of these.
  # shellcheck disable=SC2086
  set -- ${stat##*) }
  shift 19
  echo "$key_pid.$1"
}
pid=$PPID
key=$(run_key "$pid")
[ -n "$key" ] || { echo "fixture_run: no process $pid to key the run by" >&2; exit 1; }
run="$folder/run.$key"
case "$action" in
start)
  mkdir -p "$folder"
  for stale in "$folder"/run.*; do
    [ -d "$stale" ] || continue
    name=${stale##*/run.}
    [ "$name" != "$key" ] || continue
    if [ "$(run_key "${name%%.*}")" = "$name" ]; then continue; fi
    # Taken by one rename, so that two runs starting at once never stop
    # the same ended run twice.
    claimed="$folder/ended.$name.$$"
    mv "$stale" "$claimed" 2>/dev/null || continue
    "$fixture" stop "$claimed" || echo "fixture_run: could not stop the ended run's server in $claimed" >&2
    rm -rf "$claimed"
  done
  exec "$fixture" start "$run"
  ;;
stop)
  status=0
  "$fixture" stop "$run" || status=$?
  rm -rf "$run"
  rmdir "$folder" 2>/dev/null || true
  exit $status
  ;;
exec)
  [ $# -ge 4 ] || usage
  shift 3
  exec "$fixture" exec "$run" "$@"
  ;;
*)
  usage
  ;;
esac
