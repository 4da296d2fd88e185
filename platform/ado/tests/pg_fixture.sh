#!/bin/sh
# Starts or stops a PostgreSQL server of the tests' own, or runs a command
# against it:
#   pg_fixture.sh start|stop <folder>
#   pg_fixture.sh exec <folder> <command> [argument...]
# The server lives in a private folder of its own under /tmp (mktemp -d,
# mode 0700), never in <folder>: PostgreSQL refuses to run as root, so as
# root the server runs as the postgres user, who may not reach a checkout
# under a private home. <folder> keeps only the record "server" naming that
# folder, for exec and stop. The socket's path stays short whatever the
# checkout's: <server>/socket/.s.PGSQL.54329.
# The server listens only on that Unix socket, port 54329, with trust
# authentication for the local user "postgres" and a password login
# "qvtest" (password "qv'test\"pw") for the password tests. exec runs the
# command with QV_TEST_PGHOST (the socket folder) and QV_TEST_PGPORT set.
set -eu
action=${1:-}
dir=${2:-}
port=54329
record="$dir/server"
bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
# From /, which the postgres user can enter whatever the caller's folder is.
as_owner() {
  if [ "$(id -u)" -eq 0 ]; then (cd / && runuser -u postgres -- "$@"); else "$@"; fi
}
usage() {
  echo "usage: $0 start|stop <folder> | exec <folder> <command> [argument...]" >&2
  exit 2
}
# The server folder the record names; empty without a record. Only a
# folder this script could have made is taken: it is removed as root.
recorded_server() {
  [ -f "$record" ] || return 0
  server=$(cat "$record")
  case "$server" in
  /tmp/qvpg.*/* | /tmp/qvpg.*..*) echo "pg_fixture: ignoring record $record: $server" >&2 ;;
  /tmp/qvpg.?*) echo "$server" ;;
  *) echo "pg_fixture: ignoring record $record: $server" >&2 ;;
  esac
}
stop_recorded() {
  server=$(recorded_server)
  if [ -n "$server" ] && [ -f "$server/data/postmaster.pid" ]; then
    as_owner "$bindir/pg_ctl" -D "$server/data" -m "$1" -w stop >/dev/null 2>&1 || true
  fi
  if [ -n "$server" ]; then rm -rf "$server"; fi
  rm -rf "$dir"
}
# What the server said, for a start that failed.
show_logs() {
  for log in "$server/initdb.log" "$server/server.log"; do
    if [ -f "$log" ]; then echo "== $log" >&2; cat "$log" >&2; fi
  done
}
[ -n "$dir" ] || usage
case "$action" in
start)
  # A server an earlier run left behind goes first.
  stop_recorded immediate
  mkdir -p "$dir"
  server=$(mktemp -d /tmp/qvpg.XXXXXX)
  # Recorded at once, so that stop removes it even after a failed start.
  echo "$server" >"$record"
  mkdir "$server/socket"
  if [ "$(id -u)" -eq 0 ]; then chown -R postgres "$server"; fi
  trap 'show_logs' EXIT
  as_owner "$bindir/initdb" -D "$server/data" -U postgres --auth=trust -E UTF8 --locale=C >"$server/initdb.log" 2>&1
  as_owner sh -c 'cat >"$1"' sh "$server/data/pg_hba.conf" <<HBA
local all qvtest scram-sha-256
local all all trust
HBA
  as_owner "$bindir/pg_ctl" -D "$server/data" -l "$server/server.log" -w -t 60 \
    -o "-k $server/socket -p $port -c listen_addresses=''" start >/dev/null
  as_owner "$bindir/psql" -h "$server/socket" -p $port -U postgres -d postgres -q -v ON_ERROR_STOP=1 \
    -c "CREATE ROLE qvtest LOGIN SUPERUSER PASSWORD 'qv''test\"pw'" >/dev/null
  # The tests themselves connect as whoever runs them: give that user a role.
  me=$(id -un)
  if [ "$me" != postgres ]; then
    as_owner "$bindir/psql" -h "$server/socket" -p $port -U postgres -d postgres -q \
      -c "CREATE ROLE \"$me\" LOGIN SUPERUSER" >/dev/null 2>&1 || true
  fi
  trap - EXIT
  ;;
stop)
  stop_recorded fast
  ;;
exec)
  [ $# -ge 3 ] || usage
  shift 2
  server=$(recorded_server)
  if [ -z "$server" ]; then
    echo "pg_fixture: no server recorded in $dir: start it first" >&2
    exit 1
  fi
  QV_TEST_PGHOST="$server/socket" QV_TEST_PGPORT=$port exec "$@"
  ;;
*)
  usage
  ;;
esac
