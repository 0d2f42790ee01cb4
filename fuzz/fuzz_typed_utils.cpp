// SPDX-License-Identifier: BSD-3-Clause
/*
 * fuzz_typed_utils.cpp - the typed statistics of 16-bit and double arrays
 * (against their direct formulas and 16-bit rules), the word splitting, the
 * decimation, stringReplace and getSystemTime.
 */
#include "fuzz_support.h"

#include "Krevlin_misc.h"
#include "MathLib_dataProcess_bitCalc.h"
#include "MathLib_dataProcess_statistics.h"

using kfuzz::Array;
using kfuzz::Input;
using kfuzz::maybe_null;
using kfuzz::same_bits;
using kfuzz::same_value;

namespace {

// Longest array used. Larger counts may still be drawn, and the functions below decide whether
// they can be passed on.
constexpr int kMaxPoints = 400;

// The 16-bit conversion expected of the library: truncation toward zero, with INT16_MIN for
// anything out of range. -2.7 gives -2, 32767.9 gives 32767 and 32768 gives -32768. The negated
// test also catches NaN, for which both comparisons are false.
int16_t to16(double v)
{
    const double t = std::trunc(v);
    if (!(t >= -32768.0 && t <= 32767.0)) return INT16_MIN;
    return static_cast<int16_t>(t);
}

// Calls the six statistics on one array and recomputes them with plain loops. Null or a count <= 0
// must give 0 from each of them.
void short_stats(Input &in)
{
    const int n = in.pick(6) == 0 ? in.any_int() : in.range(1, kMaxPoints);
    const bool real = n >= 1 && n <= kMaxPoints;
    Array<int16_t> a(real ? static_cast<size_t>(n) : 1);
    // A constant array reaches edges that mixed data rarely does: filled with -32768, its rms is
    // 32768, which to16 turns into -32768.
    if (in.pick(4) == 0) {
        const int16_t v = in.sample();
        for (size_t i = 0; i < a.size(); ++i) a[i] = v;
    } else {
        in.fill(a);
    }
    // A count the functions do not test against the array: only refused ones
    // (with any array or none) or the array's own length.
    if (!real && n > 0) return;
    const int16_t *p = maybe_null(in, a.get());
    const int16_t avg = MATHLIB_avg_short(p, n), mx = MATHLIB_max_short(p, n),
                  mn = MATHLIB_min_short(p, n), ma = MATHLIB_max_abs_short(p, n),
                  sd = MATHLIB_std_short(p, n), rms = MATHLIB_rms_short(p, n);
    if (p == nullptr || n <= 0) {
        KF_CHECK(avg == 0 && mx == 0 && mn == 0 && ma == 0 && sd == 0 && rms == 0);
        return;
    }
    double sum = 0.0, sq = 0.0;
    int16_t wmx = a[0], wmn = a[0];
    // -32768 has no positive 16-bit counterpart: negated as int and cast back, it is -32768 again.
    // It therefore loses to any other magnitude, so {-32768, 5} gives 5.
    int16_t wma = static_cast<int16_t>(a[0] < 0 ? -a[0] : a[0]);
    for (int i = 0; i < n; ++i) {
        const int16_t v = a[static_cast<size_t>(i)];
        sum += v;
        sq += static_cast<double>(v) * v;
        if (v > wmx) wmx = v;
        if (v < wmn) wmn = v;
        const int16_t av = static_cast<int16_t>(v < 0 ? -v : v);
        if (av > wma) wma = av;
    }
    const int16_t wavg = to16(sum / n);
    double dev = 0.0;
    for (int i = 0; i < n; ++i) {
        // Deviations are taken from the truncated average, not the exact mean. For {1, 2} the
        // average is 1, so dev is 1 rather than 0.5.
        const double e = static_cast<double>(a[static_cast<size_t>(i)]) - wavg;
        dev += e * e;
    }
    KF_CHECK(avg == wavg && mx == wmx && mn == wmn && ma == wma);
    KF_CHECK(sd == to16(std::sqrt(dev / n)) && rms == to16(std::sqrt(sq / n)));
}

// The double counterpart. Results are compared exactly, without a tolerance, so the loops must add
// in index order: another order could round differently.
void double_stats(Input &in)
{
    const int n = in.pick(6) == 0 ? in.any_int() : in.range(1, kMaxPoints);
    const bool real = n >= 1 && n <= kMaxPoints;
    Array<double> a(real ? static_cast<size_t>(n) : 1);
    if (in.flag()) in.fill(a); else in.fill_mixed(a);
    if (!real && n > 0) return;
    const double *p = maybe_null(in, a.get());
    const double avg = MATHLIB_avg_double(p, n), mx = MATHLIB_max_double(p, n),
                 mn = MATHLIB_min_double(p, n), ma = MATHLIB_max_abs_double(p, n),
                 sd = MATHLIB_std_double(p, n), rms = MATHLIB_rms_double(p, n);
    if (p == nullptr || n <= 0) {
        // Comparing bits demands positive zero; -0.0 would fail.
        KF_CHECK(same_bits(avg, 0.0) && same_bits(mx, 0.0) && same_bits(mn, 0.0));
        KF_CHECK(same_bits(ma, 0.0) && same_bits(sd, 0.0) && same_bits(rms, 0.0));
        return;
    }
    // Starting from a[0] decides how NaN behaves, as comparisons with it are false: {NaN, 3} keeps
    // NaN, while {3, NaN} gives 3.
    double sum = 0.0, sq = 0.0, wmx = a[0], wmn = a[0], wma = std::fabs(a[0]);
    for (int i = 0; i < n; ++i) {
        const double v = a[static_cast<size_t>(i)];
        sum += v;
        sq += v * v;
        if (v > wmx) wmx = v;
        if (v < wmn) wmn = v;
        if (std::fabs(v) > wma) wma = std::fabs(v);
    }
    const double m = sum / n;
    double dev = 0.0;
    for (int i = 0; i < n; ++i) {
        const double e = a[static_cast<size_t>(i)] - m;
        dev += e * e;
    }
    KF_CHECK(same_value(avg, m) && same_value(rms, std::sqrt(sq / n)) && same_value(sd, std::sqrt(dev / n)));
    // Ties keep the earlier element, whose sign of zero may differ.
    KF_CHECK(same_value(mx, wmx) || (mx == wmx));
    KF_CHECK(same_value(mn, wmn) || (mn == wmn));
    // No allowance for ties is needed here, because fabs clears the sign of zero.
    KF_CHECK(same_value(ma, wma));
}

// Splits 32-bit words into signed high and low halves. Either output may be left out, but leaving
// out both is refused with -1.
void split(Input &in)
{
    const int n = in.pick(6) == 0 ? in.any_int() : in.range(1, kMaxPoints);
    const bool real = n >= 1 && n <= kMaxPoints;
    if (!real && n > 0) return;
    Array<uint32_t> w(real ? static_cast<size_t>(n) : 1);
    for (size_t i = 0; i < w.size(); ++i) w[i] = in.pick(4) == 0 ? 0x80000000u : in.u32();
    Array<int16_t> hi(w.size()), lo(w.size());
    // Marker that shows whether a half was written when its pointer was null or the call was
    // refused.
    for (size_t i = 0; i < w.size(); ++i) hi[i] = lo[i] = 12345;
    const auto hb = hi.snapshot(), lb = lo.snapshot();
    const uint32_t *wp = maybe_null(in, w.get());
    int16_t *hp = in.pick(4) == 0 ? nullptr : hi.get();
    int16_t *lp = in.pick(4) == 0 ? nullptr : lo.get();
    const int st = MATHLIB_u32ToShortArray(wp, n, hp, lp);
    if (!wp || n <= 0 || (!hp && !lp)) {
        KF_CHECK(st == -1 && hi.same_as(hb) && lo.same_as(lb));
        return;
    }
    KF_CHECK(st == 0);
    for (int i = 0; i < n; ++i) {
        const size_t k = static_cast<size_t>(i);
        const uint16_t h = static_cast<uint16_t>(w[k] >> 16), l = static_cast<uint16_t>(w[k] & 0xFFFFu);
        int16_t hs, ls;
        // Copying the bytes keeps the bit pattern without converting an out-of-range value:
        // 0x8001FFFF gives -32767 for the high half and -1 for the low one.
        std::memcpy(&hs, &h, 2);
        std::memcpy(&ls, &l, 2);
        KF_CHECK(hp ? hi[k] == hs : hi[k] == 12345);
        KF_CHECK(lp ? lo[k] == ls : lo[k] == 12345);
    }
}

// Picks the samples at off, off + every, and so on. A count of 0 or below is not an error here:
// with valid pointers, offset and step the status is 0 and nothing is picked.
void decimate(Input &in)
{
    const int n = in.pick(6) == 0 ? in.any_int() : in.range(0, kMaxPoints);
    int off, every;
    switch (in.pick(4)) {
    case 0: off = in.any_int(); break;
    case 1: off = in.range(0, 5); break;
    default: off = in.range(-1, kMaxPoints + 1); break;
    }
    switch (in.pick(4)) {
    case 0: every = in.any_int(); break;
    case 1: every = in.range(1, 5); break;
    default: every = in.range(-1, kMaxPoints + 1); break;
    }
    // data must hold pointNum samples whenever something is picked from it.
    const bool real = n >= 0 && n <= kMaxPoints;
    // A count larger than the array can be passed only if nothing would be read, so the
    // combinations that would pick a sample are dropped.
    if (!real && n > 0 && off >= 0 && off < n && every > 0) return;
    Array<int16_t> a(real && n > 0 ? static_cast<size_t>(n) : 1);
    in.fill(a);
    // The division rounds up: n 10, off 1, every 4 gives (9 + 3) / 4 = 3 picks, at 1, 5 and 9.
    // long long is needed because adding an every near INT_MAX would overflow int.
    const long long picks = (n > off && off >= 0 && every > 0) ? (static_cast<long long>(n) - off + every - 1) / every : 0;
    const bool inPlace = in.pick(4) == 0;
    Array<int16_t> sub(picks > 0 ? static_cast<size_t>(picks) : 1);
    for (size_t i = 0; i < sub.size(); ++i) sub[i] = 4321;
    const auto data = a.snapshot();
    const auto sb = sub.snapshot();
    const int16_t *dp = maybe_null(in, a.get());
    // In place, a pick is stored at or before the index it came from, so front-to-back copying
    // works. The check still needs the snapshot, as early elements get overwritten.
    int16_t *sp = inPlace ? a.get() : maybe_null(in, sub.get());
    const int st = MATHLIB_getEveryNSubArray(dp, n, sp, off, every);
    if (!dp || !sp || off < 0 || every <= 0) {
        KF_CHECK(st == -1 && sub.same_as(sb) && a.same_as(data));
        return;
    }
    KF_CHECK(st == 0);
    const int16_t *res = inPlace ? a.get() : sub.get();
    for (long long k = 0; k < picks; ++k) KF_CHECK(res[k] == data[static_cast<size_t>(off + k * every)]);
    if (!inPlace && picks == 0) KF_CHECK(sub.same_as(sb));
}

// Replaces one character in a C string and compares it with a model built on std::string.
void replace(Input &in)
{
    std::string s = in.text(300);
    const char src = static_cast<char>(in.pick(3) == 0 ? 0 : in.byte());
    const char des = static_cast<char>(in.pick(4) == 0 ? 0 : in.pick(4) == 0 ? src : static_cast<char>(in.byte()));
    // Holds the whole text, including NULs inside it; the string the library sees ends at the
    // first of them.
    Array<char> buf(s.size() + 1);
    std::memcpy(buf.get(), s.c_str(), s.size() + 1);
    const bool null = in.pick(10) == 0;
    stringReplace(null ? nullptr : buf.get(), src, des);
    if (null) return;
    // Keeps the part before the first NUL: "ab", NUL, "cd" gives "ab" and a len of 2.
    std::string want = s.substr(0, std::strlen(s.c_str()));
    const size_t len = want.size();
    if (src != '\0' && src != des) {
        for (size_t i = 0; i < len; ++i) {
            if (want[i] == src) {
                want[i] = des;
                // Replacing with NUL ends the string, so later matches stay: "abcb" with b
                // replaced becomes "a", NUL, "cb".
                if (des == '\0') break;
            }
        }
    }
    // Compares the full original length, so bytes behind a newly written NUL are checked as well.
    KF_CHECK(std::memcmp(buf.get(), want.data(), len) == 0);
    KF_CHECK(buf[len] == '\0');
}

void system_time()
{
    const char *t = getSystemTime();
    // The expected form is that of ctime: 24 characters followed by a newline.
    KF_CHECK(t != nullptr && std::strlen(t) == 25 && t[24] == '\n');
}

} // namespace

// Runs up to eight independent steps per input; a failed check aborts the process at once.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Input in(data, size);
    return kfuzz::run_steps(in, 8, [&] {
        switch (in.pick(6)) {
        case 0: short_stats(in); break;
        case 1: double_stats(in); break;
        case 2: split(in); break;
        case 3: decimate(in); break;
        case 4: replace(in); break;
        default:
            // Kept rare because the call takes nothing from the input, so repeating it explores
            // little.
            if (in.pick(16) == 0) system_time();
            break;
        }
    });
}
