#!/usr/bin/env bash
# Starts the client in a solo world where a display exists, else the dedicated server on the
# world folder "world" of the checkout.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x "$build/client/quervel" ]; then
  exec "$build/client/quervel" --solo
fi
exec "$build/server/quervel-server"
