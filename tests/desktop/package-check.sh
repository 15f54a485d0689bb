#!/usr/bin/env bash
# The package check: makes the Debian package (scripts/package.sh), checks
# its file list and control fields, validates its desktop entry and AppStream
# data, runs lintian (no error), installs it with apt-get, starts the
# installed program through its desktop entry with two MP3 files under
# xvfb-run in a private home, and checks that F1 opens the installed help
# page and that the window lists the files (a Join makes the output file,
# which also shows that the installed program finds its encoder library).
# Then it purges the package and checks that nothing of it is left.
# BUILD_DIR is the test build that has tarnwick-mkfixture (default: build).
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)

fail() {
    echo "package-check: $*" >&2
    exit 1
}

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
apt_get() {
    DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 -y -qq "$@"
}

bash scripts/setup.sh lintian appstream desktop-file-utils libglib2.0-bin xvfb xauth xdotool

deb=$(bash scripts/package.sh)
deb="$root/$deb"
[ -f "$deb" ] || fail "no package made"
echo "package-check: $deb"

work=$(mktemp -d)
cleanup() {
    if dpkg-query -W -f='${Status}' tarnwick 2>/dev/null | grep -q 'ok installed'; then
        apt_get purge tarnwick >/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# The files: exactly the installed layout under /usr, nothing else.
expected=$(grep -v '^#' tests/desktop/installed-files.txt | sed 's|^|/usr/|')
actual=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./|/|' | LC_ALL=C sort)
if [ "$actual" != "$expected" ]; then
    diff <(echo "$expected") <(echo "$actual") >&2 || true
    fail "the package's files differ from tests/desktop/installed-files.txt (< expected, > in the package)"
fi

# The control fields that the build computes or that matter to apt.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = tarnwick ] || fail "package name $(field Package)"
[ "$(field Section)" = sound ] || fail "section $(field Section)"
[ "$(field Maintainer)" = "Tarnwick developers <maintainers@tarnwick.example.org>" ] ||
    fail "maintainer $(field Maintainer)"
depends=$(field Depends)
for dep in libqt6svg6 xdg-utils libmp3lame0 libmpg123-0 libsox3 libtag1v5 libqt6widgets6; do
    grep -qE "(^|, )$dep( |,|$)" <<<"$depends" || fail "Depends lacks $dep: $depends"
done

# The desktop entry and the AppStream data as the package holds them.
dpkg-deb -x "$deb" "$work/unpacked"
desktop-file-validate "$work/unpacked/usr/share/applications/org.example.Tarnwick.desktop" ||
    fail "desktop-file-validate"
appstream=$(appstreamcli validate --no-net "$work/unpacked/usr/share/metainfo/org.example.Tarnwick.metainfo.xml" 2>&1) ||
    { echo "$appstream" >&2; fail "appstreamcli validate"; }
if grep -qE '^[EW]:' <<<"$appstream"; then
    echo "$appstream" >&2
    fail "appstreamcli validate reports errors or warnings"
fi

# lintian: warnings are shown, errors fail.
lintian --fail-on error --tag-display-limit 0 "$deb" || fail "lintian reports errors"

# Installed with apt-get (a copy left by an earlier run goes first).
if dpkg-query -W -f='${Status}' tarnwick 2>/dev/null | grep -q 'ok installed'; then
    apt_get purge tarnwick >/dev/null
fi
apt_get install "$deb" >/dev/null
[ -x /usr/bin/tarnwick ] && [ -x /usr/bin/tarnwick-join ] || fail "the programs are not installed"

# The session: two fixtures, "Save Files to" a folder of the session, and an
# xdg-open on PATH that records what the program asks it to open.
build=${BUILD_DIR:-build}
if [ ! -x "$build/bin/tarnwick-mkfixture" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$build" --target tarnwick-mkfixture
fi
mkdir -p "$work/home/.config/Tarnwick" "$work/music" "$work/out" "$work/bin"
"$build/bin/tarnwick-mkfixture" --seconds 2 "$work/music/one.mp3"
"$build/bin/tarnwick-mkfixture" --seconds 2 --rate 22050 --channels 1 "$work/music/two.mp3"
printf '[OUTPUT]\nSameAsSrc=0\nDesDir=%s\nName=joined\n' "$work/out" >"$work/home/.config/Tarnwick/Config.ini"
cat >"$work/bin/xdg-open" <<EOS
#!/bin/sh
echo "\$@" >>"$work/xdg-open.log"
EOS
chmod +x "$work/bin/xdg-open"

cat >"$work/session.sh" <<'EOS'
#!/usr/bin/env bash
# Runs inside xvfb-run: starts the installed program through its desktop
# entry, opens its help, joins the files it lists, and ends it.
set -euo pipefail
work=$1
fail() {
    echo "package-check: $*" >&2
    exit 1
}
# Waits (at most a minute) for a window whose title matches $1.
window() { timeout 60 xdotool search --sync --onlyvisible --name "$1" | head -n 1; }

gio launch /usr/share/applications/org.example.Tarnwick.desktop "$work/music/one.mp3" "$work/music/two.mp3"
main=$(window '^Tarnwick$') || fail "no Tarnwick window"
pid=$(xdotool getwindowpid "$main")
[ "$(readlink "/proc/$pid/exe")" = /usr/bin/tarnwick ] || fail "the window is not the installed program's"

# F1 opens the help page, which must be the installed one. While the files
# load, a modal window takes the keys: press until the page is asked for.
for _ in $(seq 60); do
    xdotool windowfocus "$main" key F1
    sleep 1
    grep -q '/usr/share/tarnwick/Help.html' "$work/xdg-open.log" 2>/dev/null && break
done
grep -q '/usr/share/tarnwick/Help.html' "$work/xdg-open.log" 2>/dev/null ||
    fail "F1 did not open /usr/share/tarnwick/Help.html: $(cat "$work/xdg-open.log" 2>/dev/null)"

# F3 joins once the files are loaded: while a load runs it does nothing, and
# before the files arrive it says that two are needed (closed with Return).
joined=""
for _ in $(seq 60); do
    if box=$(xdotool search --onlyvisible --name '^Not Enough Files$' | head -n 1); then
        xdotool windowfocus "$box" key Return
        sleep 1
    fi
    xdotool windowfocus "$main" key F3
    if joined=$(timeout 5 xdotool search --sync --onlyvisible --name '^Finished Joining$'); then
        break
    fi
done
[ -n "$joined" ] || fail "no join finished: the files given were not listed"
[ -s "$work/out/joined.mp3" ] || fail "no joined file in the output folder"

kill "$pid"
for _ in $(seq 60); do
    kill -0 "$pid" 2>/dev/null || exit 0
    sleep 1
done
fail "the program did not end"
EOS

HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" PATH="$work/bin:$PATH" \
    xvfb-run -a -s "-screen 0 1280x1024x24" bash "$work/session.sh" "$work"
echo "package-check: the desktop entry started the installed program, which joined the files given and opened its help"

# Purged: nothing of the package is left.
apt_get purge tarnwick >/dev/null
if dpkg -L tarnwick >/dev/null 2>&1; then
    fail "dpkg -L tarnwick still lists files after the purge"
fi
for path in $expected; do
    [ ! -e "$path" ] || fail "$path is left after the purge"
done
echo "package-check: the package installs, starts from its desktop entry and purges cleanly"
