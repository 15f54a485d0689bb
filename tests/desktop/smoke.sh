#!/usr/bin/env bash
# The real-window check: the built tarnwick under Xvfb with openbox, in a
# private home whose Config.ini lists three fixture MP3s and saves joined
# files to a temporary folder. A second copy started with a fourth file must
# hand it to the first and exit; F3 joins the four; both windows are closed
# through the window manager; the exit status, the joined file's decoded
# length, Config.ini and the profile are checked. Screenshots of the main
# and the progress window are kept.
#
#   bash tests/desktop/smoke.sh [BUILD_FOLDER]
#
# BUILD_FOLDER (or BUILD_DIR; default build) holds bin/tarnwick, built
# beforehand with tarnwick-mkfixture and lame_enc. SMOKE_SHOTS names the
# screenshot folder (default BUILD_FOLDER/smoke).
set -euo pipefail

fail() {
    echo "smoke: FAILED: $*" >&2
    # Inside the X server the screen at the failure is kept too.
    if [ -n "${in_x:-}" ]; then
        import -window root "$shots/failure.png" 2>/dev/null && echo "smoke: screenshot $shots/failure.png" >&2
    fi
    exit 1
}
step() { echo "smoke: $*"; }

# ---------------------------------------------------------------------------
# Outside the X server: packages, the private home, then this script again
# under xvfb-run.
if [ "${1:-}" != "--inside-x" ]; then
    cd "$(dirname "$0")/../.."
    build=${1:-${BUILD_DIR:-build}}
    build=$(realpath -m "$build")
    for program in tarnwick tarnwick-mkfixture lame_enc.so; do
        [ -e "$build/bin/$program" ] || fail "$build/bin/$program is missing: build it first (bash scripts/test.sh)"
    done
    shots=$(realpath -m "${SMOKE_SHOTS:-$build/smoke}")
    mkdir -p "$shots"
    rm -f "$shots/main.png" "$shots/progress.png" "$shots/failure.png"

    bash scripts/setup.sh xvfb xauth x11-utils openbox xdotool wmctrl imagemagick mpg123

    work=$(mktemp -d /tmp/tarnwick-smoke.XXXXXX)
    trap 'rm -rf "$work"' EXIT
    # -noreset: Xvfb otherwise resets when its last client leaves, and a
    # client connecting meanwhile (openbox after the display check) fails.
    # Should the display still not answer (another run's server on the same
    # number), the inner run asks for another try.
    for attempt in 1 2 3; do
        status=0
        env -u DBUS_SESSION_BUS_ADDRESS -u WAYLAND_DISPLAY -u DISPLAY \
            xvfb-run -a -s "-screen 0 1024x640x24 -noreset" \
            bash "$0" --inside-x "$build" "$shots" "$work/$attempt" || status=$?
        [ "$status" -eq 75 ] || break
        echo "smoke: the virtual display did not answer (attempt $attempt)"
    done
    [ "$status" -eq 0 ] || exit "$status"
    echo "smoke: passed; screenshots in $shots"
    exit 0
fi

# ---------------------------------------------------------------------------
# Inside the X server.
bin=$2/bin
shots=$3
work=$4

for _ in $(seq 50); do
    xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
done
xdpyinfo >/dev/null 2>&1 || exit 75
in_x=1

export HOME=$work/home
export XDG_CONFIG_HOME=$HOME/.config
export XDG_DATA_HOME=$HOME/.local/share
export XDG_CACHE_HOME=$HOME/.cache
export XDG_RUNTIME_DIR=$work/runtime
export QT_QPA_PLATFORM=xcb
mkdir -p "$work" "$XDG_CONFIG_HOME/Tarnwick" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$HOME" "$XDG_RUNTIME_DIR"

app_pid=""
wm_pid=""
cleanup() {
    for pid in $app_pid $wm_pid; do
        kill "$pid" 2>/dev/null || true
    done
}
trap cleanup EXIT

# Fixtures: three in LastDir of different rates and channel counts, and the
# one the second copy hands over, elsewhere. 7.0 s in all. All of it in the
# private home, which the folder tree shows first.
music=$HOME/Music
extra=$HOME/Elsewhere/extra.mp3
out=$HOME/Joined
mkdir -p "$music" "$(dirname "$extra")" "$out"
"$bin/tarnwick-mkfixture" --rate 44100 --channels 2 --seconds 1.0 --freq 330 "$music/01 Stereo.mp3"
"$bin/tarnwick-mkfixture" --rate 22050 --channels 1 --seconds 1.5 --signal sweep "$music/02 Mono.mp3"
"$bin/tarnwick-mkfixture" --rate 48000 --channels 2 --seconds 2.0 --freq 660 "$music/03 Stereo.mp3"
"$bin/tarnwick-mkfixture" --rate 44100 --channels 2 --seconds 2.5 --freq 550 "$extra"

config=$XDG_CONFIG_HOME/Tarnwick/Config.ini
profile="$XDG_CONFIG_HOME/Veltrane Corporation/Tarnwick.conf"
cat >"$config" <<EOF
[OUTPUT]
LastDir=$music/
DesDir=$out/
Name=Joined
SameAsSrc=0
EOF
joined=$out/Joined.mp3

# Decoded length in seconds: mpg123 mixes to mono 16-bit samples at the
# file's own rate, read from its first frame header.
decoded_seconds() {
    local rate bytes
    rate=$(mpg123 -t -v -n 1 "$1" 2>&1 | awk '/^MPEG /{ print $(NF - 1); exit }')
    [[ $rate =~ ^[0-9]+$ ]] || fail "mpg123 reads no MPEG frame header in $1"
    bytes=$(mpg123 -q -s -m "$1" | wc -c)
    awk -v b="$bytes" -v r="$rate" 'BEGIN { printf "%.3f", b / 2 / r }'
}

# The client windows the window manager knows, one "id title" a line.
windows() { wmctrl -l 2>/dev/null | awk '{ id = $1; $1 = $2 = $3 = ""; sub(/^ +/, ""); print id, $0 }'; }

# Waits up to $1 seconds for the only window to be the main window, titled
# "Tarnwick", unchanged for 2 s (a load has ended and nothing new opened).
wait_idle() {
    local deadline=$((SECONDS + $1)) steady=0
    while [ "$SECONDS" -lt "$deadline" ]; do
        if [ "$(windows)" = "$(printf '0x%08x Tarnwick' "$main")" ]; then
            steady=$((steady + 1))
            [ "$steady" -ge 8 ] && return 0
        else
            steady=0
        fi
        sleep 0.25
    done
    fail "the main window did not settle alone with the title \"Tarnwick\" within $1 s; windows: $(windows | tr '\n' ';')"
}

shoot() {
    import -window root "$shots/$1" || fail "import could not take $1"
    step "screenshot $shots/$1"
}

step "starting openbox"
openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
for _ in $(seq 100); do
    wmctrl -m >/dev/null 2>&1 && break
    sleep 0.1
done
if ! wmctrl -m >/dev/null 2>&1; then
    xdpyinfo >/dev/null 2>&1 || exit 75
    fail "openbox did not start: $(cat "$work/openbox.log")"
fi

step "starting tarnwick"
"$bin/tarnwick" >"$work/tarnwick.log" 2>&1 &
app_pid=$!
main=$(timeout 30 xdotool search --sync --onlyvisible --name '^Tarnwick$' | head -n 1) ||
    fail "no window titled \"Tarnwick\" within 30 s; log: $(cat "$work/tarnwick.log")"
[ "$(xdotool getwindowname "$main")" = "Tarnwick" ] || fail "the main window's title is \"$(xdotool getwindowname "$main")\""
main=$((main))
wait_idle 30

step "second copy with $extra"
second=0
timeout 20 "$bin/tarnwick" "$extra" >"$work/second.log" 2>&1 || second=$?
[ "$second" -ne 124 ] || fail "the second copy did not exit within 20 s"
[ "$second" -eq 0 ] || fail "the second copy exited with $second: $(cat "$work/second.log")"
kill -0 "$app_pid" 2>/dev/null || fail "the first copy is gone after the second start"
wait_idle 30
shoot main.png

step "join (F3)"
xdotool windowactivate --sync "$main" || fail "the main window could not be activated"
xdotool key --clearmodifiers F3
timeout 60 xdotool search --sync --onlyvisible --name '^Finished Joining$' >/dev/null ||
    fail "no \"Finished Joining\" window within 60 s; windows: $(windows | tr '\n' ';')"
[ -s "$joined" ] || fail "the join finished without $joined"
progress=$(xdotool search --onlyvisible --name '^Finished Joining$' | head -n 1)
shoot progress.png

step "closing the progress window, then the main window, through the window manager"
wmctrl -i -c "$progress"
for _ in $(seq 100); do
    windows | grep -q ' Finished Joining$' || break
    sleep 0.1
done
windows | grep -q ' Finished Joining$' && fail "the progress window did not close"
wmctrl -i -c "$main"
for _ in $(seq 300); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$app_pid" 2>/dev/null && fail "tarnwick still runs 30 s after its window was closed"
status=0
wait "$app_pid" || status=$?
app_pid=""
[ "$status" -eq 1 ] || fail "tarnwick exited with $status, not 1; log: $(cat "$work/tarnwick.log")"

step "checking the joined file, Config.ini and the profile"
expected=7.000
got=$(decoded_seconds "$joined")
awk -v g="$got" -v e="$expected" 'BEGIN { d = g - e; exit !(d < 0.02 && d > -0.02) }' ||
    fail "the joined file decodes to $got s, not $expected s (4.5 s would mean the second copy's file never reached the list)"
grep -Fqx -e "LastDir=$music/" -e "LastDir=$music" "$config" || fail "Config.ini lost LastDir: $(cat "$config")"
grep -q '^\[MP3\]' "$config" || fail "Config.ini was not written at the close: $(cat "$config")"
[ -s "$profile" ] || fail "the profile $profile was not written"
step "joined file $got s; Config.ini and profile written"
