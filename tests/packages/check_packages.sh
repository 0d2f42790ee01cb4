#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-3-Clause
#
# check_packages.sh WORK EXAMPLES_DIR DEB...
#
# Extracts the Debian packages into WORK/root (dpkg-deb -x, no installation)
# and checks them as a user of the installed packages would: the C examples
# built through pkg-config (PKG_CONFIG_SYSROOT_DIR and PKG_CONFIG_LIBDIR into
# the root) and through find_package (CMAKE_PREFIX_PATH into the root's /usr),
# each run with LD_LIBRARY_PATH into the root; the program and its man page;
# and the dependencies dpkg-shlibdeps gives a program from the symbols file:
# libkrevlin1 (>= 1.1.0) when it calls a function of KREVLIN_1.1,
# (>= 1.0.0) when it calls only functions of 1.0.
set -euo pipefail
work=$1; examples=$2; shift 2
rm -rf "$work"; mkdir -p "$work"
root=$work/root
for deb in "$@"; do
  dpkg-deb -x "$deb" "$root"
done
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
libdir=$root/usr/lib/$multiarch
[ -e "$libdir/libKrevlin.so.1" ] && [ -L "$libdir/libKrevlin.so" ] || {
  echo "the packages do not hold libKrevlin.so.1 and libKrevlin.so in /usr/lib/$multiarch" >&2; exit 1; }

# pkg-config, the root as the system root.
pc=(env PKG_CONFIG_SYSROOT_DIR="$root" PKG_CONFIG_LIBDIR="$libdir/pkgconfig" pkg-config)
cflags=$("${pc[@]}" --cflags krevlin)
libs=$("${pc[@]}" --libs krevlin)
case "$cflags $libs" in
  *"-I$root/usr/include/krevlin"*"-L$libdir"*) ;;
  *) echo "pkg-config in the root gives '$cflags $libs'" >&2; exit 1 ;;
esac
mkdir -p "$work/pc"
for src in "$examples"/*.c; do
  name=$(basename "$src" .c)
  # shellcheck disable=SC2086
  cc -std=c99 -Wall -Wextra -pedantic -Werror -o "$work/pc/$name" "$src" $cflags $libs -lm
  LD_LIBRARY_PATH="$libdir" "$work/pc/$name" >/dev/null || {
    echo "example $name (pkg-config) failed" >&2; exit 1; }
done

# find_package, the root's /usr as the prefix.
cmake -S "$examples" -B "$work/cmake" -DCMAKE_PREFIX_PATH="$root/usr" \
      -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$work/cmake" >/dev/null
for src in "$examples"/*.c; do
  name=$(basename "$src" .c)
  LD_LIBRARY_PATH="$libdir" "$work/cmake/$name" >/dev/null || {
    echo "example $name (find_package) failed" >&2; exit 1; }
  echo "example $name ok against the packages (pkg-config and find_package)"
done

# The program and its man page.
if [ -e "$root/usr/bin/krevlin" ]; then
  LD_LIBRARY_PATH="$libdir" "$root/usr/bin/krevlin" --version
  zcat "$root/usr/share/man/man1/krevlin.1.gz" | grep -q '^\.TH KREVLIN "1"' || {
    echo "krevlin(1) is not in the packages" >&2; exit 1; }
fi

# The dependencies a program gets from the symbols file of libkrevlin1,
# as dpkg-shlibdeps computes them in a package build (debian/<package>/).
lib_deb=""
for deb in "$@"; do
  [ "$(dpkg-deb -f "$deb" Package)" = libkrevlin1 ] && lib_deb=$deb
done
shl=$work/shlibdeps
mkdir -p "$shl/debian/libkrevlin1"
dpkg-deb -R "$lib_deb" "$shl/debian/libkrevlin1"
mkdir -p "$shl/debian/probe/usr/bin"
printf 'Source: probe\n\nPackage: probe\nArchitecture: any\n' > "$shl/debian/control"
cat > "$shl/old.c" <<'PROBE'
#include "MATH_statistics.h"
int main(void) { double x[2] = {1.0, 3.0}; return MATH_statistic_avg(x, 2) == 2.0 ? 0 : 1; }
PROBE
cat > "$shl/new.c" <<'PROBE'
#include "KREV_version.h"
int main(void) { return KREV_version()[0] == '1' ? 0 : 1; }
PROBE
for probe in old new; do
  # shellcheck disable=SC2086
  cc -std=c99 -o "$shl/debian/probe/usr/bin/$probe" "$shl/$probe.c" $cflags $libs
  # (dpkg-shlibdeps warns that the probe is no installed package's file)
  deps=$(cd "$shl" && dpkg-shlibdeps -O -l"debian/libkrevlin1/usr/lib/$multiarch" \
           "debian/probe/usr/bin/$probe" 2> >(grep -v 'should already be installed' >&2))
  if [ "$probe" = old ]; then want='libkrevlin1 (>= 1.0.0)'; else want='libkrevlin1 (>= 1.1.0)'; fi
  case "$deps" in
    *"$want"*) echo "a program calling $( [ $probe = old ] && echo 'only 1.0 functions' || echo KREV_version) depends on $want" ;;
    *) echo "dpkg-shlibdeps gives '$deps', not $want" >&2; exit 1 ;;
  esac
done
echo "package check passed"
