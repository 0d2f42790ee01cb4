/* SPDX-License-Identifier: BSD-3-Clause */
/*
 * golden_hash.c - every exported function of the library run on fixed inputs,
 * its results folded into one hash per module and a total.
 *
 * The library promises the same bits on every processor: whatever kernel row
 * the dispatch picks, whatever instruction set the C library chooses for
 * itself, on x86-64 and on aarch64. This program is that promise made
 * checkable. It synthesises realistic inputs (16-bit acquisitions of an RF
 * pulse whose phase turns through every quadrant, IQ modulator scans, cavity
 * fills and decays, point clouds, matrices, polynomials) and runs every
 * function of tests/abi/exported_functions.txt on them, folding into an
 * FNV-1a 64-bit hash every status, every output value's bits and every text
 * a function prints (standard output is captured for those). The tests run it
 * with the default dispatch, with the baseline kernels forced, under masked
 * glibc hardware capabilities and cross-compiled for aarch64 under qemu, and
 * require equal hashes (tests/golden/CMakeLists.txt).
 *
 * The inputs must be the same bits everywhere too, so the synthesis uses
 * only the four basic operations, sqrt and floor (correctly rounded or exact
 * on every IEEE machine; the program is compiled with -ffp-contract=off): its
 * sines and exponentials are short Taylor sums of its own, its noise a sum of
 * uniform draws, never the C library's elementary functions. Every NaN is
 * folded as one canonical NaN: the sign and payload of a NaN produced by an
 * invalid operation differ between processor families (x86-64 makes the
 * negative quiet NaN, aarch64 the positive one) and carry no information.
 *
 * Output: one line "module NAME HASH" per module, "total HASH", and a line
 * "probe libm HASH" that is no part of the total: the C library's own atan,
 * sin and exp on fixed arguments, which shows whether the C library's choice
 * of code changed between two runs (the tests use it to prove that a masking
 * of its hardware capabilities took effect). The program of the baseline
 * kernels adds a line "dispatch ..." (dispatch_note.cpp): the row a few
 * kernels run, and the widest this processor could. With --trace every
 * status is written to standard error with its line and the module's hash so
 * far.
 *
 * getSystemTime reads the clock: only the shape of its text is folded.
 */
#define _POSIX_C_SOURCE 200809L

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "DSP_filtering.h"
#include "DSP_required_interface.h"
#include "KREV_calib.h"
#include "KREV_cavity.h"
#include "KREV_checks.h"
#include "KREV_defaults.h"
#include "KREV_fitting.h"
#include "KREV_signalProcess.h"
#include "KREV_version.h"
#include "Krevlin_misc.h"
#include "MATH_complex_computation.h"
#include "MATH_linear_equations.h"
#include "MATH_matrix_computation.h"
#include "MATH_polynomial.h"
#include "MATH_required_interface.h"
#include "MATH_statistics.h"
#include "MEMM_buffer_operation.h"
#include "MEMM_circular_buf_operation.h"
#include "MathLib_dataProcess_bitCalc.h"
#include "MathLib_dataProcess_statistics.h"
#include "Orvik_calibIQMod.h"
#include "Orvik_required_interface.h"
#include "Orvik_signalProcess.h"

/* ------------------------------------------------------------------ hash */

static uint64_t g_module; /* FNV-1a state of the module being run */
static uint64_t g_total;  /* FNV-1a over the module hashes, in order */

#define FNV_OFFSET 0xcbf29ce484222325ull
#define FNV_PRIME 0x100000001b3ull

static uint64_t fnv_bytes(uint64_t h, const void *p, size_t n)
{
    const unsigned char *b = (const unsigned char *)p;
    size_t i;
    for (i = 0; i < n; ++i) {
        h ^= b[i];
        h *= FNV_PRIME;
    }
    return h;
}

/* Integers as 8 little-endian bytes, whatever the host's byte order. */
static void h_u64(uint64_t v)
{
    unsigned char b[8];
    int i;
    for (i = 0; i < 8; ++i) {
        b[i] = (unsigned char)(v >> (8 * i));
    }
    g_module = fnv_bytes(g_module, b, 8);
}

static void h_int(long long v) { h_u64((uint64_t)v); }

/* A function's status; with --trace written to standard error with its line
 * and the module's hash so far (before the status), to find where two runs
 * part. */
static int g_trace;

static void h_status(long long v, int line)
{
    if (g_trace) {
        fprintf(stderr, "line %d: %016llx status %lld\n", line, (unsigned long long)g_module, v);
    }
    h_int(v);
}

#define h_st(expr) h_status((expr), __LINE__)

static void h_dbl(double x)
{
    uint64_t bits;
    if (x != x) {
        bits = 0x7ff8000000000000ull; /* one NaN for all (see the file comment) */
    } else {
        memcpy(&bits, &x, sizeof bits);
    }
    h_u64(bits);
}

static void h_dbls(const double *x, int n)
{
    int i;
    for (i = 0; i < n; ++i) {
        h_dbl(x[i]);
    }
}

static void h_i16s(const int16_t *x, int n)
{
    int i;
    for (i = 0; i < n; ++i) {
        h_int(x[i]);
    }
}

static void h_str(const char *s)
{
    if (s == NULL) {
        h_int(-1);
        return;
    }
    h_int((long long)strlen(s));
    g_module = fnv_bytes(g_module, s, strlen(s));
}

static void module_begin(void) { g_module = FNV_OFFSET; }

static void module_end(const char *name)
{
    unsigned char b[8];
    int i;
    printf("module %-12s %016llx\n", name, (unsigned long long)g_module);
    fflush(stdout);
    for (i = 0; i < 8; ++i) {
        b[i] = (unsigned char)(g_module >> (8 * i));
    }
    g_total = fnv_bytes(g_total, name, strlen(name));
    g_total = fnv_bytes(g_total, b, 8);
}

/* Standard output of the library's print functions, captured into a
 * temporary file and folded into the hash. */
static FILE *g_capture;
static int g_saved_stdout = -1;

static void capture_begin(void)
{
    fflush(stdout);
    g_capture = tmpfile();
    g_saved_stdout = dup(1);
    if (g_capture == NULL || g_saved_stdout < 0 || dup2(fileno(g_capture), 1) < 0) {
        fprintf(stderr, "golden_hash: cannot capture standard output\n");
        exit(2);
    }
}

static void capture_end(void)
{
    char buf[4096];
    size_t n;
    fflush(stdout);
    dup2(g_saved_stdout, 1);
    close(g_saved_stdout);
    rewind(g_capture);
    h_int(0x7e47); /* marks the start of a printed text */
    while ((n = fread(buf, 1, sizeof buf, g_capture)) > 0) {
        g_module = fnv_bytes(g_module, buf, n);
    }
    fclose(g_capture);
    g_capture = NULL;
}

/* ------------------------------------------------------- synthesis */

static uint64_t g_rng = 0x4b72657669696eull;

static uint64_t rng_u64(void)
{
    uint64_t z;
    g_rng += 0x9E3779B97F4A7C15ull;
    z = g_rng;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

/* Uniform in (0, 1). */
static double uniform(void) { return ((double)(rng_u64() >> 11) + 0.5) * (1.0 / 9007199254740992.0); }

/* Nearly Gaussian, unit variance: the sum of 12 uniform draws less 6. */
static double noise(void)
{
    double s = 0.0;
    int i;
    for (i = 0; i < 12; ++i) {
        s += uniform();
    }
    return s - 6.0;
}

static const double kPi = 3.141592653589793;

/* sin and cos of t by a quadrant reduction and Taylor sums on
 * [-pi/4, pi/4]: basic operations only, so the same bits everywhere. */
static void syn_sincos(double t, double *s, double *c)
{
    const double k = floor(t * 0.6366197723675814 + 0.5);
    const double r = (t - k * 1.5707963267948966) - k * 6.123233995736766e-17;
    const double r2 = r * r;
    double ps = 1.0 / 355687428096000.0; /* 1/17! */
    double pc = 1.0 / 20922789888000.0;  /* 1/16! */
    double sr, cr;
    long long q;
    int j;
    for (j = 15; j >= 1; j -= 2) { /* sin: r (1 - r^2/3! + ...), Horner from the top */
        double f = 1.0;
        int m;
        for (m = 2; m <= j; ++m) {
            f *= m;
        }
        ps = ps * -r2 + 1.0 / f;
    }
    for (j = 14; j >= 0; j -= 2) {
        double f = 1.0;
        int m;
        for (m = 2; m <= j; ++m) {
            f *= m;
        }
        pc = pc * -r2 + 1.0 / f;
    }
    sr = r * ps;
    cr = pc;
    q = (long long)k;
    q = ((q % 4) + 4) % 4;
    if (q == 0) {
        *s = sr;
        *c = cr;
    } else if (q == 1) {
        *s = cr;
        *c = -sr;
    } else if (q == 2) {
        *s = -sr;
        *c = -cr;
    } else {
        *s = -cr;
        *c = sr;
    }
}

static double syn_sin(double t)
{
    double s, c;
    syn_sincos(t, &s, &c);
    return s;
}

static double syn_cos(double t)
{
    double s, c;
    syn_sincos(t, &s, &c);
    return c;
}

/* exp(x) for |x| <= 1 by a Taylor sum. */
static double syn_exp_small(double x)
{
    double p = 1.0;
    int j;
    for (j = 24; j >= 1; --j) {
        p = 1.0 + p * x / j;
    }
    return p;
}

static int16_t to_i16(double x)
{
    double r = floor(x + 0.5);
    if (r > 32767.0) {
        r = 32767.0;
    }
    if (r < -32768.0) {
        r = -32768.0;
    }
    return (int16_t)r;
}

static double *dalloc(int n)
{
    double *p = (double *)calloc((size_t)n, sizeof(double));
    if (p == NULL) {
        fprintf(stderr, "golden_hash: out of memory\n");
        exit(2);
    }
    return p;
}

/* ------------------------------------------------------------ synthesis */

/* The program's own sines, exponentials and draws, alone: equal hashes here
 * and different ones further on put a difference in the library. */
static void run_synthesis(void)
{
    const uint64_t saved = g_rng;
    int k;
    module_begin();
    for (k = -5000; k <= 5000; ++k) {
        double s, c;
        syn_sincos(k * 0.0123456789, &s, &c);
        h_dbl(s);
        h_dbl(c);
        h_dbl(syn_exp_small(k * 1.9e-4));
    }
    for (k = 0; k < 1000; ++k) {
        h_dbl(noise());
    }
    g_rng = saved;
    module_end("synthesis");
}

/* --------------------------------------------------------------- phases */

/* The phase functions on every quadrant: all integer pairs of a square
 * (many distinct quotients), scaled and tiny pairs, the axes and specials. */
static void run_phases(void)
{
    static const double specials[] = {0.0, -0.0, 1e-310, -1e-310, 1e300, -1e300, 1.0 / 0.0,
                                      -1.0 / 0.0};
    const int ns = (int)(sizeof specials / sizeof specials[0]);
    int i, q, a, b;
    module_begin();
    for (i = -48; i <= 48; ++i) {
        for (q = -48; q <= 48; ++q) {
            h_dbl(MATH_norm_phase(i, q));
            h_dbl(ORVIK_vectorPha_rad_norm(i * 0.37, q * 1.91));
            h_dbl(Orvik_common_complex_angle(q * 1021.0, i * 3.0e-3));
            h_dbl(Orvik_common_complex_abs(i * 0.37, q * 1.91));
        }
    }
    for (i = 0; i < 4000; ++i) {
        const double x = noise() * 3000.0, y = noise() * 3000.0;
        h_dbl(MATH_norm_phase(x, y));
        h_dbl(ORVIK_vectorPha_rad_norm(y * 1e-7, x));
    }
    for (a = 0; a < ns; ++a) {
        for (b = 0; b < ns; ++b) {
            h_dbl(MATH_norm_phase(specials[a], specials[b]));
            h_dbl(ORVIK_vectorPha_rad_norm(specials[a], specials[b]));
        }
    }
    {
        static const double deg[] = {0.0, 180.0, -180.0, 540.0, -540.0, 179.999, 1234.5678,
                                     -98765.4321, 3.0e15, -7.3e19, 1e300, 1.0 / 0.0};
        for (i = 0; i < (int)(sizeof deg / sizeof deg[0]); ++i) {
            h_dbl(ORVIK_normPha_deg(deg[i], 180.0, -180.0));
            h_dbl(ORVIK_normPha_deg(deg[i], 360.0, 0.0));
            h_dbl(ORVIK_normPha_deg(deg[i], 10.0, -10.0));
        }
    }
    module_end("phases");
}

/* ------------------------------------------------------- RF waveform road */

/* An RF pulse at an IF of cycles/period: a rise, a flat top and a decay,
 * its phase turning through several whole turns so that the demodulated
 * points visit every quadrant, plus a few counts of noise. */
static void synth_pulse(int16_t *raw, int n, int cycles, int period, int start, double amp)
{
    int k;
    for (k = 0; k < n; ++k) {
        const double t = (double)k / n;
        double env = t < 0.2 ? t / 0.2 : (t < 0.7 ? 1.0 : 1.0 - (t - 0.7) / 0.35);
        const double pha = 6.0 * 2.0 * kPi * t * t + 0.3;
        const long long idx = ((long long)cycles * (start + k)) % period;
        const double theta = 2.0 * kPi * (double)idx / period;
        raw[k] = to_i16(amp * env * syn_cos(theta + pha) + 3.0 * noise() + 11.0);
    }
}

static void run_rf_road(void)
{
    ORVIK_struc_RFWaveform *wf = (ORVIK_struc_RFWaveform *)malloc(sizeof *wf);
    ORVIK_struc_analogWaveform *an = (ORVIK_struc_analogWaveform *)malloc(sizeof *an);
    int16_t *I = (int16_t *)calloc(8192, sizeof(int16_t));
    int16_t *Q = (int16_t *)calloc(8192, sizeof(int16_t));
    double d[4];
    int s, len, k, rep;
    if (wf == NULL || an == NULL || I == NULL || Q == NULL) {
        exit(2);
    }
    module_begin();
    for (rep = 0; rep < 3; ++rep) {
        const int n = 5003 + 1500 * rep;
        h_st(ORVIK_initRFWaveform(wf, n));
        wf->sampleFreq_MHz = 117.3;
        wf->sampleDelay_ns = 120.0 + rep;
        wf->avgStartTime_ns = 9000.0 + 2000.0 * rep;
        wf->avgTime_ns = 6000.0 - 1500.0 * rep;
        wf->ampScale = 0.0372 * (rep + 1);
        wf->phaOffset_deg = -75.0 + 60.0 * rep;
        wf->demodCoefIdCur = 5 * rep + 2;
        synth_pulse(wf->wfRaw, n, 3, 14, wf->demodCoefIdCur, 12000.0 + 9000.0 * rep);
        h_st(ORVIK_RFWaveformDemod(wf));
        h_i16s(wf->wfI, n);
        h_i16s(wf->wfQ, n);
        h_st(ORVIK_RFWaveformIQ2AP(wf));
        h_dbls(wf->wfAmp, n);
        h_dbls(wf->wfPha_deg, n);
        h_st(ORVIK_RFWaveformAvg(wf));
        h_dbl(wf->avgDataI);
        h_dbl(wf->avgDataQ);
        h_dbl(wf->avgDataAmp);
        h_dbl(wf->avgDataPha_deg);
        h_st(KREV_RFWaveformAvgFull(wf, &d[0], &d[1], &d[2], &d[3]));
        h_dbls(d, 4);
        s = len = -7;
        h_st(KREV_RFWaveformWindow(wf, n, &s, &len));
        h_int(s);
        h_int(len);
        /* the phase offset in every quadrant of the averaged vector */
        for (k = 0; k < 8; ++k) {
            wf->phaOffset_deg = -170.0 + 45.0 * k;
            h_st(ORVIK_RFWaveformAvg(wf));
            h_dbl(wf->avgDataPha_deg);
            h_st(KREV_RFWaveformAvgFull(wf, NULL, NULL, &d[2], &d[3]));
            h_dbl(d[2]);
            h_dbl(d[3]);
        }
    }
    /* the demodulators directly, a start index beyond one period */
    synth_pulse(I, 4099, 3, 14, 17, 30000.0);
    h_st(ORVIK_rfDemod(I, 4099, 17, Q, wf->wfI));
    h_i16s(Q, 4099);
    h_i16s(wf->wfI, 4099);
    synth_pulse(I, 2051, 1, 4, 0, 20000.0);
    h_st(ORVIK_rfDemod_IQ(I, 2051, Q, wf->wfQ));
    h_i16s(Q, 2051);
    h_i16s(wf->wfQ, 2051);
    /* bad input: statuses */
    h_st(ORVIK_rfDemod(NULL, 10, 0, Q, Q));
    h_st(ORVIK_rfDemod_IQ(I, 3, Q, Q));
    h_st(ORVIK_RFWaveformAvg(NULL));
    /* the analog record */
    h_st(ORVIK_initAnalogWaveform(an, 3001));
    an->sampleFreq_MHz = 40.0;
    an->sampleDelay_ns = -50.0;
    an->avgStartTime_ns = 1000.0;
    an->avgTime_ns = 30000.0;
    an->ampScale = 0.00153;
    for (k = 0; k < 3001; ++k) {
        an->wfRaw[k] = to_i16(20000.0 * syn_sin(k * 0.01) + 7.0 * noise());
    }
    h_st(ORVIK_analogWaveformScale(an));
    h_dbls(an->wfAmp, 3001);
    h_st(ORVIK_analogWaveformAvg(an));
    h_dbl(an->avgData);
    free(Q);
    free(I);
    free(an);
    free(wf);
    module_end("rf_road");
}

/* ------------------------------------------------------ KREV estimators */

static void run_krev_signal(void)
{
    static const int pairs[][2] = {{3, 14}, {1, 4}, {2, 7}, {7, 33}, {1, 3}, {13, 300}};
    const int np = (int)(sizeof pairs / sizeof pairs[0]);
    int16_t *raw = (int16_t *)calloc(3000, sizeof(int16_t));
    double *x = dalloc(3000), *y = dalloc(3000);
    double r[4];
    int p, k;
    module_begin();
    for (p = 0; p < np; ++p) {
        const int c = pairs[p][0], per = pairs[p][1];
        const int n = 2000 + 37 * p;
        synth_pulse(raw, n, c, per, 5 + p, 15000.0 + 2000.0 * p);
        h_st(KREV_demodNearIQ(raw, n, c, per, 5 + p, x, y));
        h_dbls(x, n);
        h_dbls(y, n);
        for (k = 0; k < n; ++k) {
            const long long idx = ((long long)c * (k - 3)) % per;
            x[k] = 1234.5 * syn_cos(2.0 * kPi * (double)(idx < 0 ? idx + per : idx) / per + 2.2 * p) +
                   0.25 * noise() - 40.0;
        }
        h_st(KREV_fitSine(x, 5 * per + 3, c, per, -3, &r[0], &r[1], &r[2], &r[3]));
        h_dbls(r, 4);
        h_st(KREV_fitSine(x, 7, c, per, -3, &r[0], NULL, &r[2], NULL));
        h_dbls(r, 4);
        h_st(KREV_fitSine_short(raw, n, c, per, 5 + p, &r[0], &r[1], &r[2], &r[3]));
        h_dbls(r, 4);
    }
    h_st(KREV_demodNearIQ(raw, 100, 2, 14, 0, x, y));
    h_st(KREV_fitSine(NULL, 10, 3, 14, 0, r, r, r, r));
    free(y);
    free(x);
    free(raw);
    module_end("krev_signal");
}

/* ------------------------------------------------ 16-bit data, statistics */

static void run_stats(void)
{
    int16_t s[1031], sub[1031], hi[257], lo[257];
    uint32_t w[257];
    double d[1031];
    int k, n;
    module_begin();
    for (k = 0; k < 1031; ++k) {
        s[k] = to_i16(9000.0 * syn_sin(k * 0.0731) + 40.0 * noise() - 17.0);
        d[k] = 3.5 * syn_cos(k * 0.011) + 1e-3 * noise() + 1e5;
    }
    s[500] = -32768;
    for (n = 1; n <= 1031; n += 97) {
        h_st(MATHLIB_avg_short(s, n));
        h_st(MATHLIB_max_short(s, n));
        h_st(MATHLIB_min_short(s, n));
        h_st(MATHLIB_max_abs_short(s, n));
        h_st(MATHLIB_std_short(s, n));
        h_st(MATHLIB_rms_short(s, n));
        h_dbl(MATHLIB_avg_double(d, n));
        h_dbl(MATHLIB_max_double(d, n));
        h_dbl(MATHLIB_min_double(d, n));
        h_dbl(MATHLIB_max_abs_double(d, n));
        h_dbl(MATHLIB_std_double(d, n));
        h_dbl(MATHLIB_rms_double(d, n));
        h_dbl(MATH_statistic_avg(d, n));
        h_dbl(MATH_statistic_max(d, n));
        h_dbl(MATH_statistic_min(d, n));
        h_dbl(MATH_statistic_max_abs(d, n));
        h_dbl(MATH_statistic_std(d, n));
        h_dbl(MATH_statistic_rms(d, n));
        h_dbl(Orvik_common_mea_avg(d, n));
    }
    h_dbl(MATH_statistic_rms_detrend(d, 1031, 1));
    h_dbl(MATH_statistic_rms_detrend(d, 1031, 3));
    h_dbl(MATH_statistic_rms_detrend(d, 200, 5));
    h_st(MATHLIB_avg_short(NULL, 5));
    for (k = 0; k < 257; ++k) {
        w[k] = (uint32_t)rng_u64();
    }
    w[0] = 2147483648u;
    w[1] = 32768u;
    h_st(MATHLIB_u32ToShortArray(w, 257, hi, lo));
    h_i16s(hi, 257);
    h_i16s(lo, 257);
    h_st(MATHLIB_u32ToShortArray(w, 257, NULL, NULL));
    h_st(MATHLIB_getEveryNSubArray(s, 1031, sub, 3, 7));
    h_i16s(sub, (1031 - 3 + 6) / 7);
    h_st(MATHLIB_getEveryNSubArray(s, 1031, s, 0, 2));
    h_i16s(s, 516);
    module_end("stats");
}

/* ---------------------------------------------------------- complex */

static void fill_iq(double *a, double *b, int n, double scale)
{
    int k;
    for (k = 0; k < n; ++k) {
        a[k] = scale * noise();
        b[k] = scale * noise();
    }
}

static void run_complex(void)
{
    enum { N = 37 };
    MATH_DATA_COMPLEX c1, c2, c3, c4;
    double a[N], b[N], e[N], f[N], g[N], h[N];
    int k;
    module_begin();
    h_st(MATH_complex_create_new(&c1, N, MODE_IQ));
    h_st(MATH_complex_create_new(&c2, N, MODE_AP));
    for (k = 0; k < N; ++k) {
        /* one draw per statement: the order in which a call's arguments are
         * evaluated differs between compilers and targets */
        const double re = noise() * 100.0;
        const double im = noise() * 100.0;
        h_st(MATH_complex_set_element(&c1, k, MODE_AP, 1.0 + 0.1 * k, -3.0 + 0.17 * k));
        h_st(MATH_complex_set_element(&c2, k, MODE_IQ, re, im));
    }
    h_st(MATH_complex_set_element(&c2, 0, MODE_IQ, 0.0, 0.0));
    h_st(MATH_complex_set_element(&c2, N, MODE_IQ, 1.0, 1.0));
    h_dbls(c1.real_amp, N);
    h_dbls(c1.imag_pha, N);
    h_dbls(c2.real_amp, N);
    h_dbls(c2.imag_pha, N);
    fill_iq(a, b, N, 10.0);
    h_st(MATH_complex_create_ext(&c3, a, b, N, MODE_IQ));
    h_st(MATH_complex_create_ext(&c4, e, f, N, MODE_IQ));
    h_st(MATH_complex_polar(&c3));
    h_dbls(a, N);
    h_dbls(b, N);
    h_st(MATH_complex_orthogonal(&c3));
    h_dbls(a, N);
    h_dbls(b, N);
    h_st(MATH_complex_scale(&c3, -2.5, &c4));
    h_dbls(e, N);
    h_dbls(f, N);
    h_st(MATH_complex_conj(&c2, NULL));
    h_dbls(c2.imag_pha, N);
    h_st(MATH_complex_add(&c3, &c2, &c4));
    h_dbls(e, N);
    h_dbls(f, N);
    h_st(MATH_complex_sub(&c3, &c2, &c4));
    h_dbls(e, N);
    h_dbls(f, N);
    h_st(MATH_complex_mul(&c3, &c2, &c4));
    h_dbls(e, N);
    h_dbls(f, N);
    h_st(MATH_complex_div(&c3, &c2, &c4));
    h_dbls(e, N);
    h_dbls(f, N);
    h_int(c2.mode);
    capture_begin();
    MATH_complex_print(&c4);
    c4.pointNum = 5;
    c4.mode = MODE_AP;
    MATH_complex_print(&c4);
    capture_end();
    h_st(MATH_complex_delete_new(&c1));
    h_st(MATH_complex_delete_new(&c2));
    h_st(MATH_complex_delete_new(NULL));
    /* the RF layer's array forms */
    fill_iq(a, b, N, 1000.0);
    fill_iq(e, f, N, 0.01);
    e[3] = f[3] = 0.0;
    h_st(Orvik_common_complex_add(a, b, e, f, g, h, N));
    h_dbls(g, N);
    h_dbls(h, N);
    h_st(Orvik_common_complex_div(a, b, e, f, g, h, N));
    h_dbls(g, N);
    h_dbls(h, N);
    h_st(Orvik_common_complex_mul_const(a, b, 0.3, -0.7, g, h, N));
    h_dbls(g, N);
    h_dbls(h, N);
    h_st(Orvik_common_complex_div_const(a, b, -1e-3, 4e-3, g, h, N));
    h_dbls(g, N);
    h_dbls(h, N);
    h_st(Orvik_common_complex_sub_scale(g, h, a, b, 0.125, N));
    h_dbls(g, N);
    h_dbls(h, N);
    h_st(Orvik_common_complex_abs_vector_float(a, b, g, N));
    h_dbls(g, N);
    {
        int32_t li[N], lq[N];
        for (k = 0; k < N; ++k) {
            li[k] = (int32_t)(rng_u64() >> 33) - 1073741824;
            lq[k] = (int32_t)(rng_u64() >> 33) - 1073741824;
        }
        li[0] = INT32_MIN;
        lq[0] = INT32_MIN;
        h_st(Orvik_common_complex_abs_vector_long(li, lq, g, N));
        h_dbls(g, N);
    }
    h_st(Orvik_common_complex_polar_d(a, b, g, h, N));
    h_dbls(g, N);
    h_dbls(h, N);
    h_st(Orvik_common_complex_polar(a, b, N));
    h_dbls(a, N);
    h_dbls(b, N);
    h_st(Orvik_common_complex_orthogonal(a, b, N));
    h_dbls(a, N);
    h_dbls(b, N);
    h_st(Orvik_common_complex_polar(NULL, b, N));
    module_end("complex");
}

/* ---------------------------------------------------- matrices and LU */

static void fill_matrix(MATH_DATA_MATRIX *m, double diag)
{
    int r, c;
    for (r = 0; r < m->rowNum; ++r) {
        for (c = 0; c < m->colNum; ++c) {
            MATH_matrix_set_element(m, r, c, noise() + (r == c ? diag : 0.0));
        }
    }
}

static void h_matrix(const MATH_DATA_MATRIX *m)
{
    int r, c;
    h_int(m->rowNum);
    h_int(m->colNum);
    h_int(m->majorDim);
    for (r = 0; r < m->rowNum; ++r) {
        for (c = 0; c < m->colNum; ++c) {
            h_dbl(MATH_matrix_get_element(m, r, c));
        }
    }
}

static void run_matrix(void)
{
    MATH_DATA_MATRIX a, b, c, t, sq, ov;
    double ext[20 * 6], x[20], rhs[20], prod[20 * 20];
    int perm[13], k;
    module_begin();
    h_st(MATH_matrix_create_new(&a, 20, 6));
    h_st(MATH_matrix_create_new(&b, 6, 9));
    h_st(MATH_matrix_create_new(&c, 20, 9));
    fill_matrix(&a, 0.0);
    fill_matrix(&b, 0.0);
    h_st(MATH_matrix_mul(&a, &b, &c));
    h_matrix(&c);
    h_st(MATH_matrix_add(&c, &c, &c));
    h_matrix(&c);
    /* a transposed view times its matrix: the normal equations' kernel */
    h_st(MATH_matrix_transpose(&a, &t));
    h_st(MATH_matrix_create_ext(&sq, 6, 6, prod));
    h_st(MATH_matrix_mul(&t, &a, &sq));
    h_matrix(&sq);
    h_st(MATH_matrix_copy(&c, &c));
    h_st(MATH_matrix_swap_row(&c, 2, 17));
    h_matrix(&c);
    h_st(MATH_matrix_swap_row(&c, 2, 20));
    h_st(MATH_matrix_transpose(&b, NULL));
    h_matrix(&b);
    capture_begin();
    MATH_matrix_print(&b);
    capture_end();
    h_st(MATH_matrix_delete_new(&c));
    h_st(MATH_matrix_delete_new(&c));
    h_st(MATH_matrix_init(&c));
    h_matrix(&c);
    h_st(MATH_matrix_delete_new(&b));
    /* LU of a 13 x 13 matrix, and square and overdetermined solves */
    h_st(MATH_matrix_create_new(&sq, 13, 13));
    fill_matrix(&sq, 0.5);
    h_st(MATH_matrix_LU_decomp(&sq, perm));
    h_matrix(&sq);
    for (k = 0; k < 13; ++k) {
        h_int(perm[k]);
    }
    fill_matrix(&sq, 3.0);
    for (k = 0; k < 13; ++k) {
        rhs[k] = noise();
    }
    h_st(MATH_linear_equations_solver(&sq, rhs, x));
    h_dbls(x, 13);
    h_st(MATH_matrix_delete_new(&sq));
    h_st(MATH_matrix_create_ext(&ov, 20, 6, ext));
    fill_matrix(&ov, 2.0);
    for (k = 0; k < 20; ++k) {
        rhs[k] = noise();
    }
    h_st(MATH_linear_equations_solver(&ov, rhs, x));
    h_dbls(x, 6);
    h_st(Orvik_common_linear_fit(&ov, rhs, x));
    h_dbls(x, 6);
    /* a row-major matrix */
    ov.majorDim = MAJOR_ROW;
    h_st(MATH_linear_equations_solver(&ov, rhs, x));
    h_dbls(x, 6);
    /* the RF layer's matrix adapters */
    h_st(Orvik_common_matrix_create(&b, 6, 4));
    h_st(Orvik_common_matrix_create(&c, 20, 4));
    for (k = 0; k < 24; ++k) {
        h_st(Orvik_common_matrix_set_element(&b, k % 6, k / 6, 0.5 * k - 3.25));
    }
    h_st(Orvik_common_matrix_mul(&a, &b, &c));
    h_matrix(&c);
    h_st(Orvik_common_matrix_add(&c, &c, &c));
    h_matrix(&c);
    h_st(Orvik_common_matrix_create_ext(&t, 4, 5, ext));
    h_matrix(&t);
    h_st(Orvik_common_matrix_delete(&c));
    h_st(Orvik_common_matrix_delete(&b));
    h_st(Orvik_common_matrix_delete(&b));
    h_st(MATH_matrix_delete_new(&a));
    module_end("matrix");
}

/* ---------------------------------------------------------- polynomials */

static void run_poly(void)
{
    double X[203], Y[203], P[8], V[203], xi[50];
    int k, order;
    module_begin();
    for (k = 0; k < 203; ++k) {
        X[k] = -3.0 + 0.031 * k;
        Y[k] = 1.5 - 0.25 * X[k] + 0.125 * X[k] * X[k] * X[k] + 0.01 * noise();
    }
    for (k = 0; k < 50; ++k) {
        xi[k] = -2.9 + 0.117 * k;
    }
    for (order = 1; order <= 7; order += 2) {
        h_st(MATH_poly_fit(X, Y, 203, order, P));
        h_dbls(P, order + 1);
        h_dbl(MATH_poly_val(0.77, P, order, 0));
        h_dbl(MATH_poly_val(-2.3, P, order, 1));
        h_st(MATH_poly_val_vec(X, P, 203, order, 0, V));
        h_dbls(V, 203);
        h_st(MATH_poly_val_vec(X, P, 203, order, 1, V));
        h_dbls(V, 203);
        h_dbl(MATH_poly_interp_val(X, Y, 203, order, 0, 0.1234));
        h_dbl(MATH_poly_interp_val(X, Y, 203, order, 1, -1.5));
        h_st(MATH_poly_interp_val_vec(X, Y, 203, order, 0, 50, xi, V));
        h_dbls(V, 50);
        h_st(KREV_poly_fit_stable(X, Y, 203, order, P));
        h_dbls(P, order + 1);
        h_st(Orvik_common_poly_fit(Y, 203, order, P));
        h_dbls(P, order + 1);
    }
    h_dbl(MATH_poly_val(1.0, NULL, 2, 0));
    h_st(MATH_poly_fit(X, Y, 3, 3, P));
    h_dbl(Orvik_common_linear_interp(Y, 203, 17.25));
    h_dbl(Orvik_common_linear_interp(Y, 203, -3.0));
    h_st(Orvik_common_mea_derivative(Y, V, 1e-6, 203));
    h_dbls(V + 15, 203 - 31);
    h_st(Orvik_common_mea_derivative(Y, V, 0.0, 203));
    module_end("poly");
}

/* ------------------------------------------------------ buffers, ring */

static void run_buffers(void)
{
    double *p = NULL, src[53], dst[53];
    void *m;
    MEMM_DATA_CIRCULAR_BUF ring, ext;
    int k;
    module_begin();
    for (k = 0; k < 53; ++k) {
        src[k] = 0.5 * k - 7.0 + noise();
    }
    h_st(MATH_buffer_create(&p, 53));
    h_dbls(p, 53);
    h_st(MATH_buffer_init_linear(p, -2.0, 0.1, 53));
    h_dbls(p, 53);
    h_st(MATH_buffer_copy(dst, p, 53));
    h_dbls(dst, 53);
    h_st(MATH_buffer_delete(&p));
    h_st(MATH_buffer_delete(&p));
    h_st(DSP_buffer_create(&p, 53));
    h_st(DSP_buffer_copy(p, src, 53));
    h_st(DSP_data_shift(p, 53, 11));
    h_dbls(p, 53);
    h_st(DSP_data_shift(p, 53, -20));
    h_dbls(p, 53);
    h_st(DSP_data_shift(p, 53, -2147483647 - 1));
    h_dbls(p, 53);
    h_st(DSP_buffer_delete(&p));
    h_st(DSP_buffer_delete(&p));
    h_st(DSP_buffer_create(&p, 0));
    h_st(Orvik_common_buffer_create(&p, 53));
    h_st(Orvik_common_buffer_init_linear(p, 1e3, -0.001, 53));
    h_dbls(p, 53);
    h_st(Orvik_common_buffer_copy(dst, p, 53));
    h_st(Orvik_common_buffer_shift(dst, 53, 5));
    h_dbls(dst, 53);
    h_st(Orvik_common_buffer_delete(&p));
    h_st(Orvik_common_buffer_delete(&p));
    m = MEMM_buffer_create(53, 8);
    h_int(m != NULL);
    h_st(MEMM_buffer_init((double *)m, 2.0, 0.0, NULL, 53, 0));
    h_dbls((double *)m, 53);
    h_st(MEMM_buffer_init((double *)m, 2.0, 0.375, NULL, 53, 1));
    h_dbls((double *)m, 53);
    h_st(MEMM_buffer_init((double *)m, 0.0, 0.0, src, 53, 2));
    h_dbls((double *)m, 53);
    h_st(MEMM_buffer_init((double *)m, 0.0, 0.0, NULL, 53, 2));
    h_st(MEMM_buffer_init((double *)m, 0.0, 0.0, NULL, 53, 7));
    m = MEMM_buffer_delete(m);
    h_int(m == NULL);
    /* the ring */
    h_st(MEMM_circular_buffer_create_new(&ring, 17));
    for (k = 0; k < 40; ++k) {
        h_st(MEMM_circular_buffer_push(&ring, 0.1 * k * k));
    }
    h_int(ring.currentId);
    h_dbls(ring.data, 17);
    capture_begin();
    MEMM_circular_buffer_print(&ring);
    capture_end();
    h_st(MEMM_circular_buffer_reshape(&ring));
    h_int(ring.currentId);
    h_dbls(ring.data, 17);
    h_st(MEMM_circular_buffer_clear(&ring));
    h_dbls(ring.data, 17);
    h_st(MEMM_circular_buffer_init(&ring, 5.0, -0.25, NULL, 1));
    h_dbls(ring.data, 17);
    h_st(MEMM_circular_buffer_init(&ring, 0.0, 0.0, src, 2));
    h_dbls(ring.data, 17);
    h_st(MEMM_circular_buffer_init(&ring, 0.0, 0.0, NULL, 9));
    h_st(MEMM_circular_buffer_delete_new(&ring));
    h_st(MEMM_circular_buffer_delete_new(&ring));
    h_st(MEMM_circular_buffer_create_ext(&ext, 53, dst));
    for (k = 0; k < 30; ++k) {
        h_st(MEMM_circular_buffer_push(&ext, -1.0 * k));
    }
    h_st(MEMM_circular_buffer_reshape(&ext));
    h_dbls(dst, 53);
    h_st(MEMM_circular_buffer_create_ext(&ext, 5, NULL));
    h_st(MEMM_circular_buffer_push(NULL, 1.0));
    capture_begin();
    MEMM_circular_buffer_print(&ext);
    capture_end();
    module_end("buffers");
}

/* ------------------------------------------------------------------ FIR */

static void run_fir(void)
{
    enum { NP = 1003, NT = 31 };
    double raw[NP], coef[NT], out[NP];
    int k, taps;
    module_begin();
    for (k = 0; k < NP; ++k) {
        raw[k] = 1000.0 * syn_sin(0.05 * k) + 300.0 * syn_sin(2.9 * k) + 10.0 * noise();
    }
    for (k = 0; k < NT; ++k) { /* a windowed sinc low pass */
        const double m = k - (NT - 1) / 2.0;
        const double w = 0.54 - 0.46 * syn_cos(2.0 * kPi * k / (NT - 1));
        coef[k] = m == 0.0 ? 0.2 : w * syn_sin(0.2 * kPi * m) / (kPi * m);
    }
    for (taps = 1; taps <= NT; taps += 6) {
        memset(out, 0, sizeof out);
        h_st(DSP_FIR_filter(raw, coef, out, NP, taps));
        h_dbls(out, NP);
        memset(out, 0, sizeof out);
        h_st(DSP_FIR_filter_time_inverse(raw, coef, out, NP, taps));
        h_dbls(out, NP);
    }
    h_st(DSP_FIR_filter(raw, coef, out, 5, 7));
    h_st(DSP_FIR_filter(NULL, coef, out, 5, 3));
    module_end("fir");
}

/* ------------------------------------------------ IQ modulator calibration */

/* A scan of pno points on a circle (and a smaller one) through a modulator
 * with complex gain |K| at the angle theta, imbalance g and phi, an offset
 * and some noise. */
static void synth_scan(ORVIK_struc_calibIQMod *rec, int pno, double theta_deg, double g,
                       double phi_deg, double sigma)
{
    const double th = theta_deg * kPi / 180.0, ph = phi_deg * kPi / 180.0;
    const double ki = 0.8 * syn_cos(th), kq = 0.8 * syn_sin(th);
    /* M = D x K, D = [[1, g sin phi], [0, g cos phi]], K = [[ki, -kq], [kq, ki]] */
    const double gs = g * syn_sin(ph), gc = g * syn_cos(ph);
    const double a = ki + gs * kq, b = -kq + gs * ki, c = gc * kq, d = gc * ki;
    int k;
    memset(rec, 0, sizeof *rec);
    rec->pno = pno;
    for (k = 0; k < pno; ++k) {
        const double r = (k % 2) ? 0.9 : 0.45;
        const double si = r * syn_cos(2.0 * kPi * k / pno), sq = r * syn_sin(2.0 * kPi * k / pno);
        rec->dataIn_I[k] = si;
        rec->dataIn_Q[k] = sq;
        rec->dataOut_I[k] = a * si + b * sq + 0.013 + sigma * noise();
        rec->dataOut_Q[k] = c * si + d * sq - 0.021 + sigma * noise();
    }
    rec->corr_a11_old = 1.0;
    rec->corr_a22_old = 1.0;
    rec->corr_a12_old = 0.01;
    rec->corr_a21_old = -0.02;
    rec->offset_I_old = 0.003;
    rec->offset_Q_old = -0.001;
    rec->phaImbalanceScale = KREV_CALIB_PHA_IMBALANCE_SCALE_DEFAULT;
    rec->offsetScale = KREV_CALIB_OFFSET_SCALE_DEFAULT;
}

static void h_calib(const ORVIK_struc_calibIQMod *r)
{
    h_dbl(r->int_ki);
    h_dbl(r->int_kq);
    h_dbl(r->int_offset_I);
    h_dbl(r->int_offset_Q);
    h_dbl(r->int_phaImbalance_deg);
    h_dbl(r->int_ampImbalance);
    h_dbl(r->offset_I);
    h_dbl(r->offset_Q);
    h_dbl(r->corr_a11);
    h_dbl(r->corr_a12);
    h_dbl(r->corr_a21);
    h_dbl(r->corr_a22);
}

static void run_calib(void)
{
    static const double thetas[] = {0.0, 12.5, 100.0, -135.0, 200.0, 89.999};
    ORVIK_struc_calibIQMod *rec = (ORVIK_struc_calibIQMod *)malloc(sizeof *rec);
    double o[6];
    int k;
    if (rec == NULL) {
        exit(2);
    }
    module_begin();
    for (k = 0; k < (int)(sizeof thetas / sizeof thetas[0]); ++k) {
        const int pno = 36 + 9 * k;
        synth_scan(rec, pno, thetas[k], 1.05, 3.0 - k, k % 2 ? 1e-3 : 0.0);
        h_st(ORVIK_func_calibIQModDistortion(rec->dataIn_I, rec->dataIn_Q, rec->dataOut_I,
                                              rec->dataOut_Q, pno, &o[0], &o[1], &o[2], &o[3],
                                              &o[4], &o[5]));
        h_dbls(o, 6);
        h_st(KREV_calibIQMod_quality(rec->dataIn_I, rec->dataIn_Q, rec->dataOut_I,
                                      rec->dataOut_Q, pno, &o[0], &o[1], &o[2]));
        h_dbls(o, 3);
        h_st(ORVIK_appl_calibIQMod(rec));
        h_calib(rec);
        h_st(KREV_calibIQMod_update(rec, 1.0));
        h_calib(rec);
        h_st(KREV_calibIQMod_update(rec, 0.5));
        h_calib(rec);
    }
    rec->pno = 0;
    h_st(ORVIK_appl_calibIQMod(rec));
    h_st(KREV_calibIQMod_update(rec, 1.0));
    free(rec);
    module_end("calib");
}

/* -------------------------------------------------------------- fits */

static void run_fits(void)
{
    enum { N = 61 };
    double x[N], y[N], pha[N], val[N], res[3], cov[9], rc;
    unsigned char kept[N];
    int k, it, kn, arc;
    module_begin();
    for (arc = 0; arc < 4; ++arc) {
        const double span = (arc + 1) * 0.25 * 2.0 * kPi, x0 = 3.0 - arc, y0 = -1.5 * arc;
        const double r = 2.0 + arc;
        for (k = 0; k < N; ++k) {
            const double t = span * k / (N - 1) - 0.3 * arc;
            x[k] = x0 + r * syn_cos(t) + 0.01 * noise();
            y[k] = y0 + r * syn_sin(t) + 0.01 * noise();
        }
        x[7] += 0.5 * arc; /* an outlier for the rejecting fits */
        h_st(KREV_fit_circle_hyper(x, y, N, res));
        h_dbls(res, 3);
        it = -1;
        h_st(KREV_fit_circle_geometric(x, y, N, res, 50, 1e-12, cov, &it));
        h_dbls(res, 3);
        h_dbls(cov, 9);
        h_int(it);
        h_st(Orvik_common_fit_circle(x, y, N, res));
        h_dbls(res, 3);
        h_st(Orvik_common_fit_circle_opt(x, y, N, res, 3.0, 3.0, 0.05, 5));
        h_dbls(res, 3);
        kn = -1;
        h_st(KREV_fit_circle_opt_kept(x, y, N, res, 3.0, 3.0, 0.05, 5, kept, &kn));
        h_dbls(res, 3);
        h_int(kn);
        for (k = 0; k < N; ++k) {
            h_int(kept[k]);
        }
        h_st(KREV_fit_conditioning(x, y, N, KREV_FIT_MODEL_CIRCLE, &rc));
        h_dbl(rc);
    }
    h_st(KREV_fit_circle_hyper(x, y, 2, res));
    h_st(KREV_fit_circle_geometric(x, y, 3, res, 20, 0.0, cov, NULL));
    h_dbls(res, 3);
    h_dbls(cov, 9);
    Orvik_common_gen_circle(1.0, 2.0, 3.0);
    /* the phase scan cosine fit, phases through every quadrant */
    for (arc = 0; arc < 3; ++arc) {
        for (k = 0; k < N; ++k) {
            pha[k] = -180.0 + (360.0 / N) * k * (arc + 1) / 3.0 + 17.0 * arc;
            val[k] = 2.5 * syn_cos((pha[k] - 40.0 + 95.0 * arc) * kPi / 180.0) + 0.7 + 0.01 * noise();
        }
        h_st(Orvik_common_fitCos(pha, val, N, &res[0], &res[1], &res[2]));
        h_dbls(res, 3);
        h_st(KREV_fit_conditioning(pha, NULL, N, KREV_FIT_MODEL_COSINE, &rc));
        h_dbl(rc);
    }
    h_st(Orvik_common_fitCos(NULL, val, N, &res[0], &res[1], &res[2]));
    module_end("fits");
}

/* --------------------------------------------------------------- cavity */

/* A pulse into a cavity of half-bandwidth fh and detuning df, sampled every
 * dt: a fill with a constant forward wave, then the decay; the exact
 * discretisation V_{k+1} = z V_k + (1 - z) V_ss, z = exp((-w + j dw) dt). */
static void synth_cavity(double *pI, double *pQ, double *fI, double *fQ, double *rI, double *rQ,
                         int n, int fill, double fh, double df, double dt)
{
    const double w = 2.0 * kPi * fh, dw = 2.0 * kPi * df;
    const double mag = syn_exp_small(-w * dt);
    const double zr = mag * syn_cos(dw * dt), zi = mag * syn_sin(dw * dt);
    const double vfr = 0.6, vfi = 0.35; /* the forward wave during the fill */
    /* V_ss = 2 w V_f / (w - j dw) */
    const double den = w * w + dw * dw;
    const double ssr = 2.0 * w * (vfr * w - vfi * dw) / den, ssi = 2.0 * w * (vfi * w + vfr * dw) / den;
    double vr = 0.0, vi = 0.0;
    int k;
    for (k = 0; k < n; ++k) {
        const int on = k < fill;
        const double fr = on ? vfr : 0.0, fi = on ? vfi : 0.0;
        const double tr = on ? ssr : 0.0, ti = on ? ssi : 0.0;
        pI[k] = vr + 1e-5 * noise();
        pQ[k] = vi + 1e-5 * noise();
        fI[k] = fr;
        fQ[k] = fi;
        rI[k] = vr - fr;
        rQ[k] = vi - fi;
        {
            const double nr = zr * vr - zi * vi + (1.0 - zr) * tr + zi * ti;
            const double ni = zr * vi + zi * vr + (1.0 - zr) * ti - zi * tr;
            vr = nr;
            vi = ni;
        }
    }
}

static void run_cavity(void)
{
    enum { N = 1500, FILL = 900 };
    double *pI = dalloc(N), *pQ = dalloc(N), *fI = dalloc(N), *fQ = dalloc(N);
    double *rI = dalloc(N), *rQ = dalloc(N), *hb = dalloc(N), *dt_out = dalloc(N);
    double *mfI = dalloc(N), *mfQ = dalloc(N), *mrI = dalloc(N), *mrQ = dalloc(N);
    double o[6], abcd[8], amp[N];
    int k, c;
    static const double dets[] = {0.0, 35.0, -120.0, 260.0};
    module_begin();
    for (c = 0; c < 4; ++c) {
        const double dt = 1e-6;
        synth_cavity(pI, pQ, fI, fQ, rI, rQ, N, FILL, 180.0 + 20.0 * c, dets[c], dt);
        h_st(KREV_cavity_decay_fit(pI + FILL, pQ + FILL, N - FILL, dt, &o[0], &o[1], &o[2], &o[3],
                                    &o[4], &o[5]));
        h_dbls(o, 6);
        h_st(KREV_cavity_detuning(pI, pQ, fI, fQ, N, dt, 9, 0.0, hb, dt_out));
        h_dbls(hb, N);
        h_dbls(dt_out, N);
        h_st(KREV_cavity_detuning(pI, pQ, fI, fQ, N, dt, 15, 180.0 + 20.0 * c, NULL, dt_out));
        h_dbls(dt_out, N);
        for (k = 0; k < N; ++k) {
            amp[k] = sqrt(pI[k] * pI[k] + pQ[k] * pQ[k]);
            dt_out[k] = dets[c] - 3.0 * amp[k] * amp[k] + 0.5 * noise();
        }
        h_st(KREV_cavity_lfd_fit(amp, dt_out, FILL, &o[0], &o[1]));
        h_dbls(o, 2);
        /* measured forward and reflected waves: a complex mix of the true ones */
        for (k = 0; k < N; ++k) {
            mfI[k] = 1.1 * fI[k] - 0.2 * fQ[k] + 0.05 * rI[k];
            mfQ[k] = 0.2 * fI[k] + 1.1 * fQ[k] + 0.05 * rQ[k];
            mrI[k] = 0.9 * rI[k] + 0.3 * rQ[k] - 0.04 * fI[k];
            mrQ[k] = -0.3 * rI[k] + 0.9 * rQ[k] - 0.04 * fQ[k];
        }
        h_st(KREV_cavity_calib_fwd_refl(pI, pQ, mfI, mfQ, mrI, mrQ, N, dt, 7, 180.0 + 20.0 * c,
                                         dets[c], abcd));
        h_dbls(abcd, 8);
    }
    h_st(KREV_cavity_decay_fit(pI, pQ, 3, 1e-6, &o[0], &o[1], &o[2], &o[3], NULL, NULL));
    h_st(KREV_cavity_detuning(pI, pQ, fI, fQ, N, 1e-6, 8, 0.0, NULL, dt_out));
    free(mrQ);
    free(mrI);
    free(mfQ);
    free(mfI);
    free(dt_out);
    free(hb);
    free(rQ);
    free(rI);
    free(fQ);
    free(fI);
    free(pQ);
    free(pI);
    module_end("cavity");
}

/* ----------------------------------------------------------------- misc */

static void run_misc(void)
{
    char text[] = "KREV:cav1:probe:amp";
    char *now;
    int k;
    module_begin();
    h_str(KREV_version());
    stringReplace(text, ':', '_');
    h_str(text);
    stringReplace(text, 'a', '\0');
    h_str(text);
    stringReplace(NULL, 'a', 'b');
    /* the clock's text changes from run to run: only its shape is folded */
    now = getSystemTime();
    h_int(now != NULL);
    if (now != NULL) {
        /* "Www Mmm dd hh:mm:ss yyyy\n": its length and fixed separators */
        static const int at[] = {3, 7, 10, 13, 16, 19, 24};
        h_int((long long)strlen(now));
        for (k = 0; k < 7 && (size_t)at[k] < strlen(now); ++k) {
            h_int(now[at[k]]);
        }
    }
    module_end("misc");
}

/* ------------------------------------------------ the C library's own */

static void probe_libm(void)
{
    /* called through pointers, so that no compiler evaluates them itself */
    double (*volatile f_atan)(double) = atan;
    double (*volatile f_sin)(double) = sin;
    double (*volatile f_exp)(double) = exp;
    uint64_t h = FNV_OFFSET;
    int k;
    for (k = 1; k <= 20000; ++k) {
        const double x = (double)k / 997.0 - 10.0;
        const double v[3] = {f_atan(x), f_sin(x * 31.0), f_exp(x * 0.7)};
        int j;
        for (j = 0; j < 3; ++j) {
            h = fnv_bytes(h, &v[j], sizeof v[j]);
        }
    }
    printf("probe libm %016llx\n", (unsigned long long)h);
}

#ifdef GOLDEN_DISPATCH_NOTE
/* dispatch_note.cpp: the rows the kernels run, in the baseline build. */
void golden_dispatch_note(char *buf, size_t size);
#endif

int main(int argc, char **argv)
{
    g_trace = argc > 1 && strcmp(argv[1], "--trace") == 0;
    g_total = FNV_OFFSET;
    run_synthesis();
    run_phases();
    run_rf_road();
    run_krev_signal();
    run_stats();
    run_complex();
    run_matrix();
    run_poly();
    run_buffers();
    run_fir();
    run_calib();
    run_fits();
    run_cavity();
    run_misc();
    printf("total %016llx\n", (unsigned long long)g_total);
    probe_libm();
#ifdef GOLDEN_DISPATCH_NOTE
    {
        char note[256];
        golden_dispatch_note(note, sizeof note);
        printf("dispatch%s\n", note);
    }
#endif
    return 0;
}
