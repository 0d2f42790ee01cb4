// SPDX-License-Identifier: BSD-3-Clause
/*
 * iq_modulator.h - the IQ modulator of the calibration tests: complex gain
 * ki + j kq, Q-channel gain g, axis turned by phi and offset o at its input,
 *   measured = D x K x (sent + o), K = [[ki, -kq], [kq, ki]],
 *   D = [[1, g sin phi], [0, g cos phi]].
 */
#ifndef KREVLIN_TESTS_IQ_MODULATOR_H
#define KREVLIN_TESTS_IQ_MODULATOR_H

#include <cmath>

#include "test_util.h"

namespace krevtest {

struct Modulator {
    double ki, kq, g, phi_deg, oI, oQ;
};

/** M = D x K, row by row: {a, b, c, d}. */
inline void model_matrix(const Modulator &m, double M[4])
{
    const double gs = m.g * std::sin(rad(m.phi_deg));
    const double gc = m.g * std::cos(rad(m.phi_deg));
    M[0] = m.ki + gs * m.kq;  // a
    M[1] = -m.kq + gs * m.ki; // b
    M[2] = gc * m.kq;         // c
    M[3] = gc * m.ki;         // d
}

} // namespace krevtest

#endif /* KREVLIN_TESTS_IQ_MODULATOR_H */
