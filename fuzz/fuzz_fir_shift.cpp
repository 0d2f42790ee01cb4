// SPDX-License-Identifier: BSD-3-Clause
/*
 * fuzz_fir_shift.cpp - the two FIR filters (every output against its direct
 * sum, the untouched ranges against their guards) and the data shift.
 */
#include "fuzz_support.h"

#include "DSP_filtering.h"
#include "Orvik_required_interface.h"
#include "reference.h"

using kfuzz::Array;
using kfuzz::Input;
using kfuzz::maybe_null;
using kfuzz::same_bits;
using kfuzz::same_value;

namespace {

constexpr int kMaxPoints = 300;
constexpr int kMaxTaps = 70;

// Checks either filter direction with the same refusal rules: null pointers give 1 ahead of the
// counts, and a record shorter than the filter gives 2. Both leave the output as it was.
void fir(Input &in, bool inverse)
{
    const int n = in.pick(8) == 0 ? in.bad_count() : in.range(1, kMaxPoints);
    const int t = in.pick(8) == 0 ? in.bad_count() : in.range(1, kMaxTaps);
    // A refused count still gets a one-element array, so the pointers are valid and the call is
    // judged by its count.
    Array<double> raw(n > 0 ? static_cast<size_t>(n) : 1), coef(t > 0 ? static_cast<size_t>(t) : 1);
    Array<double> out(n > 0 ? static_cast<size_t>(n) : 1);
    if (in.flag()) in.fill(raw); else in.fill_mixed(raw);
    in.fill_mixed(coef);
    for (size_t i = 0; i < out.size(); ++i) out[i] = -12345.678;
    const auto before = out.snapshot();
    const double *rp = maybe_null(in, raw.get());
    const double *cp = maybe_null(in, coef.get());
    double *op = maybe_null(in, out.get());
    const int st = inverse ? DSP_FIR_filter_time_inverse(rp, cp, op, n, t) : DSP_FIR_filter(rp, cp, op, n, t);
    if (!rp || !cp || !op) {
        KF_CHECK(st == 1 && out.same_as(before));
        return;
    }
    if (n < 1 || t < 1 || n < t) {
        KF_CHECK(st == 2 && out.same_as(before));
        return;
    }
    KF_CHECK(st == 0);
    // Every output the literal sum, every other element its guard.
    std::vector<double> want(before.begin(), before.end());
    (inverse ? krevref::fir_inverse : krevref::fir_forward)(raw.get(), coef.get(), want.data(), n, t);
    // want starts as a copy of the guard-filled output, so an element the reference does not write
    // must still hold the guard.
    for (int i = 0; i < n; ++i) KF_CHECK(same_value(out[static_cast<size_t>(i)], want[static_cast<size_t>(i)]));
}

void shift(Input &in, bool orvik)
{
    const int n = in.pick(8) == 0 ? in.bad_count() : in.range(1, kMaxPoints);
    int s;
    switch (in.pick(4)) {
    case 0: s = in.any_int(); break;
    // Aims at the edge where all data leaves the buffer: for n = 5 the shift is 4, 5, 6 or the
    // negatives of these.
    case 1: s = n > 0 ? (in.flag() ? n : -n) + in.range(-1, 1) : 0; break;
    default: s = in.range(-kMaxPoints, kMaxPoints); break;
    }
    Array<double> a(n > 0 ? static_cast<size_t>(n) : 1);
    in.fill(a);
    const auto before = a.snapshot();
    double *p = maybe_null(in, a.get());
    const int st = orvik ? Orvik_common_buffer_shift(p, n, s) : DSP_data_shift(p, n, s);
    if (!p) {
        KF_CHECK(st == 1 && a.same_as(before));
        return;
    }
    if (n < 1) {
        KF_CHECK(st == 2 && a.same_as(before));
        return;
    }
    KF_CHECK(st == 0);
    // Widened because k - s can exceed int: with s = INT_MIN and k = 0 it is 2147483648.
    const long long S = s;
    for (long long k = 0; k < n; ++k) {
        const long long from = k - S;
        // With n = 5 and s = 2, elements 0 and 1 become zero and element 2 takes old element 0; a
        // negative s moves data toward the start.
        const double want = (from >= 0 && from < n) ? before[static_cast<size_t>(from)] : 0.0;
        KF_CHECK(same_bits(a[static_cast<size_t>(k)], want));
    }
}

} // namespace

// Steps share only the input stream, since each one builds its own arrays.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Input in(data, size);
    return kfuzz::run_steps(in, 8, [&] {
        switch (in.pick(4)) {
        case 0: fir(in, false); break;
        case 1: fir(in, true); break;
        case 2: shift(in, false); break;
        default: shift(in, true); break;
        }
    });
}
