#!/bin/sh
# The PostgreSQL fixture run from a checkout inside a private folder (mode
# 0700, as a clone under root's home is): it starts, answers a query
# through exec on a socket path within the Unix limit, keeps its server in
# a private folder of its own, and leaves nothing behind when stopped.
#   pg_fixture_test.sh <pg_fixture.sh> <scratch folder>
set -eu
fixture=$1
scratch=$2
mkdir -p "$scratch"
private=$(mktemp -d "$scratch/pgfixture-test.XXXXXX")
chmod 0700 "$private"
checkout="$private/clone"
mkdir -p "$checkout/tests" "$checkout/build"
cp "$fixture" "$checkout/tests/pg_fixture.sh"
record_dir="$checkout/build/pgserver"
server=""
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
cleanup() {
  sh "$checkout/tests/pg_fixture.sh" stop "$record_dir" >/dev/null 2>&1 || true
  if [ -n "$server" ]; then
    case "$server" in /tmp/qvpg.?*) rm -rf "$server" ;; esac
  fi
  rm -rf "$private"
}
trap cleanup EXIT

cd "$checkout/build"
sh ../tests/pg_fixture.sh start "$record_dir" || fail "start failed from a private folder"
[ -f "$record_dir/server" ] || fail "no record of the server's folder"
server=$(cat "$record_dir/server")
case "$server" in
"$private"/*) fail "the server's folder $server is inside the checkout" ;;
/tmp/qvpg.?*) ;;
*) fail "the server's folder $server is not a private folder under /tmp" ;;
esac
[ -d "$server" ] || fail "the recorded folder $server does not exist"
mode=$(stat -c %a "$server")
[ "$mode" = 700 ] || fail "the server's folder has mode $mode, not 700"
if [ "$(id -u)" -eq 0 ]; then
  owner=$(stat -c %U "$server")
  [ "$owner" = postgres ] || fail "the server's folder belongs to $owner, not postgres"
fi

bindir=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
answer=$(sh ../tests/pg_fixture.sh exec "$record_dir" sh -c '
  socket="$QV_TEST_PGHOST/.s.PGSQL.$QV_TEST_PGPORT"
  # sun_path holds 108 bytes with its terminating zero.
  [ ${#socket} -lt 108 ] || { echo "socket path too long: $socket" >&2; exit 1; }
  [ -S "$socket" ] || { echo "no socket at $socket" >&2; exit 1; }
  "$1/psql" -h "$QV_TEST_PGHOST" -p "$QV_TEST_PGPORT" -d postgres -At -c "SELECT 40 + 2"
' sh "$bindir") || fail "exec could not reach the server"
[ "$answer" = 42 ] || fail "the server answered '$answer'"

sh ../tests/pg_fixture.sh stop "$record_dir" || fail "stop failed"
[ ! -e "$server" ] || fail "the server's folder $server is left after stop"
[ ! -e "$record_dir" ] || fail "the record folder is left after stop"
echo "pg fixture: started, answered and removed from a private folder"
