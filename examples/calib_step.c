/* SPDX-License-Identifier: BSD-3-Clause */
/*
 * calib_step.c - IQ modulator calibration: send a ring of points through the
 * correction in force, measure the modulator's output, let
 * ORVIK_appl_calibIQMod fit the distortion and compute the new correction,
 * put it in force, and repeat.
 *
 * The modulator is modelled here (complex gain, amplitude and phase
 * imbalance, input offset); at a station the measured points come from the
 * hardware. The phase imbalance is corrected in full and the amplitude
 * imbalance by its square root at each step, so the correction settles over
 * about ten rounds.
 */
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "Orvik_calibIQMod.h"

#define PI 3.141592653589793
#define POINTS 16

/* The modulator: out = D K (drive + offset), K the gain 0.9 + 0.2j, D the Q
   channel's gain 1.05 and axis turned by 3 degrees. */
static void modulator(double dI, double dQ, double *oI, double *oQ)
{
    const double ki = 0.9, kq = 0.2, g = 1.05, phi = 3.0 * PI / 180.0;
    const double xI = dI + 0.01, xQ = dQ - 0.02;
    const double kI = ki * xI - kq * xQ, kQ = kq * xI + ki * xQ;
    *oI = kI + g * sin(phi) * kQ;
    *oQ = g * cos(phi) * kQ;
}

int main(void)
{
    ORVIK_struc_calibIQMod rec;
    int round, i, status = 0;

    memset(&rec, 0, sizeof rec);
    rec.corr_a11_old = 1.0; /* no correction yet */
    rec.corr_a22_old = 1.0;
    rec.phaImbalanceScale = 1.0;
    rec.offsetScale = -1.0; /* the fitted offset is cancelled */

    for (round = 0; round < 12; ++round) {
        rec.pno = POINTS;
        for (i = 0; i < POINTS; ++i) {
            const double t = 2.0 * PI * i / POINTS;
            const double sI = 0.5 * cos(t), sQ = 0.5 * sin(t);
            /* The drive is the wanted point through the correction in force. */
            const double dI = rec.corr_a11_old * sI + rec.corr_a12_old * sQ + rec.offset_I_old;
            const double dQ = rec.corr_a21_old * sI + rec.corr_a22_old * sQ + rec.offset_Q_old;
            rec.dataIn_I[i] = sI;
            rec.dataIn_Q[i] = sQ;
            modulator(dI, dQ, &rec.dataOut_I[i], &rec.dataOut_Q[i]);
        }
        status = ORVIK_appl_calibIQMod(&rec);
        if (status != 0) {
            fprintf(stderr, "round %d: the calibration failed\n", round);
            return 1;
        }
        printf("round %2d: gain %.6f%+.6fj, amplitude imbalance %.6f, phase imbalance %+.5f deg, "
               "offset (%+.6f, %+.6f)\n",
               round, rec.int_ki, rec.int_kq, rec.int_ampImbalance, rec.int_phaImbalance_deg,
               rec.int_offset_I, rec.int_offset_Q);
        /* The new correction goes into force. */
        rec.corr_a11_old = rec.corr_a11;
        rec.corr_a12_old = rec.corr_a12;
        rec.corr_a21_old = rec.corr_a21;
        rec.corr_a22_old = rec.corr_a22;
        rec.offset_I_old = rec.offset_I;
        rec.offset_Q_old = rec.offset_Q;
    }
    printf("correction in force: [[%.6f, %.6f], [%.6f, %.6f]], offsets (%.6f, %.6f)\n",
           rec.corr_a11, rec.corr_a12, rec.corr_a21, rec.corr_a22, rec.offset_I, rec.offset_Q);

    /* Converged: what remains is a modulator without imbalance or offset. */
    return fabs(rec.int_ampImbalance - 1.0) < 1e-5 && fabs(rec.int_phaImbalance_deg) < 1e-3 &&
                   fabs(rec.int_offset_I) < 1e-6 && fabs(rec.int_offset_Q) < 1e-6
               ? 0
               : 2;
}
