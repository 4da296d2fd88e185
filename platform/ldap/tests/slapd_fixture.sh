#!/bin/sh
# Starts or stops a directory server (slapd) of the tests' own, or runs a
# command against it:
#   slapd_fixture.sh start|stop <folder>
#   slapd_fixture.sh exec <folder> <command> [argument...]
# The server lives in a private folder of its own under /tmp (mktemp -d),
# never in <folder>: as root it runs as the openldap user, who may not reach
# a checkout under a private home. <folder> keeps only the record "server"
# naming that folder, for exec and stop.
# The server listens on loopback only, on a free port, and holds the small
# domain of data/directory.ldif under the schema data/directory.schema.
# Anonymous clients read only the root entry; the account
# "cn=reader,ou=Users,dc=quovella,dc=test" (password "qv(reader)*pw")
# reads the rest. StartTLS is offered with a self-signed certificate for
# 127.0.0.1 (cert.pem); other.pem is one the server does not use. exec runs
# the command with QV_TEST_LDAP_URI, QV_TEST_LDAP_BASE, QV_TEST_LDAP_BINDDN,
# QV_TEST_LDAP_PASSWORD, QV_TEST_LDAP_CACERT (cert.pem) and
# QV_TEST_LDAP_OTHERCERT (other.pem) set, QV_TEST_LDAP_SOCKET_URI, the
# server's local socket (ldapi), and LDAPURI and LDAPTLS_CACERT, so that
# libldap's own configuration names the server and trusts its certificate.
set -eu
action=${1:-}
dir=${2:-}
record="$dir/server"
here=$(cd "$(dirname "$0")" && pwd)
base="dc=quovella,dc=test"
binddn="cn=reader,ou=Users,$base"
password='qv(reader)*pw'
owner=openldap
as_owner() {
  if [ "$(id -u)" -eq 0 ]; then (cd / && runuser -u "$owner" -- "$@"); else "$@"; fi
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
  /tmp/qvldap.*/* | /tmp/qvldap.*..*) echo "slapd_fixture: ignoring record $record: $server" >&2 ;;
  /tmp/qvldap.?*) echo "$server" ;;
  *) echo "slapd_fixture: ignoring record $record: $server" >&2 ;;
  esac
}
stop_server() {
  [ -f "$1/slapd.pid" ] || return 0
  pid=$(cat "$1/slapd.pid")
  kill -INT "$pid" 2>/dev/null || return 0
  # Bounded: slapd shuts down within a second or two.
  tries=0
  while kill -0 "$pid" 2>/dev/null && [ $tries -lt 300 ]; do
    sleep 0.1
    tries=$((tries + 1))
  done
  kill -KILL "$pid" 2>/dev/null || true
}
stop_recorded() {
  server=$(recorded_server)
  if [ -n "$server" ]; then
    stop_server "$server"
    rm -rf "$server"
  fi
  rm -rf "$dir"
}
free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
show_logs() {
  if [ -f "$server/slapd.log" ]; then echo "== $server/slapd.log" >&2; cat "$server/slapd.log" >&2; fi
}
[ -n "$dir" ] || usage
case "$action" in
start)
  stop_recorded
  mkdir -p "$dir"
  server=$(mktemp -d /tmp/qvldap.XXXXXX)
  chmod 0755 "$server"
  echo "$server" >"$record"
  trap 'show_logs' EXIT
  mkdir "$server/db"
  cp /etc/ldap/schema/core.schema /etc/ldap/schema/cosine.schema "$here/data/directory.schema" \
    "$here/data/rootdse.ldif" "$server/"
  for name in cert other; do
    openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=127.0.0.1" \
      -addext "subjectAltName=IP:127.0.0.1" -keyout "$server/$name-key.pem" -out "$server/$name.pem" \
      >>"$server/openssl.log" 2>&1
  done
  hash=$(slappasswd -n -s "$password")
  sed "s|@READER_PASSWORD@|$hash|" "$here/data/directory.ldif" >"$server/directory.ldif"
  cat >"$server/slapd.conf" <<CONF
include $server/core.schema
include $server/cosine.schema
include $server/directory.schema
pidfile $server/slapd.pid
argsfile $server/slapd.args
modulepath /usr/lib/ldap
moduleload back_mdb
rootDSE $server/rootdse.ldif
TLSCertificateFile $server/cert.pem
TLSCertificateKeyFile $server/cert-key.pem
access to dn.base="" by * read
access to dn.base="cn=Subschema" by * read
database mdb
suffix "$base"
directory $server/db
maxsize 16777216
access to attrs=userPassword by anonymous auth by * none
access to * by users read by * none
CONF
  if [ "$(id -u)" -eq 0 ]; then chown -R "$owner" "$server"; fi
  as_owner slapadd -q -f "$server/slapd.conf" -l "$server/directory.ldif" >"$server/slapd.log" 2>&1
  # A port another process takes between choosing and listening makes
  # slapd fail before it detaches: try another.
  # A local socket as well, for binds that need no TLS there.
  socket_uri="ldapi://$(printf '%s' "$server/ldapi" | sed 's|/|%2F|g')"
  echo "$socket_uri" >"$server/socket_uri"
  started=
  for attempt in 1 2 3 4 5; do
    port=$(free_port)
    uri="ldap://127.0.0.1:$port"
    if as_owner slapd -f "$server/slapd.conf" -h "$uri/ $socket_uri" >>"$server/slapd.log" 2>&1; then
      started=$uri
      break
    fi
  done
  [ -n "$started" ] || { echo "slapd_fixture: slapd did not start" >&2; exit 1; }
  echo "$started" >"$server/uri"
  # Ready when the root entry answers; bounded at 30 seconds.
  tries=0
  until ldapsearch -x -H "$started" -b "" -s base -LLL defaultNamingContext >/dev/null 2>&1; do
    tries=$((tries + 1))
    if [ $tries -ge 300 ]; then echo "slapd_fixture: slapd does not answer" >&2; exit 1; fi
    sleep 0.1
  done
  trap - EXIT
  ;;
stop)
  stop_recorded
  ;;
exec)
  [ $# -ge 3 ] || usage
  shift 2
  server=$(recorded_server)
  if [ -z "$server" ] || [ ! -f "$server/uri" ]; then
    echo "slapd_fixture: no server recorded in $dir: start it first" >&2
    exit 1
  fi
  QV_TEST_LDAP_URI=$(cat "$server/uri") QV_TEST_LDAP_BASE=$base QV_TEST_LDAP_BINDDN=$binddn \
    QV_TEST_LDAP_PASSWORD=$password QV_TEST_LDAP_CACERT="$server/cert.pem" \
    QV_TEST_LDAP_OTHERCERT="$server/other.pem" QV_TEST_LDAP_SOCKET_URI=$(cat "$server/socket_uri") \
    LDAPURI=$(cat "$server/uri") LDAPTLS_CACERT="$server/cert.pem" exec "$@"
  ;;
*)
  usage
  ;;
esac
