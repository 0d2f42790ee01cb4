/* SPDX-License-Identifier: BSD-3-Clause */
/*
 * circle_fit.c - the circle of a cavity's I/Q response from a cloud of
 * points with outliers: the plain algebraic fit, and the fit that rejects
 * points by their spread and by their distance from the fitted centre.
 */
#include <math.h>
#include <stdio.h>

#include "Orvik_required_interface.h"

#define PI 3.141592653589793
#define CLEAN 36
#define POINTS (CLEAN + 3)

int main(void)
{
    double x[POINTS], y[POINTS];
    double plain[3], robust[3]; /* centre x, centre y, radius */
    int i;

    /* 36 points on the circle of centre (0.4, -0.3) and radius 1.2 ... */
    for (i = 0; i < CLEAN; ++i) {
        const double t = 2.0 * PI * i / CLEAN;
        x[i] = 0.4 + 1.2 * cos(t);
        y[i] = -0.3 + 1.2 * sin(t);
    }
    /* ... and three wild readings. */
    x[CLEAN] = 6.0, y[CLEAN] = 5.0;
    x[CLEAN + 1] = -5.0, y[CLEAN + 1] = 4.0;
    x[CLEAN + 2] = 2.3, y[CLEAN + 2] = 1.6;

    if (Orvik_common_fit_circle(x, y, POINTS, plain) != 0) {
        fprintf(stderr, "the circle fit failed\n");
        return 1;
    }
    /* Reject beyond 3 standard deviations of x or y, then beyond 1.1 radii
       of the fitted centre; at most 10 fits. */
    if (Orvik_common_fit_circle_opt(x, y, POINTS, robust, 3.0, 3.0, 1.1, 10) != 0) {
        fprintf(stderr, "the outlier-rejecting circle fit failed\n");
        return 1;
    }
    printf("plain fit:              centre (%.6f, %.6f), radius %.6f\n", plain[0], plain[1], plain[2]);
    printf("with outlier rejection: centre (%.6f, %.6f), radius %.6f\n", robust[0], robust[1],
           robust[2]);

    return fabs(robust[0] - 0.4) < 1e-9 && fabs(robust[1] + 0.3) < 1e-9 &&
                   fabs(robust[2] - 1.2) < 1e-9
               ? 0
               : 2;
}
