// SPDX-License-Identifier: BSD-3-Clause
/*
 * fuzz_complex.cpp - complex vectors: make, wrap, set, convert, scale,
 * conjugate, the four two-operand operations with broadcast and aliasing,
 * the phase angle and the print.
 *
 * Three records share one capacity C: each has arrays of C doubles (or a null
 * array), any count (a refused one, or 1 .. C) and any mode, stored as the
 * 32-bit integer a C caller may put there.
 */
#include "fuzz_support.h"

#include "MATH_complex_computation.h"
#include "detail/cr_math.h"

#include <memory>

using krevlin::detail::cr_atan;
using krevlin::detail::cr_cos;
using krevlin::detail::cr_sin;
using kfuzz::Array;
using kfuzz::Input;
using kfuzz::maybe_null;
using kfuzz::same_bits;
using kfuzz::same_value;

namespace {

// Upper bound for the shared capacity. setup draws cap from 1 to 64, and every non-refused count
// stays within it, so no record claims more points than its arrays hold.
constexpr int kMaxPoints = 64;
constexpr double kPi = 3.141592653589793;

// The mode is copied as four raw bytes, which lets a record hold an integer that matches no
// enumerator without going through an enum conversion. This relies on the mode field being as wide
// as int32_t.
void set_mode(MATH_DATA_COMPLEX &r, int32_t mode)
{
    std::memcpy(&r.mode, &mode, sizeof mode);
}

// The counterpart of set_mode: the bytes come back as an integer, so a check can compare modes
// that have no enumerator.
int32_t mode_of(const MATH_DATA_COMPLEX &r)
{
    int32_t m;
    std::memcpy(&m, &r.mode, sizeof m);
    return m;
}

// One draw in four may be any integer at all; the rest are 0 or 1, so most steps reach the
// arithmetic with an ordinary mode.
int32_t any_mode(Input &in)
{
    return in.pick(4) == 0 ? in.any_int() : in.range(0, 1);
}

MATH_ENUM_COMPLEX_MODE as_enum(int32_t m)
{
    MATH_ENUM_COMPLEX_MODE e;
    std::memcpy(&e, &m, sizeof e);
    return e;
}

// re and im own the storage, and the records only point into it. nullRe and nullIm remember which
// pointers were drawn as null, so restore can bring back that state after a step has redirected a
// record. One cap for all six arrays means a result that takes over another record's count still
// fits.
struct Vectors {
    int cap;
    std::unique_ptr<Array<double>> re[3], im[3];
    MATH_DATA_COMPLEX rec[3];
    bool nullRe[3], nullIm[3];
};

/** Each record back over its own arrays (after a step that pointed one at another's). */
void restore(Vectors &v)
{
    for (int k = 0; k < 3; ++k) {
        // The remembered flag decides, not the present pointer. Counts and modes are left alone
        // here, so what a step did to them carries into the next one.
        v.rec[k].real_amp = v.nullRe[k] ? nullptr : v.re[k]->get();
        v.rec[k].imag_pha = v.nullIm[k] ? nullptr : v.im[k]->get();
    }
}

// Replacing the arrays frees the old ones, so the records hold stale pointers until the restore
// call at the end.
void setup(Input &in, Vectors &v)
{
    v.cap = in.range(1, kMaxPoints);
    for (int k = 0; k < 3; ++k) {
        v.re[k].reset(new Array<double>(static_cast<size_t>(v.cap)));
        v.im[k].reset(new Array<double>(static_cast<size_t>(v.cap)));
        in.fill_mixed(*v.re[k]);
        in.fill_mixed(*v.im[k]);
        MATH_DATA_COMPLEX &r = v.rec[k];
        r.pointNum = in.pick(6) == 0 ? in.bad_count() : in.range(1, v.cap);
        set_mode(r, any_mode(in));
        // maybe_null serves only as a coin here: &r is a pointer known to be non-null, and the
        // address itself is not used.
        v.nullRe[k] = maybe_null(in, &r) == nullptr;
        v.nullIm[k] = maybe_null(in, &r) == nullptr;
    }
    restore(v);
}

// The condition behind status 1: a null record or either array missing. It is tested before count
// or index in the checks.
bool has_arrays(const MATH_DATA_COMPLEX *r)
{
    return r != nullptr && r->real_amp != nullptr && r->imag_pha != nullptr;
}

struct Pts {
    std::vector<double> a, b;
};

// The copy covers the whole capacity rather than pointNum, so it works with a refused count and
// also holds the points beyond the count. A null array gives an empty vector.
Pts points(const MATH_DATA_COMPLEX &r, int cap)
{
    Pts p;
    if (r.real_amp) p.a.assign(r.real_amp, r.real_amp + cap);
    if (r.imag_pha) p.b.assign(r.imag_pha, r.imag_pha + cap);
    return p;
}

/** The points of a record after MATH_complex_orthogonal (I/Q form). */
Pts as_iq(const MATH_DATA_COMPLEX &r, int cap)
{
    Pts p = points(r, cap);
    // Any mode other than MODE_IQ is read as amplitude and phase, unknown integers included. A
    // count of zero or less leaves the copy as it was.
    if (mode_of(r) != MODE_IQ && r.pointNum > 0) {
        for (int i = 0; i < r.pointNum; ++i) {
            // Both values are taken out first because p.a is overwritten before p.b is computed.
            // Amplitude 2 with phase 0 becomes I = 2, Q = 0.
            const double A = p.a[static_cast<size_t>(i)], P = p.b[static_cast<size_t>(i)];
            p.a[static_cast<size_t>(i)] = A * cr_cos(P);
            p.b[static_cast<size_t>(i)] = A * cr_sin(P);
        }
    }
    return p;
}

// Recomputes the phase from its case rules and compares. NaN input, or two infinities, must give
// NaN; everything else must land in the closed range from -kPi to kPi.
void check_phase(double I, double Q)
{
    const double p = MATH_norm_phase(I, Q);
    if (std::isnan(I) || std::isnan(Q) || (std::isinf(I) && std::isinf(Q))) {
        KF_CHECK(std::isnan(p));
        return;
    }
    KF_CHECK(p >= -kPi && p <= kPi);
    if (I == 0.0) {
        KF_CHECK(same_bits(p, Q == 0.0 ? 0.0 : Q > 0.0 ? 1.570796326794897 : -1.570796326794897));
    } else if (I > 0.0) {
        KF_CHECK(same_value(p, krevlin::detail::cr_atan(Q / I)));
    } else {
        // Q equal to zero falls in the second branch: I = -1, Q = 0 gives atan(-0.0) - kPi, so the
        // negative real axis is at -kPi, not +kPi.
        KF_CHECK(same_value(p, Q > 0.0 ? krevlin::detail::cr_atan(Q / I) + kPi
                                       : krevlin::detail::cr_atan(Q / I) - kPi));
    }
}

// Runs one record through creation, an optional loss of one array, deletion and repeated deletion.
// It works on a local record, so the shared vectors are not involved.
void create_delete(Input &in)
{
    MATH_DATA_COMPLEX r;
    // The record starts with recognisable contents, and saved keeps a copy, so that a refused
    // creation can be shown to have changed nothing.
    r.pointNum = 77;
    set_mode(r, 1);
    double s1 = 0, s2 = 0;
    r.real_amp = &s1;
    r.imag_pha = &s2;
    const MATH_DATA_COMPLEX saved = r;
    int n;
    switch (in.pick(5)) {
    case 0: n = in.bad_count(); break;
    case 1: n = in.pick(2) ? INT_MAX : (1 << 24); break; // more than can be had
    default: n = in.range(1, kMaxPoints); break;
    }
    const int32_t mode = any_mode(in);
    MATH_DATA_COMPLEX *rp = maybe_null(in, &r);
    const int st = MATH_complex_create_new(rp, n, as_enum(mode));
    // A null record is reported as 1 whatever the count is, so this test comes before the one on
    // n.
    if (rp == nullptr) {
        KF_CHECK(st == 1);
        return;
    }
    if (st != 0) {
        // A count of zero or less must give 2; a failure with a positive count must give 3. The
        // huge counts are not required to fail: if memory is found, the normal checks below run on
        // them.
        KF_CHECK((n <= 0 ? st == 2 : st == 3) && std::memcmp(&r, &saved, sizeof r) == 0);
        return;
    }
    KF_CHECK(r.pointNum == n && mode_of(r) == mode && r.real_amp && r.imag_pha);
    // New points must be positive zero bit for bit, so -0.0 would not pass.
    for (int i = 0; i < n; ++i) KF_CHECK(same_bits(r.real_amp[i], 0.0) && same_bits(r.imag_pha[i], 0.0));
    if (in.flag()) { // one array lost by the caller: still the other is released
        double *lost = in.flag() ? r.real_amp : r.imag_pha;
        if (lost == r.real_amp) r.real_amp = nullptr; else r.imag_pha = nullptr;
        // The detached array is released here, since the record no longer refers to it and the
        // delete call cannot reach it.
        std::free(lost);
        KF_CHECK(MATH_complex_delete_new(&r) == 2);
    } else {
        KF_CHECK(MATH_complex_delete_new(&r) == 0);
    }
    // Deletion clears the count and both pointers but keeps the mode.
    KF_CHECK(r.pointNum == 0 && r.real_amp == nullptr && r.imag_pha == nullptr && mode_of(r) == mode);
    // Both pointers are null by now, so a second deletion must report 2 instead of releasing
    // anything again.
    KF_CHECK(MATH_complex_delete_new(&r) == 2);
    KF_CHECK(MATH_complex_delete_new(nullptr) == 1);
}

// Wraps arrays owned by v in a local record, which needs no release. The success check looks only
// at the stored fields, so n may exceed the real array length: the points are not read here.
void create_ext(Input &in, Vectors &v)
{
    MATH_DATA_COMPLEX r{5, MODE_AP, nullptr, nullptr};
    const MATH_DATA_COMPLEX saved = r;
    const int n = in.pick(4) == 0 ? in.any_int() : in.range(1, v.cap);
    const int32_t mode = any_mode(in);
    MATH_DATA_COMPLEX *rp = maybe_null(in, &r);
    double *a = maybe_null(in, v.re[0]->get());
    double *b = maybe_null(in, v.im[0]->get());
    const int st = MATH_complex_create_ext(rp, a, b, n, as_enum(mode));
    if (rp == nullptr || a == nullptr || b == nullptr) {
        KF_CHECK(st == 1);
    } else if (n <= 0) {
        KF_CHECK(st == 2);
    } else {
        KF_CHECK(st == 0 && r.pointNum == n && mode_of(r) == mode && r.real_amp == a && r.imag_pha == b);
        return;
    }
    // Reached by both refusals: the record must still equal its saved copy.
    KF_CHECK(std::memcmp(&r, &saved, sizeof r) == 0);
}

void set_element(Input &in, Vectors &v)
{
    MATH_DATA_COMPLEX &r = v.rec[0];
    // The usual range includes -1 and cap, so both sides of the valid indices are tried. The
    // record's own count may be smaller than cap, which makes further indices invalid.
    const int id = in.pick(3) == 0 ? in.any_int() : in.range(-1, v.cap);
    const int32_t mode = any_mode(in);
    const double x = in.real(), y = in.real();
    MATH_DATA_COMPLEX *rp = maybe_null(in, &r);
    // Copied from r, not rp, because rp may be null while the arrays still exist and must be shown
    // unchanged.
    const Pts before = points(r, v.cap);
    const int st = MATH_complex_set_element(rp, id, as_enum(mode), x, y);
    if (!has_arrays(rp)) {
        KF_CHECK(st == 1);
    } else if (id < 0 || id >= r.pointNum) {
        KF_CHECK(st == 2);
    } else {
        KF_CHECK(st == 0);
        const size_t i = static_cast<size_t>(id);
        double wa = x, wb = y;
        // x and y are given in the caller's mode and stored in the record's. Equal modes store
        // them as they are, even an unknown value. Otherwise MODE_IQ input becomes polar, for
        // example (3, 4) stores amplitude 5, and any other input is read as amplitude and phase.
        if (mode != mode_of(r)) {
            if (mode == MODE_IQ) {
                wa = std::sqrt(x * x + y * y);
                wb = MATH_norm_phase(x, y);
            } else {
                wa = x * cr_cos(y);
                wb = x * cr_sin(y);
            }
        }
        KF_CHECK(same_value(r.real_amp[i], wa) && same_value(r.imag_pha[i], wb));
        return;
    }
    // Only refused calls get here; the accepted case returns above. The factor 8 is the size of a
    // double in bytes.
    if (r.real_amp) KF_CHECK(std::memcmp(before.a.data(), r.real_amp, before.a.size() * 8) == 0);
    if (r.imag_pha) KF_CHECK(std::memcmp(before.b.data(), r.imag_pha, before.b.size() * 8) == 0);
}

void convert(Input &in, Vectors &v, bool toPolar)
{
    MATH_DATA_COMPLEX &r = v.rec[0];
    MATH_DATA_COMPLEX *rp = maybe_null(in, &r);
    const Pts before = points(r, v.cap);
    const int32_t mode = mode_of(r);
    const int st = toPolar ? MATH_complex_polar(rp) : MATH_complex_orthogonal(rp);
    if (!has_arrays(rp)) {
        KF_CHECK(st == 1 && mode_of(r) == mode);
        return;
    }
    KF_CHECK(st == 0);
    // An unknown mode matches neither target, so it is always converted: toward polar its points
    // are read as I/Q, toward I/Q as amplitude and phase.
    const bool already = toPolar ? mode == MODE_AP : mode == MODE_IQ;
    KF_CHECK(mode_of(r) == (already ? mode : (toPolar ? MODE_AP : MODE_IQ)));
    // The loop runs to the capacity, beyond pointNum, so points past the count must keep their old
    // values. With a refused count no point changes, yet the status is 0 and the mode is still
    // switched.
    for (int i = 0; i < v.cap; ++i) {
        const size_t k = static_cast<size_t>(i);
        double wa = before.a[k], wb = before.b[k];
        if (!already && i < r.pointNum) {
            if (toPolar) {
                wa = std::sqrt(before.a[k] * before.a[k] + before.b[k] * before.b[k]);
                wb = MATH_norm_phase(before.a[k], before.b[k]);
            } else {
                wa = before.a[k] * cr_cos(before.b[k]);
                wb = before.a[k] * cr_sin(before.b[k]);
            }
        }
        KF_CHECK(same_value(r.real_amp[i], wa) && same_value(r.imag_pha[i], wb));
    }
}

void scale_conj(Input &in, Vectors &v, bool conj)
{
    MATH_DATA_COMPLEX &x = v.rec[0];
    // A null result is a valid request to work in place on the input, unlike a result record whose
    // arrays are missing, which gives status 1.
    MATH_DATA_COMPLEX *res = nullptr;
    switch (in.pick(3)) {
    case 0: res = &v.rec[1]; break;
    case 1: // a result record over the input's own arrays
        v.rec[1].real_amp = x.real_amp;
        v.rec[1].imag_pha = x.imag_pha;
        res = &v.rec[1];
        break;
    default: break;
    }
    const double k = in.real();
    MATH_DATA_COMPLEX *xp = maybe_null(in, &x);
    // The input must be copied before the call, because an in-place or aliased result overwrites
    // it.
    const Pts before = points(x, v.cap);
    const int32_t mode = mode_of(x);
    const int st = conj ? MATH_complex_conj(xp, res) : MATH_complex_scale(xp, k, res);
    if (!has_arrays(xp) || (res != nullptr && !has_arrays(res))) {
        KF_CHECK(st == 1);
        return;
    }
    KF_CHECK(st == 0);
    const MATH_DATA_COMPLEX &out = res ? *res : x;
    KF_CHECK(out.pointNum == x.pointNum && mode_of(out) == mode);
    for (int i = 0; i < x.pointNum; ++i) {
        const size_t j = static_cast<size_t>(i);
        const double wa = conj ? before.a[j] : before.a[j] * k;
        // Scaling a polar point must leave its phase alone: with k = 2, (3, 0.5) in MODE_AP
        // becomes (6, 0.5), while (3, 4) in another mode becomes (6, 8). Conjugation negates the
        // second value in every mode.
        const double wb = conj ? -before.b[j] : (mode == MODE_AP ? before.b[j] : before.b[j] * k);
        KF_CHECK(same_value(out.real_amp[i], wa) && same_value(out.imag_pha[i], wb));
    }
}

void two_operand(Input &in, Vectors &v)
{
    const int op = in.pick(4);
    MATH_DATA_COMPLEX *x = &v.rec[0];
    MATH_DATA_COMPLEX *y = &v.rec[1];
    MATH_DATA_COMPLEX *res = nullptr;
    const bool broadcast = in.flag();
    // A single-point second operand is applied to each point of the first. The count stays 1 after
    // this step, until setup draws new records.
    if (broadcast) y->pointNum = 1;
    switch (in.pick(5)) {
    case 0: res = &v.rec[2]; break;
    case 1: // result over the first operand's arrays
        v.rec[2].real_amp = x->real_amp;
        v.rec[2].imag_pha = x->imag_pha;
        res = &v.rec[2];
        break;
    case 2: // result over the second operand's arrays, point by point
        // Writing the first result would destroy the only point of y while later points still need
        // it, so this layout is skipped and the step works in place on x.
        if (broadcast) break;
        v.rec[2].real_amp = y->real_amp;
        v.rec[2].imag_pha = y->imag_pha;
        res = &v.rec[2];
        break;
    case 3: // the same record as both operands, a separate result
        y = x;
        res = &v.rec[2];
        break;
    default: break; // in place into the first operand
    }
    x = maybe_null(in, x);
    // If x survived, y must remain the same pointer to keep the shared-operand case intact. If x
    // became null, the two differ and y gets its own draw.
    if (y != x) y = maybe_null(in, y);
    const bool valid = has_arrays(x) && has_arrays(y) && (res == nullptr || has_arrays(res));
    Pts fx, fy;
    int n = 0, m = 0;
    if (valid) {
        // Expected inputs are computed ahead of the call, since the operation converts its
        // operands to I/Q in place and may overwrite them with the result.
        fx = as_iq(*x, v.cap);
        fy = y == x ? fx : as_iq(*y, v.cap);
        n = x->pointNum;
        m = y->pointNum;
    }
    int st = 0;
    switch (op) {
    case 0: st = MATH_complex_add(x, y, res); break;
    case 1: st = MATH_complex_sub(x, y, res); break;
    case 2: st = MATH_complex_mul(x, y, res); break;
    default: st = MATH_complex_div(x, y, res); break;
    }
    if (!valid) {
        KF_CHECK(st == 1);
        return;
    }
    // These checks come before the count comparison, so a call refused for unequal counts must
    // still have converted both operands and set the result's count and mode.
    KF_CHECK(mode_of(*x) == MODE_IQ && mode_of(*y) == MODE_IQ);
    const MATH_DATA_COMPLEX &out = res ? *res : *x;
    KF_CHECK(out.pointNum == n && mode_of(out) == MODE_IQ);
    // Five points against three is refused, and so is one against three: only the second operand
    // can be broadcast.
    if (n != m && m != 1) {
        KF_CHECK(st == 2);
        return;
    }
    KF_CHECK(st == 0);
    for (int i = 0; i < n; ++i) {
        const size_t j = static_cast<size_t>(i);
        const size_t q = m == 1 ? 0 : j;
        const double f = fx.a[j], g = fx.b[j], a = fy.a[q], b = fy.b[q];
        double wa, wb;
        switch (op) {
        case 0: wa = f + a; wb = g + b; break;
        case 1: wa = f - a; wb = g - b; break;
        // For example (1 + 2i)(3 + 4i): f = 1, g = 2, a = 3, b = 4 give 3 - 8 = -5 and 4 + 6 = 10.
        case 2: wa = f * a - g * b; wb = f * b + a * g; break;
        default: {
            const double c = a * a + b * b;
            // Division by exact zero is defined as 0 + 0i instead of an infinity or NaN.
            if (a == 0.0 && b == 0.0) {
                wa = 0.0;
                wb = 0.0;
            } else if (c >= DBL_MIN && c <= DBL_MAX) {
                wa = (a * f + b * g) / c;
                wb = (a * g - b * f) / c;
            } else {
                continue; // the scaled quotient; its accuracy is the unit tests' matter
            }
            break;
        }
        }
        KF_CHECK(same_value(out.real_amp[i], wa) && same_value(out.imag_pha[i], wb));
    }
}

} // namespace

// Standard output is silenced once, before any input runs, because the print step would otherwise
// write to it.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    kfuzz::quiet_stdout();
    return 0;
}

// Each input first builds the three records, then drives a series of steps over them. Contents,
// counts and modes survive from step to step, so an operation also meets what earlier ones left
// behind.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Input in(data, size);
    Vectors v;
    setup(in, v);
    return kfuzz::run_steps(in, 16, [&] {
        switch (in.pick(10)) {
        case 0: create_delete(in); break;
        case 1: create_ext(in, v); break;
        case 2: set_element(in, v); break;
        case 3: convert(in, v, true); break;
        case 4: convert(in, v, false); break;
        case 5: scale_conj(in, v, false); break;
        case 6: scale_conj(in, v, true); break;
        case 7: check_phase(in.real(), in.real()); break;
        // There is no expected text to compare; the step only requires that printing returns for
        // any record, null ones included.
        case 8: MATH_complex_print(maybe_null(in, &v.rec[in.pick(3)])); break;
        default: two_operand(in, v); break;
        }
        // Needed after every step: scale_conj and two_operand can leave a record pointing at
        // another's arrays, and the next step would then alias them unintentionally.
        restore(v);
        if (in.pick(4) == 0) setup(in, v); // fresh records now and then
    });
}
