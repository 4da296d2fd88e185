#!/bin/sh
# Creates an empty repository database:
#   create-repository.sh [--bare] [--server <host/port>] <database file> [<name>]
# The file must not exist yet. It gets the schema (repository.sql), the
# named roles and permission catalogue (seed.sql, left out with --bare) and
# the one repository row: version 1.1, a random identifier, and identifier
# counters that start from the identifier's first three bytes followed by
# the kind (01 business entities, 02 users, 03 cases, 0A sessions).
# Without --server the database is made in embedded mode and belongs to
# SYSDBA and to the user who ran this; a server that is to open it must be
# able to read and write the file. With --server it is made by that server
# (the path is the server's), logged in as ISC_USER (default SYSDBA) with
# the password in ISC_PASSWORD, which never appears on a command line.
# The name is taken as Windows-1252 bytes. isql-fb runs from an argument
# list; QV_ISQL names another isql.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
isql=${QV_ISQL:-isql-fb}
bare=0
server=""
usage() {
  echo "usage: $0 [--bare] [--server <host/port>] <database file> [<repository name>]" >&2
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
# The path and the name go into SQL text as quoted literals: control
# characters could end an isql line, and a colon would make the path a
# server's.
case "$db" in
/*) ;;
*) fail "the database path must be absolute: $db" ;;
esac
case "$db$name" in
*[[:cntrl:]]*) fail "control characters in the path or name" ;;
esac
case "$db" in
*:*) fail "a colon in the database path: $db" ;;
esac
case "$server" in
*[!A-Za-z0-9./_-]*) fail "not a server: $server" ;;
esac
for f in "$here/repository.sql" "$here/seed.sql"; do
  case "$f" in
  *[[:cntrl:]]* | *\'*) fail "unusable script path: $f" ;;
  esac
done
target=$db
if [ -n "$server" ]; then
  target="$server:$db"
  [ -n "${ISC_PASSWORD:-}" ] || fail "ISC_PASSWORD holds no password for $server"
else
  [ ! -e "$db" ] || fail "already exists: $db"
fi
user=${ISC_USER:-SYSDBA}
literal() { printf "'%s'" "$(printf '%s' "$1" | sed "s/'/''/g")"; }
uid=$(od -An -tx1 -N8 /dev/urandom | tr -d ' \n' | tr a-f A-F)
[ ${#uid} -eq 16 ] || fail "no random identifier"
prefix=$(printf '%s' "$uid" | cut -c1-6)
create_sql() {
  echo "SET SQL DIALECT 3;"
  echo "CREATE DATABASE $(literal "$target") USER $(literal "$user") PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1252;"
  echo "COMMIT;"
}
fill_sql() {
  echo "SET SQL DIALECT 3;"
  echo "INPUT '$here/repository.sql';"
  if [ "$bare" -eq 0 ]; then echo "INPUT '$here/seed.sql';"; fi
  echo "INSERT INTO QVRepository (r_uid, r_name, r_version, r_beuid, r_uuid, r_cuid, r_snuid)"
  echo "  VALUES ('$uid', $(literal "$name"), 1.1, '${prefix}0100000000', '${prefix}0200000000', '${prefix}0300000000', '${prefix}0A00000000');"
  echo "COMMIT;"
}
# From a file: isql drops bytes above 127 that come on standard input, and
# the name is Windows-1252 text.
sql=$(mktemp "${TMPDIR:-/tmp}/create-repository.XXXXXX")
trap 'rm -f "$sql"' EXIT
create_sql >"$sql"
ISC_USER=$user "$isql" -q -b -i "$sql" || fail "could not create $db"
# From here on the database is this run's own: a failure removes it.
fill_sql >"$sql"
if ! ISC_USER=$user "$isql" -q -b "$target" -i "$sql"; then
  if [ -n "$server" ]; then
    echo "DROP DATABASE;" >"$sql"
    ISC_USER=$user "$isql" -q "$target" -i "$sql" >/dev/null 2>&1 || true
  else
    rm -f "$db"
  fi
  fail "could not fill $db"
fi
