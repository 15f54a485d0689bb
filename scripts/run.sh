#!/usr/bin/env bash
# Set-up, build and start the window application: installs the missing
# Debian packages, builds tarnwick, tarnwick-join and the encoder library,
# and runs tarnwick; without a display it says how to start it under
# xvfb-run or to join with tarnwick-join instead. BUILD_DIR picks the build
# folder (default: build).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target tarnwick tarnwick-join lame_enc

# Without a display Qt would stop with a message about its platform plugin.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "No display here (neither DISPLAY nor WAYLAND_DISPLAY is set): tarnwick needs one." >&2
    echo "  Under a virtual display (Debian package xvfb):  xvfb-run -a $build/bin/tarnwick" >&2
    echo "  Or join from the command line:  $build/bin/tarnwick-join -o OUTPUT.mp3 INPUT.mp3..." >&2
    exit 1
fi
exec "$build/bin/tarnwick"
