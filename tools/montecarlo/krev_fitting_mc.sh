#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-3-Clause
# Monte Carlo study of the circle fits (specified, Hyper, geometric) and of
# one IQ modulator calibration step; prints the tables and checks the targets.
# Not part of the test run.
#
#   tools/montecarlo/krev_fitting_mc.sh [--trials N] [--calib-trials N] [--seed S]
#
# Builds the library through the default preset, compiles the program beside
# it against build/default/libKrevlin.so and runs it. About a minute with the
# default 20000 trials per setting.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$root"
[ -f build/default/CMakeCache.txt ] || cmake --preset default >/dev/null
cmake --build --preset default --target Krevlin >/dev/null
out=build/default/montecarlo
mkdir -p "$out"
${CXX:-c++} -std=c++17 -O2 -ffp-contract=off -Wall -Wextra -I src -I tools/common \
  tools/montecarlo/krev_fitting_mc.cpp -o "$out/krev_fitting_mc" \
  -L build/default -lKrevlin -Wl,-rpath,"$root/build/default" -lm
exec "$out/krev_fitting_mc" "$@"
