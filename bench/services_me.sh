#!/usr/bin/env bash
# The local service stack under load: "me" through nginx and TLS with 16 keep-alive clients
# (wrk), and the time of one login with the real password cost. Loopback only, on free
# ports in a throw-away data folder; BENCH_SECONDS (default 10, at most 60) bounds the run.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

seconds="${BENCH_SECONDS:-10}"
[[ "$seconds" =~ ^[0-9]+$ ]] && [ "$seconds" -ge 1 ] && [ "$seconds" -le 60 ] ||
    { echo "BENCH_SECONDS must be 1 to 60" >&2; exit 2; }
command -v wrk >/dev/null || { echo "wrk is missing (scripts/setup installs it)" >&2; exit 1; }

bin="${VORTANA_SERVICES_BIN:-$root/build/release/vortana-services}"
if [ ! -x "$bin" ]; then
    (cd "$root" && cmake --preset release >/dev/null &&
        cmake --build --preset release -j 8 --target vortana-services >/dev/null)
fi
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

data="$(mktemp -d "${TMPDIR:-/tmp}/vortana-bench-XXXXXX")"
export VORTANA_DATA="$data" VORTANA_SERVICES_BIN="$bin"
export VORTANA_HTTPS_PORT="$(free_port)" VORTANA_SERVICES_PORT="$(free_port)"
export VORTANA_HASH_COST="${VORTANA_HASH_COST:-strong}"
cleanup() { "$root/scripts/services" stop >/dev/null 2>&1 || true; rm -rf "$data"; }
trap cleanup EXIT
"$root/scripts/services" start >/dev/null

host="https://localhost:$VORTANA_HTTPS_PORT"
ca="$data/tls/ca.pem"
api() {
    curl -sS --cacert "$ca" -H 'Content-Type: application/json' "$@"
}
api -X POST -d '{"username":"bench","password":"bench password"}' \
    "$host/api/index.php?action=register" >/dev/null

# Five logins over a warm connection's worth of TLS; the median is the login's time.
times=()
for _ in 1 2 3 4 5; do
    times+=("$(api -o /dev/null -w '%{time_total}' -X POST \
        -d '{"username":"bench","password":"bench password"}' "$host/api/index.php?action=login")")
done
login_ms="$(printf '%s\n' "${times[@]}" | sort -n | sed -n 3p | awk '{printf "%.1f", $1 * 1000}')"
token="$(api -X POST -d '{"username":"bench","password":"bench password"}' \
    "$host/api/index.php?action=login" | python3 -c 'import json,sys; print(json.load(sys.stdin)["token"])')"

out="$(wrk -t 4 -c 16 -d "${seconds}s" --latency -H "X-VG-Session: $token" \
    "$host/api/index.php?action=me")"
printf '%s\n' "$out"
rps="$(printf '%s\n' "$out" | awk '/Requests\/sec/ {print $2}')"
p99="$(printf '%s\n' "$out" | awk '$1 == "99%" {print $2}')"
errors="$(printf '%s\n' "$out" | grep -E 'Non-2xx|Socket errors' || true)"
echo
echo "me through nginx+TLS, 16 keep-alive clients, ${seconds}s: ${rps} requests/s, p99 ${p99}"
echo "one login (hash cost ${VORTANA_HASH_COST}, median of 5, TLS included): ${login_ms} ms"
[ -z "$errors" ] || { echo "errors: $errors"; exit 1; }
