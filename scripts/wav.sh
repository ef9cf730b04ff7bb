#!/usr/bin/env bash
# Writes one sound of the game to a WAV file to listen to: scripts/wav.sh <son> <fichier.wav> [Hz].
# "scripts/wav.sh --liste" gives every name; QUERVEL_BUILD names the build folder (default build/ at the top of the tree).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUERVEL_BUILD:-$root/build}
cmake --build "$build" --target quervel-wav >/dev/null
exec "$build/client/quervel-wav" "$@"
