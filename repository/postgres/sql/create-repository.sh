#!/bin/sh
# Creates an empty repository database on a PostgreSQL server:
#   create-repository.sh [--bare] [--server <host>[,<port>]] <database> [<name>]
# The database must not exist yet. It gets the schema (repository.sql), the
# named roles and permission catalogue (seed.sql, left out with --bare) and
# the one repository row: the current version (1.12), the name given
# (default "<uninitialised repository>") and an empty code, all in one
# transaction; a failure removes the database again.
# The server is written as the program writes it: a host name or a socket
# folder, with the port after a comma (libpq's defaults without --server).
# The login is libpq's: PGUSER (default the system user name), with the
# password in PGPASSWORD or ~/.pgpass, never on a command line. The user
# needs the right to create databases.
# The name is taken as Windows-1252 bytes, as the program sends its texts.
# Programs run from argument lists; QV_PSQL, QV_CREATEDB and QV_DROPDB name
# other ones.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
psql=${QV_PSQL:-psql}
createdb=${QV_CREATEDB:-createdb}
dropdb=${QV_DROPDB:-dropdb}
bare=0
server=""
usage() {
  echo "usage: $0 [--bare] [--server <host>[,<port>]] <database> [<repository name>]" >&2
  exit 2
}
fail() { echo "create-repository: $*" >&2; exit 1; }
while [ $# -gt 0 ]; do
  case "$1" in
  --bare) bare=1; shift ;;
  --server) [ $# -ge 2 ] || usage; server=$2; shift 2 ;;
  --) shift; break ;;
  -*) usage ;;
  *) break ;;
  esac
done
db=${1:-}
name=${2:-<uninitialised repository>}
[ -n "$db" ] || usage
[ $# -le 2 ] || usage
# The name goes into SQL text as a quoted literal, and the database name
# into a connection string: no control characters in either.
case "$db$name" in
*[[:cntrl:]]*) fail "control characters in the database or repository name" ;;
esac
set --
if [ -n "$server" ]; then
  case "$server" in
  *,*) host=${server%,*}; port=${server##*,} ;;
  *) host=$server; port="" ;;
  esac
  case "$port" in
  *[!0-9]*) fail "not a port: $port" ;;
  esac
  [ -n "$host" ] || fail "no host in $server"
  set -- --host="$host"
  if [ -n "$port" ]; then set -- "$@" --port="$port"; fi
fi
# libpq reads a database name holding "=" as a whole connection string:
# the name goes in as one quoted dbname value.
conn="dbname='$(printf '%s' "$db" | sed "s/[\\\\']/\\\\&/g")'"
literal() { printf "'%s'" "$(printf '%s' "$1" | sed "s/'/''/g")"; }
sql=$(mktemp "${TMPDIR:-/tmp}/create-repository.XXXXXX")
trap 'rm -f "$sql"' EXIT
{
  cat "$here/repository.sql"
  if [ "$bare" -eq 0 ]; then cat "$here/seed.sql"; fi
  echo "INSERT INTO \"QVREPOSITORY\" (\"R_NAME\", \"R_VERSION\", \"R_CODE\", \"R_MINORVERSION\")"
  echo "  VALUES ($(literal "$name"), 1, '', 12);"
} >"$sql"
"$createdb" --no-password "$@" -- "$db" || fail "could not create $db"
# From here on the database is this run's own: a failure removes it.
if ! PGCLIENTENCODING=WIN1252 "$psql" -X -q --no-password -v ON_ERROR_STOP=1 --single-transaction "$@" \
    --dbname="$conn" --file="$sql" >/dev/null; then
  "$dropdb" --no-password "$@" -- "$db" >/dev/null 2>&1 || true
  fail "could not fill $db"
fi
