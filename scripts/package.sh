#!/usr/bin/env bash
# Makes the Debian package build-package/tarnwick_VERSION_ARCH.deb: installs
# the missing packaging tools, builds the installed programs (no tests) as a
# Release build in build-package/ with Debian's hardening flags, and runs
# CPack's DEB generator. Install it with
#   apt-get install ./build-package/tarnwick_*.deb
# The package's path is the only line on the standard output; what the steps
# print goes to the standard error.
set -euo pipefail
cd "$(dirname "$0")/.."

# rsvg-convert for the PNG icons, dpkg-shlibdeps and dpkg-buildflags, and
# file, which CPack uses to find the ELF files.
bash scripts/setup.sh librsvg2-bin dpkg-dev file >&2

# Files and folders in the package: rw-r--r-- and rwxr-xr-x.
umask 022
build=build-package

# Debian's compiler and linker flags (fortify, stack protector, relro, now).
# CMake reads CFLAGS, CXXFLAGS and LDFLAGS only, so CPPFLAGS goes into both;
# the optimisation level is Debian's too (no -O3 from the Release type).
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
export CFLAGS="$CPPFLAGS $CFLAGS" CXXFLAGS="$CPPFLAGS $CXXFLAGS"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS_RELEASE=-DNDEBUG \
    -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG -DTARNWICK_TESTS=OFF -DTARNWICK_PACKAGING=ON >/dev/null
cmake --build "$build" -j2 >&2
rm -f "$build"/tarnwick_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/tarnwick_*.deb
