#!/usr/bin/env bash
# Load on lapida-server over loopback with wrk: 10,000 seeded players, the server on 4 worker
# threads over SQLite (WAL, full sync), 64 and 256 keep-alive connections per call.
#   bench/backend-load.sh [BUILD_DIR] [SERVER_BINARY]
# Environment: PLAYERS (10000), DURATION (10 s), CONNECTIONS ("64 256"), CALLS ("top8 around update"),
# SERVER_CPUS (cores the server may use, e.g. 0-3; default all), WRK_THREADS (4).
# Prints one line per run: requests/s, p50, p99, max (ms), time-outs and errors.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/default}
server=${2:-$build/lapida-server}
players=${PLAYERS:-10000}
seconds=${DURATION:-10}
connections=${CONNECTIONS:-"64 256"}
calls=${CALLS:-"top8 around update"}
command -v wrk >/dev/null || { echo "backend-load: wrk is not installed (scripts/install-deps)"; exit 1; }

work=$(mktemp -d /tmp/lapida-load.XXXXXX)
pid=""
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

"$build/seed_backend" "$work/backend.db" "$players" 1024 "$work"
cat >"$work/config.json" <<JSON
{"threads": 4, "accessLog": false, "rateLimit": {"enabled": false}, "maxConnectionsPerClient": 100000}
JSON
pin=()
[ -n "${SERVER_CPUS:-}" ] && pin=(taskset -c "$SERVER_CPUS")
"${pin[@]}" "$server" --listen 127.0.0.1:0 --db "sqlite:$work/backend.db" --config "$work/config.json" \
  --content assets/online 2>"$work/server.log" &
pid=$!
port=""
for _ in $(seq 100); do
  port=$(sed -n 's/.*listening on 127.0.0.1:\([0-9]*\).*/\1/p' "$work/server.log" | head -1)
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "backend-load: the server did not start"; cat "$work/server.log"; exit 1; }

for c in $connections; do
  for call in $calls; do
    printf 'connections=%s ' "$c"
    CALL=$call BENCH_DIR=$work wrk -t"${WRK_THREADS:-4}" -c"$c" -d"${seconds}s" --timeout 5s \
      -s bench/wrk/calls.lua "http://127.0.0.1:$port" | grep '^CALL='
  done
done
