// SPDX-License-Identifier: BSD-3-Clause
/*
 * demo_calib.cpp - IQ modulator calibration converging over a few rounds, and
 * the circle and cosine fits of the RF common layer on synthetic measurements.
 */
#include "demo_calib.h"

#include "KREV_calib.h"
#include "KREV_fitting.h"
#include "Orvik_calibIQMod.h"
#include "Orvik_required_interface.h"
#include "splitmix_rng.h"

#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace krevlin_tool {

namespace {

constexpr double kPi = 3.141592653589793;

double rad(double deg)
{
    return deg * kPi / 180.0;
}

// The repository's small generator (splitmix64 and Box-Muller), so that the demo
// draws the same noise on every platform and standard library.
class Noise {
public:
    explicit Noise(std::uint64_t seed) : draws_(seed) {}

    double uniform() { return draws_.uniform(); }

    double gauss(double sigma)
    {
        const double u1 = uniform();
        const double u2 = uniform();
        return sigma * std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * kPi * u2);
    }

private:
    krevlin_common::SplitMixRng draws_;
};

/* ------------------------------------------------------------ calibration */

// The modulator of the model: measured = D x K x (drive + o), with
// K = [[ki, -kq], [kq, ki]] and D = [[1, g sin(phi)], [0, g cos(phi)]].
struct Modulator {
    double ki, kq, g, phi_deg, oI, oQ, noise;
};

struct Matrix2 {
    double a11, a12, a21, a22;
};

Matrix2 model_matrix(const Modulator &m)
{
    const double gs = m.g * std::sin(rad(m.phi_deg));
    const double gc = m.g * std::cos(rad(m.phi_deg));
    return {m.ki + gs * m.kq, -m.kq + gs * m.ki, gc * m.kq, gc * m.ki};
}

// How far the measured points are from a pure complex gain applied to the
// desired points: the RMS distance to the best such image k s.
double residual_rms(const double *sI, const double *sQ, const double *mI, const double *mQ, int n,
                    std::complex<double> *gain)
{
    std::complex<double> num = 0.0;
    double den = 0.0;
    for (int i = 0; i < n; ++i) {
        const std::complex<double> s(sI[i], sQ[i]);
        num += std::complex<double>(mI[i], mQ[i]) * std::conj(s);
        den += std::norm(s);
    }
    const std::complex<double> k = num / den;
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        sum += std::norm(std::complex<double>(mI[i], mQ[i]) - k * std::complex<double>(sI[i], sQ[i]));
    }
    *gain = k;
    return std::sqrt(sum / n);
}

// One round's points: a ring of the given radius through the correction in
// force of rec, measured through the modulator with noise.
void measure_ring(ORVIK_struc_calibIQMod &rec, const Modulator &mod, const Matrix2 &M, int points,
                  double radius, Noise &noise)
{
    rec.pno = points;
    for (int i = 0; i < points; ++i) {
        const double t = 2.0 * kPi * i / points;
        const double sI = radius * std::cos(t);
        const double sQ = radius * std::sin(t);
        const double dI = rec.corr_a11_old * sI + rec.corr_a12_old * sQ + rec.offset_I_old;
        const double dQ = rec.corr_a21_old * sI + rec.corr_a22_old * sQ + rec.offset_Q_old;
        const double xI = dI + mod.oI;
        const double xQ = dQ + mod.oQ;
        rec.dataIn_I[i] = sI;
        rec.dataIn_Q[i] = sQ;
        rec.dataOut_I[i] = M.a11 * xI + M.a12 * xQ + noise.gauss(mod.noise);
        rec.dataOut_Q[i] = M.a21 * xI + M.a22 * xQ + noise.gauss(mod.noise);
    }
}

// Image rejection of each round's points (before that round's update) for
// the specified step (full == false) or the full update with step fraction 1.
// Returns false when a fit or a quality figure failed.
bool image_rejection_rounds(const Modulator &mod, int points, double radius, int rounds, bool full,
                            std::uint64_t seed, std::vector<double> &irr)
{
    const Matrix2 M = model_matrix(mod);
    Noise noise(seed);
    ORVIK_struc_calibIQMod rec;
    std::memset(&rec, 0, sizeof rec);
    rec.corr_a11_old = 1.0;
    rec.corr_a22_old = 1.0;
    rec.phaImbalanceScale = 1.0;
    rec.offsetScale = -1.0;
    bool ok = true;
    irr.assign(static_cast<std::size_t>(rounds), 0.0);
    for (int round = 0; round < rounds; ++round) {
        measure_ring(rec, mod, M, points, radius, noise);
        double evm = 0.0, lo = 0.0;
        const int qStatus = KREV_calibIQMod_quality(rec.dataIn_I, rec.dataIn_Q, rec.dataOut_I,
                                                    rec.dataOut_Q, points, &evm,
                                                    &irr[static_cast<std::size_t>(round)], &lo);
        const int status = full ? KREV_calibIQMod_update(&rec, 1.0) : ORVIK_appl_calibIQMod(&rec);
        ok = ok && status == 0 && qStatus == 0;
        rec.corr_a11_old = rec.corr_a11;
        rec.corr_a12_old = rec.corr_a12;
        rec.corr_a21_old = rec.corr_a21;
        rec.corr_a22_old = rec.corr_a22;
        rec.offset_I_old = rec.offset_I;
        rec.offset_Q_old = rec.offset_Q;
    }
    return ok;
}

} // namespace

int demo_calibration_report(std::FILE *out)
{
    // The modulator: 5 % amplitude and 3 degrees phase imbalance, an image
    // rejection of 28.9 dB before any correction.
    const double radius = 0.5;
    const Modulator mod{0.9, 0.2, 1.05, 3.0, 0.01, -0.02, 1e-3 * radius};
    const int points = 16;
    const int rounds = 10;
    const Matrix2 M = model_matrix(mod);
    Noise noise(20240611);

    std::fprintf(out, "IQ modulator calibration\n");
    std::fprintf(out,
                 "  modulator: gain %.4f%+.4fj, amplitude imbalance %.4f, phase imbalance %.3f deg,"
                 " input offset (%.4f, %.4f), noise %.0e rms\n",
                 mod.ki, mod.kq, mod.g, mod.phi_deg, mod.oI, mod.oQ, mod.noise);
    std::fprintf(out,
                 "  drive: ring of %d points of radius %.2f through the correction in force;"
                 " phaImbalanceScale 1, offsetScale -1\n",
                 points, radius);
    std::fprintf(out,
                 "  quality of the points measured in each round (KREV_calibIQMod_quality):"
                 " EVM of the affine fit, image rejection, carrier leakage\n");
    std::fprintf(out, "  %5s %9s %9s %9s %10s %10s %10s %10s %8s %7s %8s\n", "round", "ki", "kq",
                 "ampImb", "phaImb/deg", "offset I", "offset Q", "residual", "EVM/%", "IRR/dB",
                 "LO/dBc");

    ORVIK_struc_calibIQMod rec;
    std::memset(&rec, 0, sizeof rec);
    rec.corr_a11_old = 1.0;
    rec.corr_a22_old = 1.0;
    rec.phaImbalanceScale = 1.0;
    rec.offsetScale = -1.0;

    bool allFitted = true;
    double firstResidual = 0.0;
    double lastResidual = 0.0;
    double firstIrr = 0.0, lastIrr = 0.0, lastLo = 0.0, lastEvm = 0.0;
    double gainAbs = 0.0;
    for (int round = 0; round < rounds; ++round) {
        // The drive is the desired point through the correction in force.
        measure_ring(rec, mod, M, points, radius, noise);
        std::complex<double> gain;
        const double res =
            residual_rms(rec.dataIn_I, rec.dataIn_Q, rec.dataOut_I, rec.dataOut_Q, points, &gain);
        double evm = 0.0, irr = 0.0, lo = 0.0;
        const int qStatus = KREV_calibIQMod_quality(rec.dataIn_I, rec.dataIn_Q, rec.dataOut_I,
                                                    rec.dataOut_Q, points, &evm, &irr, &lo);
        const int status = ORVIK_appl_calibIQMod(&rec);
        allFitted = allFitted && status == 0 && qStatus == 0;
        if (round == 0) {
            firstResidual = res;
            firstIrr = irr;
        }
        lastResidual = res;
        lastIrr = irr;
        lastLo = lo;
        lastEvm = evm;
        gainAbs = std::abs(gain);
        std::fprintf(out, "  %5d %9.6f %9.6f %9.6f %10.5f %10.6f %10.6f %10.2e %8.4f %7.2f %8.2f%s\n",
                     round, rec.int_ki, rec.int_kq, rec.int_ampImbalance, rec.int_phaImbalance_deg,
                     rec.int_offset_I, rec.int_offset_Q, res, evm, irr, lo,
                     status == 0 && qStatus == 0 ? "" : "  (fit failed)");
        // The new correction goes into force for the next round.
        rec.corr_a11_old = rec.corr_a11;
        rec.corr_a12_old = rec.corr_a12;
        rec.corr_a21_old = rec.corr_a21;
        rec.corr_a22_old = rec.corr_a22;
        rec.offset_I_old = rec.offset_I;
        rec.offset_Q_old = rec.offset_Q;
    }
    std::fprintf(out, "  correction in force: [[%.6f, %.6f], [%.6f, %.6f]], offsets (%.6f, %.6f)\n",
                 rec.corr_a11, rec.corr_a12, rec.corr_a21, rec.corr_a22, rec.offset_I,
                 rec.offset_Q);

    // What the noise alone allows one round's points to show. Each element
    // of the fitted matrix has the variance sigma^2 / (N R^2 / 2), so the
    // fitted image term has E|beta|^2 = 2 sigma^2 / (N R^2): a perfectly
    // corrected modulator measures a median IRR of
    // 10 log10(|alpha|^2 N R^2 / (2 ln 2 sigma^2)). The leakage is fitted
    // with the standard error sigma sqrt(2 / N) in magnitude, the EVM is
    // sqrt(2 (N - 3) / N) sigma / (|alpha| R).
    const double s2 = mod.noise * mod.noise;
    const double irrLimit =
        10.0 * std::log10(gainAbs * gainAbs * points * radius * radius / (2.0 * std::log(2.0) * s2));
    const double loLimit = 20.0 * std::log10(mod.noise * std::sqrt(2.0 / points) / (gainAbs * radius));
    const double evmNoise = 100.0 * std::sqrt(2.0 * (points - 3) / points) * mod.noise / (gainAbs * radius);
    std::fprintf(out,
                 "  image rejection %.1f dB -> %.1f dB (noise limit of one round's points about"
                 " %.1f dB); leakage %.1f dBc (noise about %.1f dBc); EVM %.4f %% (noise %.4f %%)\n",
                 firstIrr, lastIrr, irrLimit, lastLo, loLimit, lastEvm, evmNoise);

    // Converged: the image rejection within 10 dB of what the noise lets the
    // points show (the step applies the square root of the fitted amplitude
    // imbalance, so it gets there over a few rounds), the leakage within
    // 15 dB of its noise, the EVM that of the noise alone, and the residual
    // near the noise floor (sqrt(2) sigma for a point's two coordinates).
    const double floor = std::sqrt(2.0) * mod.noise;
    const bool converged = allFitted && lastIrr > irrLimit - 10.0 && lastLo < loLimit + 15.0 &&
                           lastEvm < 2.0 * evmNoise && lastResidual < 2.5 * floor &&
                           lastResidual < firstResidual / 10.0;
    std::fprintf(out, "  residual %.2e -> %.2e (noise floor %.2e): %s\n", firstResidual,
                 lastResidual, floor, converged ? "converged" : "NOT CONVERGED");

    // The same modulator with its gain turned to a loop phase of 50 degrees:
    // the specified step multiplies the correction by the inverse of the
    // fitted imbalance alone, which does not commute with the gain, and
    // diverges for phases between 35.3 and 144.7 degrees; the full update
    // (KREV_calibIQMod_update, step fraction 1) inverts the whole fitted map
    // up to its complex gain and reaches the noise limit in one round. Both
    // see the same noise draws.
    const double theta = 50.0;
    const double kAbs = std::hypot(mod.ki, mod.kq);
    const Modulator turned{kAbs * std::cos(rad(theta)), kAbs * std::sin(rad(theta)), mod.g,
                           mod.phi_deg, mod.oI, mod.oQ, mod.noise};
    const int phaseRounds = 6;
    std::vector<double> irrSpecified, irrFull;
    const bool fittedSpecified =
        image_rejection_rounds(turned, points, radius, phaseRounds, false, 20240612, irrSpecified);
    const bool fittedFull =
        image_rejection_rounds(turned, points, radius, phaseRounds, true, 20240612, irrFull);
    const double irrLimitTurned = 10.0 * std::log10(kAbs * kAbs * points * radius * radius /
                                                    (2.0 * std::log(2.0) * s2));
    std::fprintf(out,
                 "  at a loop phase of %.0f deg (gain %.4f%+.4fj, same imbalance, offsets and"
                 " noise): image rejection per round, dB\n",
                 theta, turned.ki, turned.kq);
    std::fprintf(out, "  %5s %33s %29s\n", "round", "specified (ORVIK_appl_calibIQMod)",
                 "full (KREV_calibIQMod_update)");
    for (int round = 0; round < phaseRounds; ++round) {
        const std::size_t r = static_cast<std::size_t>(round);
        std::fprintf(out, "  %5d %33.2f %29.2f\n", round, irrSpecified[r], irrFull[r]);
    }
    // The full update: every round after the first within 10 dB of the noise
    // limit (the median of one round's points; one draw scatters about it).
    // The specified step: the image grows round by round, ending below where
    // it started.
    bool fullOk = fittedFull;
    for (int round = 1; round < phaseRounds; ++round) {
        fullOk = fullOk && irrFull[static_cast<std::size_t>(round)] > irrLimitTurned - 10.0;
    }
    const bool specifiedDiverges =
        fittedSpecified && irrSpecified.back() < irrSpecified.front();
    std::fprintf(out,
                 "  noise limit about %.1f dB: full update %s in one round; specified step %.1f dB"
                 " -> %.1f dB: %s\n",
                 irrLimitTurned, fullOk ? "reaches it" : "DOES NOT REACH IT", irrSpecified.front(),
                 irrSpecified.back(), specifiedDiverges ? "diverges, as stated" : "DID NOT DIVERGE");
    return converged && fullOk && specifiedDiverges ? 0 : 1;
}

int demo_fits_report(std::FILE *out)
{
    bool ok = true;

    // Circle of a cavity's I/Q response: a noisy cloud, one point in ten
    // thrown outwards and two wild readings far off.
    const double x0 = 0.4, y0 = -0.3, r0 = 1.2, sigma = 0.01;
    const int n = 120;
    Noise noise(77);
    std::vector<double> x, y;
    for (int i = 0; i < n; ++i) {
        const double t = 2.0 * kPi * i / n;
        const double r = (i % 10 == 3) ? r0 * (1.35 + 0.25 * noise.uniform()) : r0;
        x.push_back(x0 + r * std::cos(t) + noise.gauss(sigma));
        y.push_back(y0 + r * std::sin(t) + noise.gauss(sigma));
    }
    x.push_back(6.0);
    y.push_back(5.0);
    x.push_back(-5.0);
    y.push_back(4.0);
    const int total = static_cast<int>(x.size());
    double plain[3] = {0.0, 0.0, 0.0};
    double robust[3] = {0.0, 0.0, 0.0};
    const int sPlain = Orvik_common_fit_circle(x.data(), y.data(), total, plain);
    const int sRobust =
        Orvik_common_fit_circle_opt(x.data(), y.data(), total, robust, 3.0, 3.0, 1.1, 10);
    std::fprintf(out, "Circle fit of %d I/Q points (%d thrown out, 2 wild), noise %.2f rms\n", total,
                 n / 10, sigma);
    std::fprintf(out, "  %-28s %9s %9s %9s\n", "", "centre I", "centre Q", "radius");
    std::fprintf(out, "  %-28s %9.5f %9.5f %9.5f\n", "set", x0, y0, r0);
    std::fprintf(out, "  %-28s %9.5f %9.5f %9.5f\n", "plain fit, every point", plain[0], plain[1],
                 plain[2]);
    std::fprintf(out, "  %-28s %9.5f %9.5f %9.5f\n", "with outlier rejection", robust[0],
                 robust[1], robust[2]);
    // The clean points alone fix centre and radius to about sigma / sqrt(n).
    const double circleTol = 5.0 * sigma / std::sqrt(0.9 * n) * 2.0;
    const bool circleOk = sPlain == 0 && sRobust == 0 && std::fabs(robust[0] - x0) < circleTol &&
                          std::fabs(robust[1] - y0) < circleTol &&
                          std::fabs(robust[2] - r0) < circleTol;
    std::fprintf(out, "  rejection error: %.1e, %.1e, %.1e (limit %.1e): %s\n", robust[0] - x0,
                 robust[1] - y0, robust[2] - r0, circleTol, circleOk ? "ok" : "MISSED");
    ok = ok && circleOk;

    // Phase scan: a detector signal while the phase is stepped in 10 degrees.
    const double amp0 = 0.8, pha0 = 57.3, off0 = 0.25, sigmaScan = 0.005;
    const int pno = 36;
    std::vector<double> pha, value;
    for (int i = 0; i < pno; ++i) {
        const double p = 10.0 * i;
        pha.push_back(p);
        value.push_back(amp0 * std::cos(rad(p - pha0)) + off0 + noise.gauss(sigmaScan));
    }
    double phaOff = 0.0, amp = 0.0, ampOff = 0.0;
    const int sCos = Orvik_common_fitCos(pha.data(), value.data(), pno, &phaOff, &amp, &ampOff);
    // Standard errors: sigma / sqrt(N/2) for the two cosine terms, sigma /
    // sqrt(N) for the offset; six of them are the limits.
    const double eAmp = sigmaScan / std::sqrt(pno / 2.0);
    const double ePha = eAmp / amp0 * 180.0 / kPi;
    const double eOff = sigmaScan / std::sqrt(static_cast<double>(pno));
    const bool cosOk = sCos == 0 && std::fabs(phaOff - pha0) < 6 * ePha &&
                       std::fabs(amp - amp0) < 6 * eAmp && std::fabs(ampOff - off0) < 6 * eOff;
    std::fprintf(out, "Cosine fit of a %d-point phase scan, noise %.3f rms\n", pno, sigmaScan);
    std::fprintf(out, "  %-10s %10s %10s %10s\n", "", "phase/deg", "amplitude", "offset");
    std::fprintf(out, "  %-10s %10.4f %10.5f %10.5f\n", "set", pha0, amp0, off0);
    std::fprintf(out, "  %-10s %10.4f %10.5f %10.5f\n", "fitted", phaOff, amp, ampOff);
    std::fprintf(out, "  %-10s %10.4f %10.5f %10.5f  (limits %.3f, %.4f, %.4f): %s\n", "error",
                 phaOff - pha0, amp - amp0, ampOff - off0, 6 * ePha, 6 * eAmp, 6 * eOff,
                 cosOk ? "ok" : "MISSED");
    ok = ok && cosOk;
    return ok ? 0 : 1;
}

} // namespace krevlin_tool
