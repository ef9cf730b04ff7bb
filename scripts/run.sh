#!/usr/bin/env bash
# Starts the client in a solo world where a display exists, else the dedicated server.
set -euo pipefail
build=${1:-build}
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x "$build/client/quervel" ]; then
  exec "$build/client/quervel" --solo
fi
exec "$build/server/quervel-server"
