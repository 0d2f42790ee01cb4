#!/usr/bin/env bash
# Installs the build tree into a temporary prefix, then builds and runs a small
# C program against the installed library: once through find_package(Krevlin),
# once through pkg-config.
set -euo pipefail
build_dir=$1; src_dir=$2; work=$3
rm -rf "$work"; mkdir -p "$work"
prefix=$work/prefix
cmake --install "$build_dir" --prefix "$prefix" >/dev/null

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
echo "install check passed"
