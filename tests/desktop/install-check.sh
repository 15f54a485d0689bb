#!/usr/bin/env bash
# Installs a build to a relocated prefix and checks the result: exactly the
# files of installed-files.txt, icons of the size their folder names, no
# run-time search path in the installed programs, and an installed
# tarnwick-join that joins two MP3 files with the encoder library it finds
# in ../lib/tarnwick (nothing beside it).
# Usage: install-check.sh BUILD_DIR [--no-pngs]
set -euo pipefail

build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/some where/prefix"

fail() {
    echo "install-check: $*" >&2
    exit 1
}

cmake --install "$build" --prefix "$prefix" >/dev/null

expected=$(grep -v '^#' "$here/installed-files.txt")
if [ "${2:-}" = "--no-pngs" ]; then
    expected=$(grep -v '\.png$' <<<"$expected")
fi
actual=$(cd "$prefix" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort)
if [ "$actual" != "$expected" ]; then
    diff <(echo "$expected") <(echo "$actual") >&2 || true
    fail "installed files differ from installed-files.txt (< expected, > installed)"
fi

# A PNG's width and height are the big-endian words at bytes 16 and 20.
for png in "$prefix"/share/icons/hicolor/*/apps/*.png; do
    [ -e "$png" ] || continue
    size=$(basename "$(dirname "$(dirname "$png")")")
    read -r width height < <(od -An -tu4 --endian=big -j16 -N8 "$png")
    [ "${width}x${height}" = "$size" ] || fail "$png is ${width}x${height}"
done

for elf in "$prefix/bin/tarnwick" "$prefix/bin/tarnwick-join" "$prefix/lib/tarnwick/lame_enc.so"; do
    if readelf -d "$elf" | grep -qE 'RPATH|RUNPATH'; then
        fail "$elf has a run-time search path"
    fi
done

mkdir -p "$work/home"
"$build/bin/tarnwick-mkfixture" --seconds 1 "$work/a.mp3"
"$build/bin/tarnwick-mkfixture" --seconds 1 --rate 22050 --channels 1 "$work/b.mp3"
line=$(cd "$work" && HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
    "$prefix/bin/tarnwick-join" -q -o "$work/joined.mp3" "$work/a.mp3" "$work/b.mp3") ||
    fail "the installed tarnwick-join failed"
[ -s "$work/joined.mp3" ] || fail "no joined file"
[[ "$line" == "$work/joined.mp3"$'\t'* ]] || fail "unexpected result line: $line"
echo "install-check: installed layout and relocated join are fine"
