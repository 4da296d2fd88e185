#!/bin/sh
# Creates an empty repository database in embedded mode (no server):
#   create-repository.sh [--bare] <database file> [<repository name>]
# The file must not exist yet. It gets the schema (repository.sql), the
# named roles and permission catalogue (seed.sql, left out with --bare) and
# the one repository row: version 1.1, a random identifier, and identifier
# counters that start from the identifier's first three bytes followed by
# the kind (01 business entities, 02 users, 03 cases, 0A sessions).
# The name is taken as Windows-1252 bytes. isql-fb runs from an argument
# list; QV_ISQL names another isql. The database belongs to SYSDBA and to
# the user who ran this; a server that is to open it must be able to read
# and write the file.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
isql=${QV_ISQL:-isql-fb}
bare=0
if [ "${1:-}" = "--bare" ]; then bare=1; shift; fi
db=${1:-}
name=${2:-<uninitialised repository>}
fail() { echo "create-repository: $*" >&2; exit 1; }
[ -n "$db" ] || { echo "usage: $0 [--bare] <database file> [<repository name>]" >&2; exit 2; }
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
for f in "$here/repository.sql" "$here/seed.sql"; do
  case "$f" in
  *[[:cntrl:]]* | *\'*) fail "unusable script path: $f" ;;
  esac
done
[ ! -e "$db" ] || fail "already exists: $db"
literal() { printf "'%s'" "$(printf '%s' "$1" | sed "s/'/''/g")"; }
uid=$(od -An -tx1 -N8 /dev/urandom | tr -d ' \n' | tr a-f A-F)
[ ${#uid} -eq 16 ] || fail "no random identifier"
prefix=$(printf '%s' "$uid" | cut -c1-6)
script() {
  echo "SET SQL DIALECT 3;"
  echo "CREATE DATABASE $(literal "$db") USER 'SYSDBA' PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1252;"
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
script >"$sql"
if ! ISC_USER=SYSDBA "$isql" -q -b -i "$sql"; then
  rm -f "$db"
  fail "could not create $db"
fi
