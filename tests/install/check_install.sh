#!/usr/bin/env bash
# Installs the build tree into a temporary prefix, then builds and runs a small
# C program against the installed library: once through find_package(Krevlin),
# once through pkg-config. With a fourth argument, the C examples of that
# folder are built and run the same two ways.
set -euo pipefail
build_dir=$1; src_dir=$2; work=$3; examples_dir=${4:-}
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
