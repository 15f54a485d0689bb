#!/usr/bin/env bash
# Set-up, build and start the window application: installs the missing
# Debian packages, builds tarnwick and its encoder library, and runs it.
# BUILD_DIR picks the build folder (default: build).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target tarnwick lame_enc
exec "$build/bin/tarnwick"
