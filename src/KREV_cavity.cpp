// SPDX-License-Identifier: BSD-3-Clause
/*
 * KREV_cavity.cpp - decay fit, detuning over a pulse, Lorentz-force detuning
 * constant and forward/reflected calibration of a cavity mode.
 */
#include "KREV_cavity.h"

#include "detail/complex_product.h"
#include "detail/cr_math.h"

#include <cmath>
#include <complex>

namespace {

// Complex values are std::complex for their sums, differences and scalings
// (componentwise IEEE operations); every product of two complex values is
// complex_product, every modulus cr_hypot and every argument cr_atan2, so
// that no result depends on the compiler's form of a complex product or on
// the C library.
using cplx = std::complex<double>;
using krevlin::detail::complex_product;
using krevlin::detail::cr_atan2;
using krevlin::detail::cr_exp;
using krevlin::detail::cr_hypot;
using krevlin::detail::cr_log;
using krevlin::detail::cr_sincos;

// exp(-u k) exp(j th) as the model forms it: e cos th + j e sin th.
inline cplx decay_phasor(double e, double th) noexcept
{
    double s = 0.0, c = 0.0;
    cr_sincos(th, &s, &c);
    return cplx(e * c, e * s);
}

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 2.0 * kPi;

// Levenberg-Marquardt of the decay fit: evaluations (passes over the
// samples), the relative step that counts as converged, and the damping
// beyond which no step can lower the sum of squares (its minimum is reached
// to rounding).
constexpr int kDecayMaxEvaluations = 200;
constexpr double kDecayTolerance = 1e-10;
constexpr double kLambdaStart = 1e-3;
constexpr double kLambdaMax = 1e16;

bool all_finite(const double *a, int n) noexcept
{
    for (int i = 0; i < n; ++i) {
        if (!std::isfinite(a[i])) {
            return false;
        }
    }
    return true;
}

/* ------------------------------------------------------------ decay fit */

// Parameters of the decay in samples: V_k = A exp(-u k) exp(j (phi + v k)).
struct Decay {
    double A;
    double phi;
    double u;
    double v;
};

// Sums of one pass at a parameter set: the residual r_k = V_k - A z_k with
// z_k = exp(-u k) exp(j (phi + v k)), and the moments that make the gradient
// and the normal matrix of the model.
struct DecaySums {
    double rss;
    double S0, S1, S2; // sum e_k^2 k^m, e_k = exp(-u k)
    cplx c0, c1;       // sum conj(z_k) r_k k^m
};

DecaySums decay_pass(const double *I, const double *Q, int n, const Decay &p) noexcept
{
    DecaySums s{0.0, 0.0, 0.0, 0.0, cplx(0.0, 0.0), cplx(0.0, 0.0)};
    for (int k = 0; k < n; ++k) {
        const double kk = static_cast<double>(k);
        const double e = cr_exp(-p.u * kk);
        const double th = p.phi + p.v * kk;
        const cplx z = decay_phasor(e, th);
        const cplx r = cplx(I[k], Q[k]) - p.A * z;
        const double e2 = e * e;
        s.rss += std::norm(r);
        s.S0 += e2;
        s.S1 += kk * e2;
        s.S2 += kk * kk * e2;
        const cplx zr = complex_product(std::conj(z), r);
        s.c0 += zr;
        s.c1 += kk * zr;
    }
    return s;
}

// Solves [[a, b], [b, d]] x = (g1, g2). False when singular or not finite.
bool solve2(double a, double b, double d, double g1, double g2, double *x1, double *x2) noexcept
{
    const double det = a * d - b * b;
    if (!(det > 0.0) || !std::isfinite(det)) {
        return false;
    }
    *x1 = (d * g1 - b * g2) / det;
    *x2 = (a * g2 - b * g1) / det;
    return std::isfinite(*x1) && std::isfinite(*x2);
}

// The start: ln|V| fitted by a line weighted by |V|^2 (centred sums), the
// rotation per sample from the argument of sum V_{k+1} conj(V_k), and the
// complex amplitude that fits best for that decay and rotation.
bool decay_start(const double *I, const double *Q, int n, Decay *p) noexcept
{
    double sw = 0.0, swk = 0.0;
    for (int k = 0; k < n; ++k) {
        const double w = I[k] * I[k] + Q[k] * Q[k];
        sw += w;
        swk += w * k;
    }
    if (!(sw > 0.0) || !std::isfinite(sw)) {
        return false;
    }
    const double kbar = swk / sw;
    double swy = 0.0;
    for (int k = 0; k < n; ++k) {
        const double w = I[k] * I[k] + Q[k] * Q[k];
        if (w > 0.0) {
            swy += w * 0.5 * cr_log(w);
        }
    }
    const double ybar = swy / sw;
    double sxx = 0.0, sxy = 0.0;
    for (int k = 0; k < n; ++k) {
        const double w = I[k] * I[k] + Q[k] * Q[k];
        if (w > 0.0) {
            const double dk = k - kbar;
            sxx += w * dk * dk;
            sxy += w * dk * (0.5 * cr_log(w) - ybar);
        }
    }
    if (!(sxx > 0.0)) {
        return false; // one sample alone carries the field
    }
    const double u = -sxy / sxx;

    cplx pp(0.0, 0.0);
    for (int k = 0; k + 1 < n; ++k) {
        pp += complex_product(cplx(I[k + 1], Q[k + 1]), cplx(I[k], -Q[k]));
    }
    const double v = (pp == cplx(0.0, 0.0)) ? 0.0 : cr_atan2(pp.imag(), pp.real());

    cplx num(0.0, 0.0);
    double den = 0.0;
    for (int k = 0; k < n; ++k) {
        const double e = cr_exp(-u * k);
        const cplx z = decay_phasor(e, v * k);
        num += complex_product(std::conj(z), cplx(I[k], Q[k]));
        den += e * e;
    }
    const cplx c = num / den;
    p->A = cr_hypot(c.real(), c.imag());
    p->phi = cr_atan2(c.imag(), c.real());
    p->u = u;
    p->v = v;
    return p->A > 0.0 && std::isfinite(p->A) && std::isfinite(u) && std::isfinite(v);
}

// Levenberg-Marquardt from the start. The normal matrix of the model in
// (A, phi, u, v) splits exactly into the blocks (A, u) and (phi, v):
//   (A, u):   [[S0, -A S1], [-A S1, A^2 S2]]
//   (phi, v): [[A^2 S0, A^2 S1], [A^2 S1, A^2 S2]]
// with the gradient (Re c0, -A Re c1) and (A Im c0, A Im c1).
bool decay_converge(const double *I, const double *Q, int n, Decay *p, DecaySums *sums) noexcept
{
    DecaySums s = decay_pass(I, Q, n, *p);
    if (!std::isfinite(s.rss)) {
        return false;
    }
    double lambda = kLambdaStart;
    const double rateScale = 1.0 / n;
    for (int eval = 1; eval < kDecayMaxEvaluations; ++eval) {
        const double A = p->A;
        const double A2 = A * A;
        const double h11 = s.S0, h12 = -A * s.S1, h22 = A2 * s.S2;
        const double k11 = A2 * s.S0, k12 = A2 * s.S1, k22 = A2 * s.S2;
        const double damp = 1.0 + lambda;
        double dA = 0.0, du = 0.0, dphi = 0.0, dv = 0.0;
        if (!solve2(h11 * damp, h12, h22 * damp, s.c0.real(), -A * s.c1.real(), &dA, &du) ||
            !solve2(k11 * damp, k12, k22 * damp, A * s.c0.imag(), A * s.c1.imag(), &dphi, &dv)) {
            return false;
        }
        const Decay trial{A + dA, p->phi + dphi, p->u + du, p->v + dv};
        const DecaySums t = decay_pass(I, Q, n, trial);
        if (std::isfinite(t.rss) && t.rss <= s.rss) {
            *p = trial;
            s = t;
            lambda = lambda * 0.1 > 1e-12 ? lambda * 0.1 : 1e-12;
            const bool small = std::fabs(dA) <= kDecayTolerance * std::fabs(trial.A) &&
                               std::fabs(dphi) <= kDecayTolerance &&
                               std::fabs(du) <= kDecayTolerance * (std::fabs(trial.u) + rateScale) &&
                               std::fabs(dv) <= kDecayTolerance * (std::fabs(trial.v) + rateScale);
            if (small) {
                *sums = s;
                return true;
            }
        } else {
            lambda *= 10.0;
            if (lambda > kLambdaMax) {
                *sums = s;
                return true; // no step lowers the sum of squares: the minimum to rounding
            }
        }
    }
    return false;
}

/* -------------------------------------------------------------- slopes */

// Least-squares slope over 2h + 1 samples centred on k, per sample.
cplx slope(const double *I, const double *Q, int k, int h) noexcept
{
    cplx s(0.0, 0.0);
    for (int i = 1; i <= h; ++i) {
        s += static_cast<double>(i) * (cplx(I[k + i], Q[k + i]) - cplx(I[k - i], Q[k - i]));
    }
    const double hh = h;
    return s / (hh * (hh + 1.0) * (2.0 * hh + 1.0) / 3.0);
}

/* ---------------------------------------------------- two-column fits */

struct TwoColumn {
    cplx x;
    cplx y;
};

// Least squares t ~ x F + y R over the samples k0 .. k1 - 1, by Gram-Schmidt
// on the columns scaled to unit norm, reorthogonalised once. F(k), R(k), T(k)
// give the samples. False when a column is zero, the reciprocal condition
// number of the scaled design is below KREV_CAVITY_CALIB_MIN_RCOND, or a
// value is not finite.
template <class ColF, class ColR, class Target>
bool fit_two_columns(ColF F, ColR R, Target T, int k0, int k1, TwoColumn *out) noexcept
{
    double nf2 = 0.0, nr2 = 0.0;
    for (int k = k0; k < k1; ++k) {
        nf2 += std::norm(F(k));
        nr2 += std::norm(R(k));
    }
    if (!(nf2 > 0.0) || !(nr2 > 0.0) || !std::isfinite(nf2) || !std::isfinite(nr2)) {
        return false;
    }
    const double nf = std::sqrt(nf2);
    const double nr = std::sqrt(nr2);
    // r12 = q1^H r with q1 = F / nf and r = R / nr, then once more on what is left.
    cplx r12(0.0, 0.0);
    for (int k = k0; k < k1; ++k) {
        r12 += complex_product(std::conj(F(k) / nf), R(k) / nr);
    }
    cplx again(0.0, 0.0);
    for (int k = k0; k < k1; ++k) {
        const cplx q1 = F(k) / nf;
        again += complex_product(std::conj(q1), R(k) / nr - complex_product(q1, r12));
    }
    r12 += again;
    double r22sq = 0.0;
    cplx t1(0.0, 0.0), t2(0.0, 0.0);
    for (int k = k0; k < k1; ++k) {
        const cplx q1 = F(k) / nf;
        const cplx w = R(k) / nr - complex_product(q1, r12);
        const cplx t = T(k);
        r22sq += std::norm(w);
        t1 += complex_product(std::conj(q1), t);
        t2 += complex_product(std::conj(w), t);
    }
    // Singular values of [[1, r12], [0, r22]]: s1^2 + s2^2 = 1 + |r12|^2 + r22^2,
    // s1 s2 = r22.
    const double r22 = std::sqrt(r22sq);
    const double sum2 = 1.0 + std::norm(r12) + r22sq;
    const double disc = sum2 * sum2 - 4.0 * r22sq;
    const double smax = std::sqrt(0.5 * (sum2 + std::sqrt(disc > 0.0 ? disc : 0.0)));
    const double rcond = r22 / (smax * smax);
    if (!(rcond >= KREV_CAVITY_CALIB_MIN_RCOND) || !std::isfinite(rcond)) {
        return false;
    }
    const cplx ys = t2 / r22sq;
    const cplx xs = t1 - complex_product(r12, ys);
    out->x = xs / nf;
    out->y = ys / nr;
    return std::isfinite(out->x.real()) && std::isfinite(out->x.imag()) &&
           std::isfinite(out->y.real()) && std::isfinite(out->y.imag());
}

} // namespace

extern "C" {

int KREV_cavity_decay_fit(const double *I, const double *Q, int pointNum, double dt_s,
                          double *halfBandwidth_Hz, double *detuning_Hz, double *amp0,
                          double *pha0_deg, double *sdHalfBandwidth_Hz,
                          double *sdDetuning_Hz) noexcept
{
    if (I == nullptr || Q == nullptr || halfBandwidth_Hz == nullptr || detuning_Hz == nullptr ||
        amp0 == nullptr || pha0_deg == nullptr) {
        return 1;
    }
    if (pointNum < 4 || !std::isfinite(dt_s) || !(dt_s > 0.0)) {
        return 2;
    }
    if (!all_finite(I, pointNum) || !all_finite(Q, pointNum)) {
        return 3;
    }
    Decay p{};
    DecaySums s{};
    if (!decay_start(I, Q, pointNum, &p) || !decay_converge(I, Q, pointNum, &p, &s)) {
        return 3;
    }
    if (p.A < 0.0) {
        p.A = -p.A;
        p.phi += kPi;
    }
    // Both rates have the variance sigma^2 / (A^2 sum e_k^2 (k - kbar)^2).
    const double kbar = s.S1 / s.S0;
    double spread = 0.0;
    for (int k = 0; k < pointNum; ++k) {
        const double e = cr_exp(-p.u * k);
        const double dk = k - kbar;
        spread += e * e * dk * dk;
    }
    const double sigma2 = s.rss / (2.0 * pointNum - 4.0);
    const double sdRate = std::sqrt(sigma2 / (p.A * p.A * spread)) / (kTwoPi * dt_s);
    const double fh = p.u / (kTwoPi * dt_s);
    const double df = p.v / (kTwoPi * dt_s);
    double ph = std::remainder(p.phi, kTwoPi);
    if (ph == -kPi) {
        ph = kPi;
    }
    const double phDeg = ph * 180.0 / kPi;
    if (!std::isfinite(fh) || !std::isfinite(df) || !std::isfinite(p.A) || !std::isfinite(phDeg) ||
        std::isnan(sdRate)) {
        return 3;
    }
    *halfBandwidth_Hz = fh;
    *detuning_Hz = df;
    *amp0 = p.A;
    *pha0_deg = phDeg;
    if (sdHalfBandwidth_Hz != nullptr) {
        *sdHalfBandwidth_Hz = sdRate;
    }
    if (sdDetuning_Hz != nullptr) {
        *sdDetuning_Hz = sdRate;
    }
    return 0;
}

int KREV_cavity_detuning(const double *probeI, const double *probeQ, const double *fwdI,
                         const double *fwdQ, int pointNum, double dt_s, int derivWindow,
                         double halfBandwidth_Hz, double *halfBandwidthOut_Hz,
                         double *detuningOut_Hz) noexcept
{
    if (probeI == nullptr || probeQ == nullptr || fwdI == nullptr || fwdQ == nullptr ||
        detuningOut_Hz == nullptr) {
        return 1;
    }
    if (pointNum < 4 || !std::isfinite(dt_s) || !(dt_s > 0.0) || derivWindow < 3 ||
        derivWindow % 2 == 0 || derivWindow > pointNum || !std::isfinite(halfBandwidth_Hz) ||
        halfBandwidth_Hz < 0.0) {
        return 2;
    }
    if (!all_finite(probeI, pointNum) || !all_finite(probeQ, pointNum) ||
        !all_finite(fwdI, pointNum) || !all_finite(fwdQ, pointNum)) {
        return 3;
    }
    const double nan = std::nan("");
    const int h = (derivWindow - 1) / 2;
    const bool estimate = halfBandwidth_Hz == 0.0;
    const double wGiven = kTwoPi * halfBandwidth_Hz;
    for (int k = 0; k < pointNum; ++k) {
        double fh = nan;
        double df = nan;
        const cplx V(probeI[k], probeQ[k]);
        const double n = std::norm(V);
        if (k >= h && k < pointNum - h && n > 0.0) {
            const cplx p = complex_product(slope(probeI, probeQ, k, h) / dt_s, std::conj(V));
            const cplx q = complex_product(cplx(fwdI[k], fwdQ[k]), std::conj(V));
            double w = wGiven;
            bool observable = true;
            if (estimate) {
                const double den = 2.0 * q.real() - n;
                observable = std::fabs(den) >= KREV_CAVITY_HALFBW_OBSERVABLE * n;
                w = p.real() / den;
            }
            const double fhk = estimate ? w / kTwoPi : halfBandwidth_Hz;
            const double dfk = (p.imag() - 2.0 * w * q.imag()) / n / kTwoPi;
            // Samples too large to square give no value, in neither output.
            if (observable && std::isfinite(fhk) && std::isfinite(dfk)) {
                fh = fhk;
                df = dfk;
            }
        }
        if (halfBandwidthOut_Hz != nullptr) {
            halfBandwidthOut_Hz[k] = fh;
        }
        detuningOut_Hz[k] = df;
    }
    return 0;
}

int KREV_cavity_lfd_fit(const double *amp, const double *detuning_Hz, int pointNum, double *kLfd,
                        double *detuning0_Hz) noexcept
{
    if (amp == nullptr || detuning_Hz == nullptr || kLfd == nullptr || detuning0_Hz == nullptr) {
        return 1;
    }
    if (pointNum < 1) {
        return 2;
    }
    int used = 0;
    double sx = 0.0, sy = 0.0;
    for (int i = 0; i < pointNum; ++i) {
        const double x = amp[i] * amp[i];
        if (std::isfinite(x) && std::isfinite(detuning_Hz[i])) {
            sx += x;
            sy += detuning_Hz[i];
            ++used;
        }
    }
    if (used < 2) {
        return 3;
    }
    const double xbar = sx / used;
    const double ybar = sy / used;
    double sxx = 0.0, sxy = 0.0;
    for (int i = 0; i < pointNum; ++i) {
        const double x = amp[i] * amp[i];
        if (std::isfinite(x) && std::isfinite(detuning_Hz[i])) {
            const double dx = x - xbar;
            sxx += dx * dx;
            sxy += dx * (detuning_Hz[i] - ybar);
        }
    }
    if (!(sxx > 0.0)) {
        return 3;
    }
    const double slopeFit = sxy / sxx;
    const double K = -slopeFit;
    const double d0 = ybar - slopeFit * xbar;
    if (!std::isfinite(K) || !std::isfinite(d0)) {
        return 3;
    }
    *kLfd = K;
    *detuning0_Hz = d0;
    return 0;
}

int KREV_cavity_calib_fwd_refl(const double *probeI, const double *probeQ, const double *fwdI,
                               const double *fwdQ, const double *reflI, const double *reflQ,
                               int pointNum, double dt_s, int derivWindow,
                               double halfBandwidth_Hz, double detuning_Hz, double *abcd) noexcept
{
    if (probeI == nullptr || probeQ == nullptr || fwdI == nullptr || fwdQ == nullptr ||
        reflI == nullptr || reflQ == nullptr || abcd == nullptr) {
        return 1;
    }
    if (derivWindow < 3 || derivWindow % 2 == 0 || pointNum < 4 ||
        pointNum - 2 < derivWindow || !std::isfinite(dt_s) || !(dt_s > 0.0) ||
        !std::isfinite(halfBandwidth_Hz) || !(halfBandwidth_Hz > 0.0) ||
        !std::isfinite(detuning_Hz)) {
        return 2;
    }
    if (!all_finite(probeI, pointNum) || !all_finite(probeQ, pointNum) ||
        !all_finite(fwdI, pointNum) || !all_finite(fwdQ, pointNum) ||
        !all_finite(reflI, pointNum) || !all_finite(reflQ, pointNum)) {
        return 3;
    }
    const auto F = [=](int k) { return cplx(fwdI[k], fwdQ[k]); };
    const auto R = [=](int k) { return cplx(reflI[k], reflQ[k]); };
    const auto V = [=](int k) { return cplx(probeI[k], probeQ[k]); };
    TwoColumn sum{};
    if (!fit_two_columns(F, R, V, 0, pointNum, &sum)) {
        return 3;
    }
    // The forward wave from the probe: (dV/dt + (w - j dw) V) / (2 w).
    const int h = (derivWindow - 1) / 2;
    const double w = kTwoPi * halfBandwidth_Hz;
    const cplx decay(w, -kTwoPi * detuning_Hz);
    const auto Vf = [=](int k) {
        return (slope(probeI, probeQ, k, h) / dt_s + complex_product(decay, V(k))) / (2.0 * w);
    };
    TwoColumn fwd{};
    if (!fit_two_columns(F, R, Vf, h, pointNum - h, &fwd)) {
        return 3;
    }
    const cplx c = sum.x - fwd.x;
    const cplx d = sum.y - fwd.y;
    const double out[8] = {fwd.x.real(), fwd.x.imag(), fwd.y.real(), fwd.y.imag(),
                           c.real(),     c.imag(),     d.real(),     d.imag()};
    if (!all_finite(out, 8)) {
        return 3;
    }
    for (int i = 0; i < 8; ++i) {
        abcd[i] = out[i];
    }
    return 0;
}

} // extern "C"
