/* SPDX-License-Identifier: BSD-3-Clause */
/*
 * fixed_libm.c - stand-ins for the elementary functions the library may still
 * take from the C library and libgcc (tests/abi/check_imports.cmake lists
 * them), loaded with LD_PRELOAD by the test golden.aarch64_fixed_libm.
 *
 * They use only the basic operations, sqrt and exact functions (floor, fmod,
 * frexp, ldexp, fabs, fmax), compiled with -ffp-contract=off: the same bits
 * on x86-64 and aarch64, whatever the C library. They are accurate to a few
 * ulps, not correctly rounded, and treat the special values only as far as
 * the library's calls need; they are no part of the library. With them in
 * place of the C library's, the golden-output program must give the same
 * hashes on both processor families: everything but the C library's
 * elementary functions is then shown to be machine-independent, which the
 * comparison with the C library's own functions (expected to fail until the
 * library has its own) cannot show.
 */
#include <complex.h>
#include <math.h>
#include <string.h>

static const double kPi = 3.141592653589793;
static const double kHalfPi = 1.5707963267948966;

/* sin and cos by a quadrant reduction and Taylor sums on [-pi/4, pi/4]. */
static void fixed_sincos(double t, double *s, double *c)
{
    double k, r, r2, ps, pc, sr, cr;
    long long q;
    int j, m;
    if (t != t || t - t != 0.0) {
        *s = *c = t - t; /* NaN for NaN and infinities */
        return;
    }
    k = floor(t * 0.6366197723675814 + 0.5);
    r = (t - k * 1.5707963267948966) - k * 6.123233995736766e-17;
    r2 = r * r;
    ps = 1.0 / 355687428096000.0;
    for (j = 15; j >= 1; j -= 2) {
        double f = 1.0;
        for (m = 2; m <= j; ++m) {
            f *= m;
        }
        ps = ps * -r2 + 1.0 / f;
    }
    pc = 1.0 / 20922789888000.0;
    for (j = 14; j >= 0; j -= 2) {
        double f = 1.0;
        for (m = 2; m <= j; ++m) {
            f *= m;
        }
        pc = pc * -r2 + 1.0 / f;
    }
    sr = r * ps;
    cr = pc;
    q = (long long)fmod(k, 4.0);
    q = (q + 4) % 4;
    *s = q == 0 ? sr : q == 1 ? cr : q == 2 ? -sr : -cr;
    *c = q == 0 ? cr : q == 1 ? -sr : q == 2 ? -cr : sr;
}

double sin(double x)
{
    double s, c;
    fixed_sincos(x, &s, &c);
    return s;
}

double cos(double x)
{
    double s, c;
    fixed_sincos(x, &s, &c);
    return c;
}

void sincos(double x, double *s, double *c) { fixed_sincos(x, s, c); }

double tan(double x)
{
    double s, c;
    fixed_sincos(x, &s, &c);
    return s / c;
}

/* atan by the reflection about 1, three argument halvings
 * atan(y) = 2 atan(y / (1 + sqrt(1 + y^2))) and a Taylor sum. */
double atan(double x)
{
    double y, y2, p;
    int j;
    if (x != x) {
        return x;
    }
    if (x < 0.0) {
        return -atan(-x);
    }
    if (x > 1.0) {
        return x - x != 0.0 ? kHalfPi : kHalfPi - atan(1.0 / x);
    }
    y = x;
    for (j = 0; j < 3; ++j) {
        y = y / (1.0 + sqrt(1.0 + y * y));
    }
    y2 = y * y;
    p = 0.0;
    for (j = 41; j >= 1; j -= 2) {
        p = p * -y2 + 1.0 / j;
    }
    return 8.0 * y * p;
}

double atan2(double y, double x)
{
    double a;
    if (x != x || y != y) {
        return x + y;
    }
    if (x == 0.0 && y == 0.0) {
        return signbit(x) ? (signbit(y) ? -kPi : kPi) : y;
    }
    if (x - x != 0.0 && y - y != 0.0) {
        a = x > 0.0 ? kPi / 4.0 : 3.0 * kPi / 4.0;
        return y < 0.0 ? -a : a;
    }
    if (x == 0.0) {
        return y > 0.0 ? kHalfPi : -kHalfPi;
    }
    a = atan(y / x);
    if (x > 0.0) {
        return a;
    }
    return signbit(y) ? a - kPi : a + kPi;
}

double exp(double x)
{
    double k, r, p;
    int j;
    if (x != x) {
        return x;
    }
    if (x > 709.8) {
        return HUGE_VAL;
    }
    if (x < -745.2) {
        return 0.0;
    }
    k = floor(x * 1.4426950408889634 + 0.5);
    r = (x - k * 0.6931471803691238) - k * 1.9082149292705877e-10;
    p = 1.0;
    for (j = 24; j >= 1; --j) {
        p = 1.0 + p * r / j;
    }
    return ldexp(p, (int)k);
}

/* log by frexp and log(m) = 2 atanh((m - 1) / (m + 1)). */
double log(double x)
{
    double m, s, s2, p;
    int e, j;
    if (x != x || x < 0.0) {
        return (x - x) / (x - x);
    }
    if (x == 0.0) {
        return -HUGE_VAL;
    }
    if (x - x != 0.0) {
        return x;
    }
    m = frexp(x, &e);
    if (m < 0.7071067811865476) {
        m *= 2.0;
        --e;
    }
    s = (m - 1.0) / (m + 1.0);
    s2 = s * s;
    p = 0.0;
    for (j = 61; j >= 1; j -= 2) {
        p = p * s2 + 1.0 / j;
    }
    return 2.0 * s * p + e * 0.6931471805599453;
}

double log10(double x) { return log(x) / 2.302585092994046; }

double hypot(double x, double y)
{
    double m, a, b;
    x = fabs(x);
    y = fabs(y);
    if (x == HUGE_VAL || y == HUGE_VAL) {
        return HUGE_VAL;
    }
    if (x != x || y != y) {
        return x + y;
    }
    m = fmax(x, y);
    if (m == 0.0) {
        return 0.0;
    }
    a = x / m;
    b = y / m;
    return m * sqrt(a * a + b * b);
}

double cabs(double _Complex z) { return hypot(creal(z), cimag(z)); }

/* std::arg of a complex value: GCC calls atan2, clang carg. */
double carg(double _Complex z) { return atan2(cimag(z), creal(z)); }

/* libgcc's complex product, without its recovery of infinities from NaNs. */
double _Complex __muldc3(double a, double b, double c, double d);

double _Complex __muldc3(double a, double b, double c, double d)
{
    /* a complex value is laid out as the array of its two parts */
    const double parts[2] = {a * c - b * d, a * d + b * c};
    double _Complex z;
    memcpy(&z, parts, sizeof z);
    return z;
}
