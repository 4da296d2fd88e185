#!/bin/bash
# Starts or stops a Firebird 3 server of the tests' own, or runs a command
# against it:
#   fb_fixture.sh start|stop <folder>
#   fb_fixture.sh exec <folder> <command> [argument...]
# The server lives in a private folder of its own under /tmp (mktemp -d,
# mode 0700), never in <folder>: Firebird refuses to run as root, so as root
# the server runs as the firebird user, who may not reach a checkout under a
# private home. That folder holds the server's own configuration (root/),
# its own security database with a SYSDBA password made at start, its lock
# and temporary folders and data/, the only folder whose databases the
# server opens. It listens on a free loopback port only.
# <folder> keeps the records: "server" (the folder), "port", "password"
# (mode 0600) and "pid". exec runs the command with QV_TEST_FBSERVER
# ("127.0.0.1/<port>"), QV_TEST_FBUSER, QV_TEST_FBPASSWORD and QV_TEST_FBDATA
# (the data folder) set.
set -euo pipefail
action=${1:-}
dir=${2:-}
root_dir=/usr/lib/x86_64-linux-gnu/firebird/3.0
[ -d "$root_dir" ] || root_dir=$(dirname "$(ls -d /usr/lib/*/firebird/3.0/plugins 2>/dev/null | head -n 1)")
server_bin=/usr/sbin/firebird
usage() {
  echo "usage: $0 start|stop <folder> | exec <folder> <command> [argument...]" >&2
  exit 2
}
owner=""
if [ "$(id -u)" -eq 0 ]; then owner=firebird; fi
# From /, which the firebird user can enter whatever the caller's folder is.
as_owner() {
  if [ -n "$owner" ]; then (cd / && exec runuser -u "$owner" -- "$@"); else (cd / && exec "$@"); fi
}
# The server folder the record names; empty without a record. Only a folder
# this script could have made is taken: it is removed as root.
recorded_server() {
  [ -f "$dir/server" ] || return 0
  local server
  server=$(cat "$dir/server")
  case "$server" in
  /tmp/qvfb.*/* | /tmp/qvfb.*..*) echo "fb_fixture: ignoring record $dir/server: $server" >&2 ;;
  /tmp/qvfb.?*) echo "$server" ;;
  *) echo "fb_fixture: ignoring record $dir/server: $server" >&2 ;;
  esac
}
stop_recorded() {
  local server pid
  server=$(recorded_server)
  if [ -f "$dir/pid" ]; then
    pid=$(cat "$dir/pid")
    # Only the server this record started: its command and its folder.
    if [ -n "$server" ] && [ -r "/proc/$pid/environ" ] &&
      tr '\0' '\n' <"/proc/$pid/environ" | grep -qx "FIREBIRD=$server/root"; then
      kill -TERM "$pid" 2>/dev/null || true
      for _ in $(seq 1 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
      done
      kill -KILL "$pid" 2>/dev/null || true
    fi
  fi
  if [ -n "$server" ]; then rm -rf "$server"; fi
  rm -rf "$dir"
}
fb_env() {
  echo "FIREBIRD=$server/root" "FIREBIRD_LOCK=$server/lock" "FIREBIRD_TMP=$server/tmp" "FIREBIRD_MSG=$server/root"
}
show_logs() {
  for log in "$server/server.log" "$server/root/firebird.log" "$server/setup.log"; do
    if [ -f "$log" ]; then echo "== $log" >&2; cat "$log" >&2; fi
  done
}
free_port() {
  python3 -c 'import socket
s = socket.socket()
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])'
}
listening() {
  python3 - "$1" <<'PY'
import socket, sys
s = socket.socket()
s.settimeout(1)
try:
    s.connect(("127.0.0.1", int(sys.argv[1])))
except OSError:
    sys.exit(1)
PY
}
[ -n "$dir" ] || usage
case "$action" in
start)
  [ -x "$server_bin" ] || { echo "fb_fixture: $server_bin is missing: run scripts/install-deps" >&2; exit 1; }
  if [ -n "$owner" ] && ! id -u "$owner" >/dev/null 2>&1; then
    echo "fb_fixture: no user $owner to run the server as: run scripts/install-deps" >&2
    exit 1
  fi
  # A server an earlier run left behind goes first.
  stop_recorded
  mkdir -p "$dir"
  server=$(mktemp -d /tmp/qvfb.XXXXXX)
  # Recorded at once, so that stop removes it even after a failed start.
  echo "$server" >"$dir/server"
  trap 'show_logs' EXIT
  mkdir "$server/root" "$server/lock" "$server/tmp" "$server/data"
  # The installed files the server finds beside its configuration.
  for f in plugins UDF lib firebird.msg plugins.conf; do
    if [ -e "$root_dir/$f" ]; then ln -s "$root_dir/$f" "$server/root/$f"; fi
  done
  # The character sets' module is copied: loaded through a link, it gives
  # the engine none of its character sets (WIN1252 and the like).
  if [ -d "$root_dir/intl" ]; then
    mkdir "$server/root/intl"
    cp "$root_dir/intl/libfbintl.so" "$server/root/intl/"
    ln -s "$root_dir/intl/fbintl.conf" "$server/root/intl/fbintl.conf"
  fi
  port=$(free_port)
  password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=' | head -c 20)
  cat >"$server/root/firebird.conf" <<CONF
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $server/security3.fdb
DatabaseAccess = Restrict $server/data
ServerMode = Super
AuthServer = Srp
UserManager = Srp
WireCrypt = Enabled
CONF
  : >"$server/root/databases.conf"
  chmod 0777 "$server/data"
  if [ -n "$owner" ]; then chown -R "$owner:" "$server"; fi
  (
    umask 077
    printf '%s\n' "$password" >"$dir/password"
  )
  echo "$port" >"$dir/port"
  # The security database, made in embedded mode, and its SYSDBA.
  # shellcheck disable=SC2046
  as_owner env $(fb_env) isql-fb -q >"$server/setup.log" 2>&1 <<SQL
CREATE DATABASE '$server/security3.fdb' USER 'SYSDBA';
SQL
  # shellcheck disable=SC2046
  as_owner env $(fb_env) isql-fb -q -user SYSDBA "$server/security3.fdb" >>"$server/setup.log" 2>&1 <<SQL
SET BAIL ON;
CREATE USER SYSDBA PASSWORD '$password' USING PLUGIN Srp;
COMMIT;
SQL
  # Detached from the caller's session and output (runuser stays beside the
  # server until it ends), so that CTest does not wait on it; the shell
  # records its pid and becomes the server.
  # shellcheck disable=SC2046
  as_owner setsid sh -c 'echo $$ >"$1/server.pid"; shift; exec env "$@" >>"$0/server.log" 2>&1' \
    "$server" "$server" $(fb_env) "$server_bin" </dev/null >/dev/null 2>&1 &
  for _ in $(seq 1 600); do
    if [ -f "$server/server.pid" ] && listening "$port"; then break; fi
    sleep 0.1
  done
  [ -f "$server/server.pid" ] || { echo "fb_fixture: the server did not start" >&2; exit 1; }
  cp "$server/server.pid" "$dir/pid"
  listening "$port" || { echo "fb_fixture: the server does not listen on port $port" >&2; exit 1; }
  trap - EXIT
  ;;
stop)
  stop_recorded
  ;;
exec)
  [ $# -ge 3 ] || usage
  shift 2
  server=$(recorded_server)
  if [ -z "$server" ] || [ ! -f "$dir/port" ] || [ ! -f "$dir/password" ]; then
    echo "fb_fixture: no server recorded in $dir: start it first" >&2
    exit 1
  fi
  QV_TEST_FBSERVER="127.0.0.1/$(cat "$dir/port")" QV_TEST_FBUSER=SYSDBA \
    QV_TEST_FBPASSWORD="$(cat "$dir/password")" QV_TEST_FBDATA="$server/data" exec "$@"
  ;;
*)
  usage
  ;;
esac
