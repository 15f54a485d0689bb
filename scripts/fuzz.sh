#!/usr/bin/env bash
# Fuzzes the readers of outside data with libFuzzer: configures build-fuzz
# with clang (every layer with the fuzzer's coverage, AddressSanitizer and
# UndefinedBehaviorSanitizer), builds the targets of tests/fuzz, makes the
# seed corpora (../shared/corpus and the fixture maker) and runs the targets
# two at a time for SECONDS each. Prints per target: executions, executions
# per second, coverage and whether it found something; a finding's input is
# kept under build-fuzz/crashes/ with its reproduction command.
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]   (default 300 s, every target)
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD

seconds=${1:-300}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=(fuzz_config_ini fuzz_window_blocks fuzz_tag_reader fuzz_id3v2_guard fuzz_stream_reader
             fuzz_layout_blocks)
fi
build=$root/build-fuzz
corpus_src=${TARNWICK_CORPUS_DIR:-$root/../shared/corpus}

if ! command -v clang++ >/dev/null || [ ! -d /usr/lib/llvm-14/lib/clang/14.0.6/lib/linux ]; then
    echo "fuzz.sh needs clang and libclang-rt-14-dev: apt-get install -y clang libclang-rt-14-dev" >&2
    exit 2
fi

mkdir -p "$build"
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWICK_FUZZ=ON \
    >"$build/configure.log" 2>&1 || { cat "$build/configure.log"; exit 1; }
cmake --build "$build" --target tarnwick_fuzz -j2 || exit 1

# Seed corpora: made afresh each run, never committed.
seeds=$build/seeds
rm -rf "$seeds"
mkdir -p "$seeds/mp3" "$seeds/ini" "$seeds/layout" "$seeds/window" "$build/crashes"
if [ -d "$corpus_src" ]; then
    find "$corpus_src" -type f \( -name '*.mp3' -o -name '*.mp1' -o -name '*.mp2' -o -name '*.id3' -o -name '*.apev2' \) |
        while read -r file; do
            cp "$file" "$seeds/mp3/$(basename "$(dirname "$file")")-$(basename "$file")"
        done
else
    echo "note: no corpus at $corpus_src; seeds from the fixture maker only" >&2
fi
mkfixture() {
    ASAN_OPTIONS=detect_leaks=0 "$build/bin/tarnwick-mkfixture" --seconds 0.1 "$@" >/dev/null || exit 1
}
mkfixture "$seeds/mp3/fixture-plain.mp3" --no-info
mkfixture "$seeds/mp3/fixture-id3v2.mp3" --id3v2 --artist Artist --title Title --track 3/12 --date 2021-05-04 \
    --album Album --album-artist "Album Artist" --genre Rock --comment Comment
mkfixture "$seeds/mp3/fixture-all.mp3" --id3v2 --ape --id3v1 --artist A --title T --track 1 --date 2020
mkfixture "$seeds/mp3/fixture-ape.mp3" --ape --rate 22050 --channels 1 --bitrate 32 --title T
mkfixture "$seeds/mp3/fixture-id3v1.mp3" --id3v1 --rate 8000 --channels 1 --bitrate 8 --artist A

printf '[OUTPUT]\r\nSameAsSrc=1\r\nDesDir=/tmp/out/\r\nLastDir=/home/user/Music\r\nName=Joined\r\n[MP3]\r\nLameBits=9\r\nLameChannel=3\r\nFreq=8\r\n' \
    >"$seeds/ini/crlf.ini"
printf '\xef\xbb\xbf; comment\n[output]\nsameassrc = 0\nname =  A b \nName=second\n# x\n[Mp3]\nLameBits=99\nFreq=-1\n[OUTPUT]\nDesDir=relative\n' \
    >"$seeds/ini/bom.ini"
printf '[MP3]\nLameBits=2147483648\nLameChannel= 4\n[OUTPUT\nName=\n=x\n[]\nk\n' >"$seeds/ini/odd.ini"

# Layout blocks: first byte the column count, then int32 records.
printf '\x12\x01\0\0\0\x64\0\0\0\0\0\0\0\x32\0\0\0\x01\0\0\0\x10\x27\0\0' >"$seeds/layout/columns"
printf '\x12\x03\0\0\0\x01\0\0\0\x01\0\0\0\0\0\0\0\x03\0\0\0\x01\0\0\0\x11\0\0\0\0\0\0\0' >"$seeds/layout/sort"
# Window values: int32 show override, int32 splitter position, the 44-byte placement.
printf '\0\0\0\0\xc8\0\0\0\x2c\0\0\0\0\0\0\0\x01\0\0\0\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\x64\0\0\0\x64\0\0\0\x84\x03\0\0\xf4\x01\0\0' \
    >"$seeds/window/normal"
printf '\x01\0\0\0\xff\xff\xff\x7f\x2c\0\0\0\x02\0\0\0\x02\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\x10\0\0\0\x10\0\0\0\x10\0\0\0\x10\0\0\0' \
    >"$seeds/window/minimised"

seeds_of() {
    case $1 in
    fuzz_config_ini) echo "$seeds/ini" ;;
    fuzz_layout_blocks) echo "$seeds/layout" ;;
    fuzz_window_blocks) echo "$seeds/window" ;;
    *) echo "$seeds/mp3" ;;
    esac
}
dict_of() {
    case $1 in
    fuzz_tag_reader | fuzz_id3v2_guard | fuzz_stream_reader) echo "$root/tests/fuzz/tags.dict" ;;
    fuzz_config_ini) echo "$root/tests/fuzz/ini.dict" ;;
    esac
}

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:symbolize=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$root/tests/fuzz/lsan.supp:print_suppressions=0
export QT_QPA_PLATFORM=offscreen
# The targets' private folders (profile, Config.ini, input files) in memory
# where possible: the readers' atomic saves sync to disk on every input.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
    export TMPDIR=/dev/shm
fi

run_one() {
    local target=$1 dict
    local work=$build/corpus/$target log=$build/logs/$target.log
    mkdir -p "$work" "$build/logs"
    dict=$(dict_of "$target")
    "$build/bin/$target" "$work" "$(seeds_of "$target")" ${dict:+-dict="$dict"} -max_total_time="$seconds" \
        -timeout=10 -rss_limit_mb=2560 -max_len=262144 -print_final_stats=1 \
        -artifact_prefix="$build/crashes/$target-" >"$log" 2>&1
    echo $? >"$build/logs/$target.rc"
}

summary() {
    local target=$1 log=$build/logs/$target.log rc execs rate cov ft found
    rc=$(cat "$build/logs/$target.rc" 2>/dev/null || echo '?')
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
    ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
    found=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -1)
    printf '%-20s rc %-3s executions %-10s exec/s %-7s coverage %-6s features %-7s' \
        "$target" "$rc" "${execs:-?}" "${rate:-?}" "${cov:-?}" "${ft:-?}"
    if [ -n "$found" ]; then
        printf ' FOUND: %s\n    reproduce: QT_QPA_PLATFORM=offscreen %s %s\n' \
            "$(grep -m1 -oE 'runtime error: .*|ERROR: [A-Za-z]+: [a-z -]+' "$log")" \
            "$build/bin/$target" "$found"
    else
        printf ' no crash, hang or leak\n'
    fi
}

# Two at a time: the machine has two cores.
for ((i = 0; i < ${#targets[@]}; i += 2)); do
    echo "running ${targets[*]:i:2} for ${seconds} s"
    for target in "${targets[@]:i:2}"; do
        run_one "$target" &
    done
    wait
done

echo
for target in "${targets[@]}"; do
    summary "$target"
done
for target in "${targets[@]}"; do
    grep -q 'Test unit written to' "$build/logs/$target.log" && exit 1
done
exit 0
