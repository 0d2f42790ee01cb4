// SPDX-License-Identifier: BSD-3-Clause
/*
 * MATH_complex_computation.cpp - complex vectors in I/Q or amplitude/phase form.
 */
#include "MATH_complex_computation.h"

#include "MATH_required_interface.h"
#include "detail/cr_math.h"
#include "detail/phase.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

static_assert(sizeof(MATH_ENUM_COMPLEX_MODE) == 4, "the mode is held as a 32-bit integer");

namespace {

// The phase angle of I + jQ by the library's quadrant rules (detail/phase.h);
// the exported MATH_norm_phase is this, and the conversions call it directly.
using krevlin::detail::cr_sincos;
using krevlin::detail::iq_phase;

/*
 * The form as the int it is held in. A C caller may store or pass any int as
 * the mode (C gives the enumeration the range of its integer type); in C++ a
 * value other than 0 and 1 is outside the range of the enumeration, so the
 * mode is read, compared and copied as its int representation and never
 * loaded as the enumeration. Each operation then treats an unknown value as
 * its rule for "not MODE_AP" or "not MODE_IQ" says.
 */

inline int mode_value(const MATH_ENUM_COMPLEX_MODE *mode) noexcept
{
    int v;
    std::memcpy(&v, mode, sizeof v);
    return v;
}

inline void set_mode(MATH_DATA_COMPLEX *data, int mode) noexcept
{
    std::memcpy(&data->mode, &mode, sizeof mode);
}

inline bool has_arrays(const MATH_DATA_COMPLEX *v) noexcept
{
    return v != nullptr && v->real_amp != nullptr && v->imag_pha != nullptr;
}

// One point (I, Q) to amplitude and phase.
inline void iq_to_ap(double i, double q, double *amp, double *pha) noexcept
{
    *amp = std::sqrt(i * i + q * q);
    *pha = iq_phase(i, q);
}

// One point (A, P) to I and Q.
inline void ap_to_iq(double a, double p, double *i, double *q) noexcept
{
    double s = 0.0, c = 0.0;
    cr_sincos(p, &s, &c);
    *i = a * c;
    *q = a * s;
}

// The point operations of the two-operand functions: (f, g) op (a, b). Every
// operand value is a by-value argument, so it has been read before either
// result is stored and the result may alias any operand array.
struct AddOp {
    static void apply(double f, double g, double a, double b, double *re, double *im) noexcept
    {
        *re = f + a;
        *im = g + b;
    }
};

struct SubOp {
    static void apply(double f, double g, double a, double b, double *re, double *im) noexcept
    {
        *re = f - a;
        *im = g - b;
    }
};

struct MulOp {
    static void apply(double f, double g, double a, double b, double *re, double *im) noexcept
    {
        *re = f * a - g * b;
        *im = f * b + a * g;
    }
};

// Division of a point whose a*a + b*b left the normal range although the
// divisor is finite and not zero: scale the divisor by 2^-e (exact) so that
// its larger part lies in [0.5, 1), divide, and scale the quotient back.
// (f + jg)/(a + jb) = 2^-e (f + jg)(a' - jb') / (a'^2 + b'^2), a' = a 2^-e.
void div_scaled(double f, double g, double a, double b, double *re, double *im) noexcept
{
    int e = 0;
    std::frexp(std::fmax(std::fabs(a), std::fabs(b)), &e);
    const double as = std::ldexp(a, -e);
    const double bs = std::ldexp(b, -e);
    const double c = as * as + bs * bs;
    *re = std::ldexp((as * f + bs * g) / c, -e);
    *im = std::ldexp((as * g - bs * f) / c, -e);
}

struct DivOp {
    static void apply(double f, double g, double a, double b, double *re, double *im) noexcept
    {
        const double c = a * a + b * b;
        if (c >= DBL_MIN && c <= DBL_MAX) {
            *re = (a * f + b * g) / c;
            *im = (a * g - b * f) / c;
        } else if (c == 0.0 && a == 0.0 && b == 0.0) {
            // Division by a zero point gives a zero point, not an error.
            *re = 0.0;
            *im = 0.0;
        } else if (std::isfinite(a) && std::isfinite(b)) {
            // c underflowed (to 0 or a subnormal) or overflowed.
            div_scaled(f, g, a, b, re, im);
        } else {
            // An infinite or NaN divisor: the plain formula.
            *re = (a * f + b * g) / c;
            *im = (a * g - b * f) / c;
        }
    }
};

template <class Op>
int combine(MATH_DATA_COMPLEX *x, MATH_DATA_COMPLEX *y, MATH_DATA_COMPLEX *result) noexcept
{
    if (!has_arrays(x) || !has_arrays(y) || (result != nullptr && !has_arrays(result))) {
        return 1;
    }
    // Both operands to I/Q; the pointers were tested, so these cannot fail.
    (void)MATH_complex_orthogonal(x);
    (void)MATH_complex_orthogonal(y);

    // Both counts are read before the result header is written.
    const int n = x->pointNum;
    const int m = y->pointNum;
    MATH_DATA_COMPLEX *out = x;
    if (result != nullptr) {
        result->pointNum = n;
        set_mode(result, mode_value(&x->mode));
        out = result;
    }
    if (n != m && m != 1) {
        return 2;
    }
    if (n <= 0) {
        return 0;
    }

    const double *f = x->real_amp;
    const double *g = x->imag_pha;
    double *re = out->real_amp;
    double *im = out->imag_pha;
    if (m == n) {
        const double *a = y->real_amp;
        const double *b = y->imag_pha;
        for (int i = 0; i < n; ++i) {
            Op::apply(f[i], g[i], a[i], b[i], &re[i], &im[i]);
        }
    } else {
        // Broadcast of the second operand's only point.
        const double a0 = y->real_amp[0];
        const double b0 = y->imag_pha[0];
        for (int i = 0; i < n; ++i) {
            Op::apply(f[i], g[i], a0, b0, &re[i], &im[i]);
        }
    }
    return 0;
}

} // namespace

extern "C" {

int MATH_complex_create_new(MATH_DATA_COMPLEX *data, int pointNum,
                            MATH_ENUM_COMPLEX_MODE mode) noexcept
{
    if (data == nullptr) {
        return 1;
    }
    if (pointNum <= 0) {
        return 2;
    }
    double *realAmp = nullptr;
    double *imagPha = nullptr;
    if (MATH_buffer_create(&realAmp, pointNum) != 0) {
        return 3;
    }
    if (MATH_buffer_create(&imagPha, pointNum) != 0) {
        // Release the first array again: a failed create leaves nothing behind.
        (void)MATH_buffer_delete(&realAmp);
        return 3;
    }
    data->pointNum = pointNum;
    set_mode(data, mode_value(&mode));
    data->real_amp = realAmp;
    data->imag_pha = imagPha;
    return 0;
}

int MATH_complex_delete_new(MATH_DATA_COMPLEX *data) noexcept
{
    if (data == nullptr) {
        return 1;
    }
    int status = 0;
    if (data->real_amp != nullptr && data->real_amp == data->imag_pha) {
        // One block behind both fields: release it once, clear both.
        (void)MATH_buffer_delete(&data->real_amp);
        data->imag_pha = nullptr;
    } else {
        if (MATH_buffer_delete(&data->real_amp) != 0) {
            status = 2;
        }
        if (MATH_buffer_delete(&data->imag_pha) != 0) {
            status = 2;
        }
    }
    data->pointNum = 0;
    return status;
}

int MATH_complex_create_ext(MATH_DATA_COMPLEX *data, double *real_amp_Buf, double *imag_pha_Buf,
                            int pointNum, MATH_ENUM_COMPLEX_MODE mode) noexcept
{
    if (data == nullptr || real_amp_Buf == nullptr || imag_pha_Buf == nullptr) {
        return 1;
    }
    if (pointNum <= 0) {
        return 2;
    }
    data->pointNum = pointNum;
    data->real_amp = real_amp_Buf;
    data->imag_pha = imag_pha_Buf;
    set_mode(data, mode_value(&mode));
    return 0;
}

int MATH_complex_set_element(MATH_DATA_COMPLEX *data, int id, MATH_ENUM_COMPLEX_MODE mode,
                             double real_amp_Data, double imag_pha_Data) noexcept
{
    if (!has_arrays(data)) {
        return 1;
    }
    if (id < 0 || id >= data->pointNum) {
        return 2;
    }
    double *ra = &data->real_amp[id];
    double *ip = &data->imag_pha[id];
    const int given = mode_value(&mode);
    if (given == mode_value(&data->mode)) {
        *ra = real_amp_Data;
        *ip = imag_pha_Data;
    } else if (given == MODE_IQ) {
        iq_to_ap(real_amp_Data, imag_pha_Data, ra, ip);
    } else {
        ap_to_iq(real_amp_Data, imag_pha_Data, ra, ip);
    }
    return 0;
}

int MATH_complex_polar(MATH_DATA_COMPLEX *inputData) noexcept
{
    if (!has_arrays(inputData)) {
        return 1;
    }
    if (mode_value(&inputData->mode) == MODE_AP) {
        return 0;
    }
    inputData->mode = MODE_AP;
    const int n = inputData->pointNum;
    double *ra = inputData->real_amp;
    double *ip = inputData->imag_pha;
    for (int i = 0; i < n; ++i) {
        iq_to_ap(ra[i], ip[i], &ra[i], &ip[i]);
    }
    return 0;
}

int MATH_complex_orthogonal(MATH_DATA_COMPLEX *inputData) noexcept
{
    if (!has_arrays(inputData)) {
        return 1;
    }
    if (mode_value(&inputData->mode) == MODE_IQ) {
        return 0;
    }
    inputData->mode = MODE_IQ;
    const int n = inputData->pointNum;
    double *ra = inputData->real_amp;
    double *ip = inputData->imag_pha;
    for (int i = 0; i < n; ++i) {
        ap_to_iq(ra[i], ip[i], &ra[i], &ip[i]);
    }
    return 0;
}

int MATH_complex_scale(MATH_DATA_COMPLEX *inputData, double factor,
                       MATH_DATA_COMPLEX *result) noexcept
{
    if (!has_arrays(inputData) || (result != nullptr && !has_arrays(result))) {
        return 1;
    }
    const int n = inputData->pointNum;
    const int mode = mode_value(&inputData->mode);
    MATH_DATA_COMPLEX *out = inputData;
    if (result != nullptr) {
        result->pointNum = n;
        set_mode(result, mode);
        out = result;
    }
    const double *ra = inputData->real_amp;
    const double *ip = inputData->imag_pha;
    double *ora = out->real_amp;
    double *oip = out->imag_pha;
    if (mode == MODE_AP) {
        // The amplitude carries the factor, its sign included; the phase is kept.
        for (int i = 0; i < n; ++i) {
            const double a = ra[i];
            const double p = ip[i];
            ora[i] = a * factor;
            oip[i] = p;
        }
    } else {
        for (int i = 0; i < n; ++i) {
            const double re = ra[i];
            const double im = ip[i];
            ora[i] = re * factor;
            oip[i] = im * factor;
        }
    }
    return 0;
}

int MATH_complex_conj(MATH_DATA_COMPLEX *inputData, MATH_DATA_COMPLEX *result) noexcept
{
    if (!has_arrays(inputData) || (result != nullptr && !has_arrays(result))) {
        return 1;
    }
    const int n = inputData->pointNum;
    MATH_DATA_COMPLEX *out = inputData;
    if (result != nullptr) {
        result->pointNum = n;
        set_mode(result, mode_value(&inputData->mode));
        out = result;
    }
    // Negating the second value conjugates in either form: Q -> -Q, or P -> -P.
    const double *ra = inputData->real_amp;
    const double *ip = inputData->imag_pha;
    double *ora = out->real_amp;
    double *oip = out->imag_pha;
    for (int i = 0; i < n; ++i) {
        const double first = ra[i];
        const double second = ip[i];
        ora[i] = first;
        oip[i] = -second;
    }
    return 0;
}

int MATH_complex_add(MATH_DATA_COMPLEX *inputData1, MATH_DATA_COMPLEX *inputData2,
                     MATH_DATA_COMPLEX *result) noexcept
{
    return combine<AddOp>(inputData1, inputData2, result);
}

int MATH_complex_sub(MATH_DATA_COMPLEX *inputData1, MATH_DATA_COMPLEX *inputData2,
                     MATH_DATA_COMPLEX *result) noexcept
{
    return combine<SubOp>(inputData1, inputData2, result);
}

int MATH_complex_mul(MATH_DATA_COMPLEX *inputData1, MATH_DATA_COMPLEX *inputData2,
                     MATH_DATA_COMPLEX *result) noexcept
{
    return combine<MulOp>(inputData1, inputData2, result);
}

int MATH_complex_div(MATH_DATA_COMPLEX *inputData1, MATH_DATA_COMPLEX *inputData2,
                     MATH_DATA_COMPLEX *result) noexcept
{
    return combine<DivOp>(inputData1, inputData2, result);
}

double MATH_norm_phase(double inI, double inQ) noexcept
{
    return iq_phase(inI, inQ);
}

void MATH_complex_print(const MATH_DATA_COMPLEX *inputData) noexcept
{
    if (inputData == nullptr) {
        return;
    }
    const int n = inputData->pointNum;
    if (n > 0 && (inputData->real_amp == nullptr || inputData->imag_pha == nullptr)) {
        return;
    }
    std::printf("Complex Vector: point number = %d, mode = ", n);
    std::printf("%s\n", mode_value(&inputData->mode) == MODE_IQ ? "I/Q" : "A/P");
    for (int i = 0; i < n; ++i) {
        std::printf("data%d = (%f, %f)\n", i, inputData->real_amp[i], inputData->imag_pha[i]);
    }
    std::putchar('\n');
}

} // extern "C"
