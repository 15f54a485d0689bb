#!/usr/bin/env bash
# Lays out the project's C++ sources with clang-format, or with --check lists
# the files that differ from the layout and fails.
# Usage: scripts/format.sh [--check]
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--check" ]; then
    clang-format --dry-run --Werror "${files[@]}"
    echo "Layout: ${#files[@]} files match .clang-format"
else
    clang-format -i "${files[@]}"
fi
