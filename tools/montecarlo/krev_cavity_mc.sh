#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-3-Clause
# Monte Carlo study of the cavity decay fit (efficiency, bias and reported
# standard deviations against the Cramer-Rao bound, the log-linear fits beside
# it), the bias of the Lorentz-force detuning constant against the mechanical
# time constant, and the IQ modulator calibration at every loop phase (the
# specified step beside KREV_calibIQMod_update). Not part of the test run.
#
#   tools/montecarlo/krev_cavity_mc.sh [--trials N] [--calib-trials N] [--threads T] [--seed S]
#
# Builds the library through the default preset, compiles the program beside
# it against build/default/libKrevlin.so and runs it: a few minutes with the
# default 5000 trials per setting on 6 threads.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$root"
[ -f build/default/CMakeCache.txt ] || cmake --preset default >/dev/null
cmake --build --preset default --target Krevlin >/dev/null
out=build/default/montecarlo
mkdir -p "$out"
${CXX:-c++} -std=c++17 -O2 -ffp-contract=off -Wall -Wextra -pthread -I src -I tests/support -I tools/common \
  tools/montecarlo/krev_cavity_mc.cpp -o "$out/krev_cavity_mc" \
  -L build/default -lKrevlin -Wl,-rpath,"$root/build/default" -lm
exec "$out/krev_cavity_mc" "$@"
