#!/bin/bash
# The Firebird fixture run from a checkout inside a private folder (mode
# 0700, as a clone under root's home is): it starts a server that runs as
# the firebird user when started by root, listens on loopback only, keeps
# its files in a private folder of its own, logs in with the password it
# made and no other, and leaves nothing behind when stopped.
#   fb_fixture_test.sh <fb_fixture.sh> <scratch folder>
set -euo pipefail
fixture=$1
scratch=$2
mkdir -p "$scratch"
private=$(mktemp -d "$scratch/fbfixture-test.XXXXXX")
chmod 0700 "$private"
checkout="$private/clone"
mkdir -p "$checkout/tests" "$checkout/build"
cp "$fixture" "$checkout/tests/fb_fixture.sh"
record_dir="$checkout/build/fbserver"
server=""
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
cleanup() {
  bash "$checkout/tests/fb_fixture.sh" stop "$record_dir" >/dev/null 2>&1 || true
  if [ -n "$server" ]; then
    case "$server" in /tmp/qvfb.?*) rm -rf "$server" ;; esac
  fi
  rm -rf "$private"
}
trap cleanup EXIT

cd "$checkout/build"
bash ../tests/fb_fixture.sh start "$record_dir" || fail "start failed from a private folder"
server=$(cat "$record_dir/server")
case "$server" in
"$private"/*) fail "the server's folder $server is inside the checkout" ;;
/tmp/qvfb.?*) ;;
*) fail "the server's folder $server is not a private folder under /tmp" ;;
esac
mode=$(stat -c %a "$server")
[ "$mode" = 700 ] || fail "the server's folder has mode $mode, not 700"
[ "$(stat -c %a "$record_dir/password")" = 600 ] || fail "the password record is readable by others"
pid=$(cat "$record_dir/pid")
port=$(cat "$record_dir/port")
if [ "$(id -u)" -eq 0 ]; then
  [ "$(stat -c %U "$server")" = firebird ] || fail "the server's folder does not belong to firebird"
  [ "$(stat -c %U "/proc/$pid")" = firebird ] || fail "the server does not run as firebird"
fi
# Listening sockets of that port (state 0A), by local address: 0100007F is
# 127.0.0.1; none may be on another address or on IPv6.
hexport=$(printf '%04X' "$port")
listen=$(cat /proc/net/tcp /proc/net/tcp6 2>/dev/null | awk -v p="$hexport" '$4 == "0A" && $2 ~ (":" p "$") { print $2 }')
[ "$listen" = "0100007F:$hexport" ] || fail "the server listens on '$listen', not loopback only"

query='SELECT 40 + 2 AS ANSWER FROM RDB$DATABASE;'
answer=$(bash ../tests/fb_fixture.sh exec "$record_dir" sh -c '
  printf "SET LIST ON;\nCREATE DATABASE '"'"'%s'"'"';\n%s\n" \
    "$QV_TEST_FBSERVER:$QV_TEST_FBDATA/fixture-check.fdb" "$1" |
    ISC_USER="$QV_TEST_FBUSER" ISC_PASSWORD="$QV_TEST_FBPASSWORD" isql-fb -q -b
' sh "$query") || fail "exec could not reach the server"
echo "$answer" | grep -q "ANSWER *42" || fail "the server answered '$answer'"
# The stock password opens nothing, though the database is there.
refused=$(bash ../tests/fb_fixture.sh exec "$record_dir" sh -c '
  echo "SELECT 1 FROM RDB\$DATABASE;" |
    ISC_USER=SYSDBA ISC_PASSWORD=masterkey isql-fb -q -b "$QV_TEST_FBSERVER:$QV_TEST_FBDATA/fixture-check.fdb" 2>&1
' || true)
echo "$refused" | grep -q "user name and password are not defined" || fail "the stock password was not refused: $refused"

bash ../tests/fb_fixture.sh stop "$record_dir" || fail "stop failed"
[ ! -e "$server" ] || fail "the server's folder $server is left after stop"
[ ! -e "$record_dir" ] || fail "the record folder is left after stop"
! kill -0 "$pid" 2>/dev/null || fail "the server is still running after stop"
echo "fb fixture: started, answered and removed from a private folder"
