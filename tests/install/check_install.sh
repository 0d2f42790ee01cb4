#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-3-Clause
# Installs the build tree into a temporary prefix, then builds and runs a small
# C program against the installed library: once through find_package(Krevlin),
# once through pkg-config. With a fourth argument, the C examples of that
# folder are built and run the same two ways.
set -euo pipefail
build_dir=$1; src_dir=$2; work=$3; examples_dir=${4:-}
rm -rf "$work"; mkdir -p "$work"
prefix=$work/prefix
cmake --install "$build_dir" --prefix "$prefix" >/dev/null

# The installed program starts as installed: it finds the installed library
# through its RUNPATH ($ORIGIN/../lib...), with no LD_LIBRARY_PATH.
if [ -e "$prefix/bin/krevlin" ]; then
  version=$(env -u LD_LIBRARY_PATH "$prefix/bin/krevlin" --version)
  expected="krevlin $(sed -n 's/^#define KREVLIN_VERSION_STRING "\(.*\)"$/\1/p' \
                      "$prefix/include/krevlin/krevlin_version.h")"
  [ "$version" = "$expected" ] || {
    echo "installed krevlin --version printed '$version', not '$expected'" >&2; exit 1; }
  # Its man page is installed beside it when help2man was found.
  if [ -e "$build_dir/tools/krevlin/krevlin.1.gz" ]; then
    zcat "$prefix/share/man/man1/krevlin.1.gz" | grep -q '^\.TH KREVLIN "1"' || {
      echo "krevlin(1) is not installed" >&2; exit 1; }
  fi
  echo "installed $version runs without LD_LIBRARY_PATH"
fi
# The HTML reference is installed when it was built.
if [ -e "$build_dir/docs/html/index.html" ]; then
  [ -e "$prefix/share/doc/krevlin/html/index.html" ] || {
    echo "the HTML reference is not installed under share/doc/krevlin" >&2; exit 1; }
fi

# CMake package.
cmake -S "$src_dir/consumer" -B "$work/cmake-build" -DCMAKE_PREFIX_PATH="$prefix" \
      -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$work/cmake-build" >/dev/null
LD_LIBRARY_PATH="$prefix/lib" "$work/cmake-build/consumer"

# pkg-config.
libdir=$(find "$prefix" -name krevlin.pc -printf '%h\n' | head -n1)
export PKG_CONFIG_PATH=$libdir
cc -std=c99 -Wall -Wextra -pedantic -Werror -o "$work/consumer-pc" "$src_dir/consumer/consumer.c" \
   $(pkg-config --cflags --libs krevlin) -lm
LD_LIBRARY_PATH="$(pkg-config --variable=libdir krevlin)" "$work/consumer-pc"

if [ -n "$examples_dir" ]; then
  # The examples' own CMake project, against the install.
  cmake -S "$examples_dir" -B "$work/examples-cmake" -DCMAKE_PREFIX_PATH="$prefix" \
        -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$work/examples-cmake" >/dev/null
  # Each example by pkg-config, as a makefile would build it.
  mkdir -p "$work/examples-pc"
  for src in "$examples_dir"/*.c; do
    name=$(basename "$src" .c)
    cc -std=c99 -Wall -Wextra -pedantic -Werror -o "$work/examples-pc/$name" "$src" \
       $(pkg-config --cflags --libs krevlin) -lm
    for exe in "$work/examples-cmake/$name" "$work/examples-pc/$name"; do
      LD_LIBRARY_PATH="$(pkg-config --variable=libdir krevlin)" "$exe" >/dev/null || {
        echo "example $exe failed" >&2; exit 1; }
    done
    echo "example $name ok (CMake and pkg-config)"
  done
fi
echo "install check passed"
