#!/bin/sh
# Starts or stops a PostgreSQL server of the tests' own in a folder:
#   pg_fixture.sh start|stop <folder>
# It listens only on a Unix socket in <folder>/socket, port 54329, with
# trust authentication for the local user "postgres" and a password login
# "qvtest" (password "qv'test\"pw") for the password tests. PostgreSQL
# refuses to run as root: as root, the server runs as the postgres user.
set -eu
action=$1
dir=$2
port=54329
bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}
case "$action" in
start)
  if [ -f "$dir/data/postmaster.pid" ]; then
    as_owner "$bindir/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
  mkdir -p "$dir/socket"
  if [ "$(id -u)" -eq 0 ]; then chown -R postgres "$dir"; fi
  as_owner "$bindir/initdb" -D "$dir/data" -U postgres --auth=trust -E UTF8 --locale=C >"$dir/initdb.log" 2>&1
  cat >"$dir/data/pg_hba.conf" <<HBA
local all qvtest scram-sha-256
local all all trust
HBA
  as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
    -o "-k $dir/socket -p $port -c listen_addresses=''" start >/dev/null
  as_owner "$bindir/psql" -h "$dir/socket" -p $port -U postgres -d postgres -q -v ON_ERROR_STOP=1 \
    -c "CREATE ROLE qvtest LOGIN SUPERUSER PASSWORD 'qv''test\"pw'" >/dev/null
  # The tests themselves connect as whoever runs them: give that user a role.
  me=$(id -un)
  if [ "$me" != postgres ]; then
    as_owner "$bindir/psql" -h "$dir/socket" -p $port -U postgres -d postgres -q \
      -c "CREATE ROLE \"$me\" LOGIN SUPERUSER" >/dev/null 2>&1 || true
  fi
  ;;
stop)
  if [ -f "$dir/data/postmaster.pid" ]; then
    as_owner "$bindir/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null
  fi
  rm -rf "$dir"
  ;;
*)
  echo "usage: $0 start|stop <folder>" >&2
  exit 2
  ;;
esac
