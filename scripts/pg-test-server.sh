#!/usr/bin/env bash
# Starts a throw-away PostgreSQL server for the tests on 127.0.0.1, in a folder of its own,
# and prints the environment that points the tests at it. Each call starts a fresh one.
# Usage: eval "$(bash scripts/pg-test-server.sh)"; bash scripts/pg-test-server.sh --stop
# JXC_PG_PORT and JXC_PG_DIR choose the port and folder, JXC_PG_MAX_CONNECTIONS how many
# connections the server takes (200); JXC_PG_DURABLE=1 keeps the server's own durability
# (fsync, synchronous commit) for tests of crashes. --halt stops the server as an
# administrator's restart does (its sessions are ended) and keeps its folder; --resume starts
# it again there; --crash-restart stops it as a crash would (no shutdown checkpoint, recovery
# from the log at the start) and starts it again; --wait-ready waits until it takes
# connections (after the recovery that follows a killed server process).
set -euo pipefail

port="${JXC_PG_PORT:-54329}"
root="${JXC_PG_DIR:-/tmp/jxc-pg-test}"
max_connections="${JXC_PG_MAX_CONNECTIONS:-200}"
bindir="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)"
if [ -z "$bindir" ]; then
    echo "echo 'PostgreSQL is not installed: its tests are skipped' >&2"
    exit 0
fi

# The server refuses to run as root: run it as the postgres user then.
as_owner() {
    if [ "$(id -u)" -eq 0 ]; then
        su postgres -s /bin/sh -c "$*"
    else
        sh -c "$*"
    fi
}

start_server() {
    # Durability is of no use for test data; turning it off keeps the tests quick.
    durability="-c fsync=off -c synchronous_commit=off -c full_page_writes=off"
    if [ "${JXC_PG_DURABLE:-}" = "1" ]; then durability=""; fi
    as_owner "'$bindir/pg_ctl' -D '$root/data' -l '$root/server.log' -w -o \
        \"-p $port -k '$root' -c listen_addresses=127.0.0.1 $durability \
        -c max_connections=$max_connections\" start" \
        >/dev/null
}

case "${1:-}" in
--halt)
    as_owner "'$bindir/pg_ctl' -D '$root/data' -m fast -w stop" >/dev/null
    exit 0
    ;;
--resume)
    start_server
    exit 0
    ;;
--crash-restart)
    as_owner "'$bindir/pg_ctl' -D '$root/data' -m immediate -w stop" >/dev/null
    start_server
    exit 0
    ;;
--wait-ready)
    for _ in $(seq 1 300); do
        if "$bindir/pg_isready" -q -h 127.0.0.1 -p "$port"; then exit 0; fi
        sleep 0.1
    done
    exit 1
    ;;
esac

if [ -f "$root/data/postmaster.pid" ]; then
    as_owner "'$bindir/pg_ctl' -D '$root/data' -m immediate stop" >/dev/null 2>&1 || true
fi
rm -rf "$root"
if [ "${1:-}" = "--stop" ]; then
    exit 0
fi
mkdir -p "$root"
if [ "$(id -u)" -eq 0 ]; then chown postgres: "$root"; fi

as_owner "'$bindir/initdb' -D '$root/data' -U postgres -A trust -E UTF8 --locale=C.UTF-8" \
    >"$root/initdb.log" 2>&1
start_server

echo "export JXC_PG_HOST=127.0.0.1 JXC_PG_PORT=$port JXC_PG_USER=postgres JXC_PG_PASSWORD="
