#!/usr/bin/env bash
# Plays the lobby headless against a local game API: starts zor-server on 127.0.0.1 (a port the kernel picks) with a
# fresh data folder (the app's device data too), runs the app in the "Lobby" scene for 4 seconds of wall-clock time,
# taps CONTINUE on the title stage, then TEAM, and prints what the screen shows, then stops that server and removes the folder.
set -euo pipefail

BUILD_DIR="${BUILD_DIR:-build}"
SERVER="$BUILD_DIR/backend/service/zor-server"
APP="$BUILD_DIR/app/zor"
for binary in "$SERVER" "$APP"; do
  if [ ! -x "$binary" ]; then
    echo "run-lobby: $binary is missing (build first)" >&2
    exit 2
  fi
done

DATA_DIR="$(mktemp -d "${TMPDIR:-/tmp}/zor-lobby.XXXXXX")"
SERVER_PID=""
cleanup() {
  if [ -n "$SERVER_PID" ]; then
    kill "$SERVER_PID" 2>/dev/null || true
    wait "$SERVER_PID" 2>/dev/null || true
  fi
  rm -rf "$DATA_DIR"
}
trap cleanup EXIT

"$SERVER" --listen 127.0.0.1 --port 0 --data-dir "$DATA_DIR" >"$DATA_DIR/server.out" 2>"$DATA_DIR/server.err" &
SERVER_PID=$!

# The port, from the "zor-server: serving http://127.0.0.1:PORT/api/v1 ..." line.
PORT=""
for _ in $(seq 1 100); do
  PORT="$(sed -n 's|^zor-server: serving http://127\.0\.0\.1:\([0-9]\+\)/.*|\1|p' "$DATA_DIR/server.out" | head -n 1)"
  [ -n "$PORT" ] && break
  if ! kill -0 "$SERVER_PID" 2>/dev/null; then
    echo "run-lobby: zor-server stopped before serving:" >&2
    cat "$DATA_DIR/server.err" >&2
    SERVER_PID=""
    exit 1
  fi
  sleep 0.1
done
if [ -z "$PORT" ]; then
  echo "run-lobby: zor-server did not report its port" >&2
  exit 1
fi
echo "run-lobby: zor-server on 127.0.0.1:$PORT"

mkdir -p "$BUILD_DIR/run-lobby"
# The app keeps its device data in the same fresh folder: a token stored by an earlier run names an account this
# server never had.
"$APP" --headless --scene Lobby --seconds 4 --tap Continue --tap Team --print-screen --capture-dir "$BUILD_DIR/run-lobby" \
  --qam-api-origin "http://127.0.0.1:$PORT" --data-dir "$DATA_DIR/client"
