// SPDX-License-Identifier: BSD-3-Clause
#include "mpfr_oracle.h"

#include <mpfr.h>

#include <algorithm>
#include <thread>
#include <utility>

namespace krevtest {
namespace {

using Op1 = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);

// Evaluates functions with MPFR and turns the results into a correctly rounded double or a
// distance to a rounding midpoint. The public functions wrap the MPFR call in a lambda; nearest
// runs it at 53 bits under double's exponent range, distance at 320 bits under the range already
// set. hardest_to_round calls midpoint_distance from several threads and sorts the scores. The
// ternary value, which tells on which side of the exact result MPFR rounded, must travel unchanged
// from the call to nearest.
Op1 op_of(Fn f)
{
    switch (f) {
    case Fn::Atan: return mpfr_atan;
    case Fn::Sin: return mpfr_sin;
    case Fn::Cos: return mpfr_cos;
    case Fn::Tan: return mpfr_tan;
    case Fn::Exp: return mpfr_exp;
    case Fn::Log: return mpfr_log;
    case Fn::Log10: return mpfr_log10;
    }
    return mpfr_atan;
}

// IEEE double's exponent range for the duration of one evaluation.
class DoubleRange {
public:
    DoubleRange() : emin_(mpfr_get_emin()), emax_(mpfr_get_emax())
    {
        // MPFR's significands lie in [1/2, 1), so the smallest subnormal, 2^-1074, has exponent
        // -1073 and the largest double has exponent 1024.
        mpfr_set_emin(-1073);
        mpfr_set_emax(1024);
    }
    ~DoubleRange()
    {
        mpfr_set_emin(emin_);
        mpfr_set_emax(emax_);
    }
    DoubleRange(const DoubleRange &) = delete;
    DoubleRange &operator=(const DoubleRange &) = delete;

private:
    mpfr_exp_t emin_;
    mpfr_exp_t emax_;
};

template <class Eval> double nearest(Eval eval)
{
    DoubleRange range;
    mpfr_t r;
    mpfr_init2(r, 53);
    const int t = eval(r);
    // A subnormal keeps fewer than 53 bits and is rounded a second time; t lets MPFR resolve a tie
    // that the first rounding created.
    mpfr_subnormalize(r, mpfr_check_range(r, t, MPFR_RNDN), MPFR_RNDN);
    const double d = mpfr_get_d(r, MPFR_RNDN);
    mpfr_clear(r);
    return d;
}

// |v - m| / ulp, m the midpoint nearest v, at 320 bits.
template <class Eval> double distance(Eval eval)
{
    mpfr_t v, r, u, m;
    mpfr_inits2(320, v, r, u, m, static_cast<mpfr_ptr>(nullptr));
    eval(v);
    mpfr_set(r, v, MPFR_RNDN);
    mpfr_prec_round(r, 53, MPFR_RNDN);
    // ulp of r: 2^(exp(r) - 53)
    mpfr_set_ui_2exp(u, 1, mpfr_get_exp(r) - 53, MPFR_RNDN);
    mpfr_sub(m, v, r, MPFR_RNDN); // |v - r| <= u/2
    mpfr_abs(m, m, MPFR_RNDN);
    mpfr_div(m, m, u, MPFR_RNDN);
    // Counts the midpoint as half an ulp from r: if v is 0.3 ulp from r, the distance is 0.5 - 0.3
    // = 0.2.
    const double d = 0.5 - mpfr_get_d(m, MPFR_RNDN);
    mpfr_clears(v, r, u, m, static_cast<mpfr_ptr>(nullptr));
    return d;
}

// op(r, a, b) of two doubles, rounded to nearest at r's precision.
using Op2 = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t);

int of_two(Op2 op, mpfr_ptr r, double a, double b)
{
    mpfr_t ma, mb;
    mpfr_inits2(53, ma, mb, static_cast<mpfr_ptr>(nullptr));
    mpfr_set_d(ma, a, MPFR_RNDN);
    mpfr_set_d(mb, b, MPFR_RNDN);
    const int t = op(r, ma, mb, MPFR_RNDN);
    mpfr_clears(ma, mb, static_cast<mpfr_ptr>(nullptr));
    return t;
}

} // namespace

const char *fn_name(Fn f)
{
    switch (f) {
    case Fn::Atan: return "atan";
    case Fn::Sin: return "sin";
    case Fn::Cos: return "cos";
    case Fn::Tan: return "tan";
    case Fn::Exp: return "exp";
    case Fn::Log: return "log";
    case Fn::Log10: return "log10";
    }
    return "?";
}

double mpfr_nearest(Fn f, double x)
{
    return nearest([&](mpfr_ptr r) {
        mpfr_t a;
        mpfr_init2(a, 53);
        mpfr_set_d(a, x, MPFR_RNDN);
        const int t = op_of(f)(r, a, MPFR_RNDN);
        mpfr_clear(a);
        return t;
    });
}

double mpfr_nearest_atan2(double y, double x)
{
    return nearest([&](mpfr_ptr r) { return of_two(mpfr_atan2, r, y, x); });
}

double mpfr_nearest_hypot(double x, double y)
{
    return nearest([&](mpfr_ptr r) { return of_two(mpfr_hypot, r, x, y); });
}

double midpoint_distance(Fn f, double x)
{
    return distance([&](mpfr_ptr v) {
        mpfr_t a;
        mpfr_init2(a, 53);
        mpfr_set_d(a, x, MPFR_RNDN);
        op_of(f)(v, a, MPFR_RNDN);
        mpfr_clear(a);
    });
}

double midpoint_distance_atan2(double y, double x)
{
    return distance([&](mpfr_ptr v) { of_two(mpfr_atan2, v, y, x); });
}

std::vector<double> hardest_to_round(Fn f, const std::vector<double> &candidates, std::size_t keep)
{
    std::vector<std::pair<double, double>> scored(candidates.size());
    // hardware_concurrency may return 0, which would leave no worker and nothing scored.
    const unsigned workers = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> pool;
    for (unsigned w = 0; w < workers; ++w) {
        pool.emplace_back([&, w] {
            // Worker w takes i = w, w + workers and so on, so no two threads write the same
            // element and no lock is needed.
            for (std::size_t i = w; i < candidates.size(); i += workers) {
                scored[i] = {midpoint_distance(f, candidates[i]), candidates[i]};
            }
        });
    }
    for (std::thread &t : pool) {
        t.join();
    }
    // The clamp keeps partial_sort inside the vector; pairs compare by distance first, then by
    // argument, so the order doesn't depend on thread timing.
    keep = std::min(keep, scored.size());
    std::partial_sort(scored.begin(), scored.begin() + static_cast<std::ptrdiff_t>(keep), scored.end());
    std::vector<double> out;
    for (std::size_t i = 0; i < keep; ++i) {
        out.push_back(scored[i].second);
    }
    return out;
}

} // namespace krevtest
