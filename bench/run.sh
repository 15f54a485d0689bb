#!/usr/bin/env bash
# Builds in release mode, installs ffmpeg for the comparison (benchmark only)
# and runs the join benchmark (sets "same", "mixed" and "long"; tarnwick-join
# with its default threads and with --threads 1, and ffmpeg).
# Usage: bench/run.sh [runs] [sets, e.g. same,long]
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh ffmpeg
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARNWICK_WIDGETS=OFF >/dev/null
cmake --build build-release --target tarnwick-join tarnwick-mkfixture tarnwick-bench-encode lame_enc
mkdir -p bench/out
python3 bench/join_bench.py --bin build-release/bin --out bench/out --runs "${1:-5}" --sets "${2:-same,mixed,long}"
