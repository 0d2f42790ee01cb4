// SPDX-License-Identifier: BSD-3-Clause
/*
 * demo_cavity.h - the cavity diagnostics section of krevlin demo.
 */
#ifndef KREVLIN_TOOL_DEMO_CAVITY_H
#define KREVLIN_TOOL_DEMO_CAVITY_H

#include <cstdio>

namespace krevlin_tool {

/**
 * Simulates a superconducting 1.3 GHz cavity: a low-field pulse (fill, flat
 * top, decay) that calibrates the forward and reflected channels, and a
 * full-field pulse with Lorentz-force detuning; recovers half-bandwidth,
 * loaded Q, detuning, the Lorentz-force constant K and the channel
 * calibration a, b, c, d with the KREV_cavity functions; writes set and
 * recovered values with their bounds to out.
 * @return 0 when every value is within its bound, 1 otherwise
 */
int demo_cavity_report(std::FILE *out);

} // namespace krevlin_tool

#endif
