#!/usr/bin/env bash
# Builds with a sanitizer and runs the tests: 'thread' builds the layers
# without widgets (Qt's own threads are not instrumented), 'address' builds
# everything (AddressSanitizer + UndefinedBehaviorSanitizer; Qt need not be
# instrumented for them).
# Usage: scripts/sanitize.sh thread|address
set -euo pipefail
cd "$(dirname "$0")/.."

kind=${1:?usage: sanitize.sh thread|address}
build=build-$kind
widgets=ON
if [ "$kind" = thread ]; then
    widgets=OFF
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARNWICK_WIDGETS="$widgets" -DTARNWICK_SANITIZE="$kind"
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j2
