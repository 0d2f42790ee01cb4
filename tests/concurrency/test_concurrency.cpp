// SPDX-License-Identifier: BSD-3-Clause
/*
 * test_concurrency.cpp - the library is reentrant on distinct records.
 *
 * Each of N threads (8 by default) runs, several times over, the waveform
 * road (init, demodulation, amplitude and phase, window average, analog
 * scaling and average), the fits (circle with outlier rejection, its kept
 * points and its conditioning, cosine,
 * index-axis polynomial, derivative), the IQ modulator calibration and the
 * solver (square and least squares) on records and arrays of its own, with
 * data of its own. All threads start together. Every result is compared bit
 * for bit with the same work done on a single thread beforehand.
 *
 * Built against the shared object; under the `tsan` preset ThreadSanitizer
 * reports any data race inside the library (and the test fails on it).
 */
#include "KREV_checks.h"
#include "MATH_linear_equations.h"
#include "MATH_matrix_computation.h"
#include "Orvik_calibIQMod.h"
#include "Orvik_required_interface.h"
#include "Orvik_signalProcess.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

/** Everything one unit of work produces, as bytes to compare. */
struct Results {
    std::vector<unsigned char> bytes;
    void add(const void *p, size_t n)
    {
        const unsigned char *b = static_cast<const unsigned char *>(p);
        bytes.insert(bytes.end(), b, b + n);
    }
    void add(double v) { add(&v, sizeof v); }
    void add(int v) { add(&v, sizeof v); }
};

constexpr int kPoints = 8192;  // samples of the waveform road per acquisition
constexpr int kCircle = 360;
constexpr int kRounds = 3;

/** The work of one thread with seed `seed`; the records are the thread's own. */
Results work(unsigned seed, ORVIK_struc_RFWaveform &rf, ORVIK_struc_analogWaveform &an,
             ORVIK_struc_calibIQMod &cal)
{
    std::mt19937 gen(seed);
    std::normal_distribution<double> noise(0.0, 1.0);
    std::uniform_real_distribution<double> uni(-1.0, 1.0);
    Results r;

    // The waveform road.
    r.add(ORVIK_initRFWaveform(&rf, kPoints));
    rf.sampleFreq_MHz = 100.0 + seed;
    rf.sampleDelay_ns = 10.0 * (seed % 5);
    rf.avgStartTime_ns = 500.0 + seed;
    rf.avgTime_ns = 20000.0;
    rf.ampScale = 1.0 + 0.01 * seed;
    rf.phaOffset_deg = 3.0 * seed;
    rf.demodCoefIdCur = static_cast<int32_t>(seed % 14);
    const double amp = 15000.0 + 100.0 * seed, pha = 0.2 * seed;
    for (int n = 0; n < kPoints; ++n) {
        const double v = amp * std::cos(n * 3.0 * 3.141592653589793 / 7.0 + pha) + 40.0 * noise(gen);
        rf.wfRaw[n] = static_cast<int16_t>(std::lround(v));
    }
    r.add(ORVIK_RFWaveformDemod(&rf));
    r.add(ORVIK_RFWaveformIQ2AP(&rf));
    r.add(ORVIK_RFWaveformAvg(&rf));
    r.add(rf.wfI, sizeof(int16_t) * kPoints);
    r.add(rf.wfQ, sizeof(int16_t) * kPoints);
    r.add(rf.wfAmp, sizeof(double) * kPoints);
    r.add(rf.wfPha_deg, sizeof(double) * kPoints);
    r.add(rf.avgDataI);
    r.add(rf.avgDataQ);
    r.add(rf.avgDataAmp);
    r.add(rf.avgDataPha_deg);
    int wStart = -1;
    int wLength = -1;
    r.add(KREV_RFWaveformWindow(&rf, kPoints, &wStart, &wLength));
    r.add(wStart);
    r.add(wLength);

    r.add(ORVIK_initAnalogWaveform(&an, kPoints));
    an.sampleFreq_MHz = 250.0;
    an.avgStartTime_ns = 100.0;
    an.avgTime_ns = 4000.0 + seed;
    an.ampScale = 0.5 + seed;
    std::memcpy(an.wfRaw, rf.wfRaw, sizeof(int16_t) * kPoints);
    r.add(ORVIK_analogWaveformScale(&an));
    r.add(ORVIK_analogWaveformAvg(&an));
    r.add(an.wfAmp, sizeof(double) * kPoints);
    r.add(an.avgData);

    // The fits: a noisy I/Q circle with outliers, a phase scan, a series.
    std::vector<double> x(kCircle), y(kCircle);
    for (int i = 0; i < kCircle; ++i) {
        const double t = 2.0 * 3.141592653589793 * i / kCircle;
        const double k = (i % 37 == 0) ? 1.6 : 1.0;
        x[i] = 3.0 + seed + k * 50.0 * std::cos(t) + 0.2 * noise(gen);
        y[i] = -2.0 + k * 50.0 * std::sin(t) + 0.2 * noise(gen);
    }
    double circle[3] = {0, 0, 0};
    r.add(Orvik_common_fit_circle_opt(x.data(), y.data(), kCircle, circle, 3.0, 3.0, 1.2, 5));
    r.add(circle, sizeof circle);
    // The verdicts on the same points: the kept points and the conditioning.
    std::vector<unsigned char> kept(kCircle, 0);
    int keptNum = 0;
    double rcond = 0.0;
    r.add(KREV_fit_circle_opt_kept(x.data(), y.data(), kCircle, circle, 3.0, 3.0, 1.2, 5,
                                   kept.data(), &keptNum));
    r.add(kept.data(), kept.size());
    r.add(keptNum);
    r.add(KREV_fit_conditioning(x.data(), y.data(), kCircle, KREV_FIT_MODEL_CIRCLE, &rcond));
    r.add(rcond);

    std::vector<double> ph(36), val(36);
    for (int i = 0; i < 36; ++i) {
        ph[i] = -180.0 + 10.0 * i;
        val[i] = 2.0 * std::cos((ph[i] - 20.0 - seed) * 3.141592653589793 / 180.0) + 0.5 + 0.01 * noise(gen);
    }
    double cosOut[3] = {0, 0, 0};
    r.add(Orvik_common_fitCos(ph.data(), val.data(), 36, &cosOut[0], &cosOut[1], &cosOut[2]));
    r.add(cosOut, sizeof cosOut);

    std::vector<double> series(2048), der(2048, 0.0);
    for (int i = 0; i < 2048; ++i) series[i] = 0.001 * i * i + seed * std::sin(0.01 * i) + 0.1 * noise(gen);
    double coef[4] = {0, 0, 0, 0};
    r.add(Orvik_common_poly_fit(series.data(), 2048, 3, coef));
    r.add(coef, sizeof coef);
    r.add(Orvik_common_mea_derivative(series.data(), der.data(), 1e-3, 2048));
    r.add(der.data(), sizeof(double) * der.size());

    // The calibration: a modulator of the thread's own, points on a ring.
    std::memset(&cal, 0, sizeof cal);
    cal.pno = 64;
    const double a = 1.02 + 0.001 * seed, b = 0.05, c = -0.03, d = 0.97, ko = 0.01 * seed, lo = -0.02;
    for (int i = 0; i < cal.pno; ++i) {
        const double t = 2.0 * 3.141592653589793 * i / cal.pno;
        cal.dataIn_I[i] = 0.8 * std::cos(t);
        cal.dataIn_Q[i] = 0.8 * std::sin(t);
        cal.dataOut_I[i] = a * cal.dataIn_I[i] + b * cal.dataIn_Q[i] + ko + 1e-4 * noise(gen);
        cal.dataOut_Q[i] = c * cal.dataIn_I[i] + d * cal.dataIn_Q[i] + lo + 1e-4 * noise(gen);
    }
    cal.corr_a11_old = cal.corr_a22_old = 1.0;
    cal.phaImbalanceScale = cal.offsetScale = 1.0;
    r.add(ORVIK_appl_calibIQMod(&cal));
    r.add(&cal.int_ki, sizeof(double) * 12);

    // The solver: a square system (factored in place) and a least-squares one.
    const int n = 24, m = 120;
    std::vector<double> A(static_cast<size_t>(n) * n), bsq(n), xsq(n);
    for (double &v : A) v = uni(gen);
    for (int i = 0; i < n; ++i) A[static_cast<size_t>(i) * n + i] += 4.0;
    for (double &v : bsq) v = uni(gen);
    MATH_DATA_MATRIX Am;
    r.add(MATH_matrix_create_ext(&Am, n, n, A.data()));
    r.add(MATH_linear_equations_solver(&Am, bsq.data(), xsq.data()));
    r.add(xsq.data(), sizeof(double) * n);
    r.add(A.data(), sizeof(double) * A.size());

    std::vector<double> D(static_cast<size_t>(m) * 6), bls(m), xls(6);
    for (double &v : D) v = uni(gen);
    for (double &v : bls) v = uni(gen);
    MATH_DATA_MATRIX Dm;
    r.add(MATH_matrix_create_ext(&Dm, m, 6, D.data()));
    r.add(MATH_linear_equations_solver(&Dm, bls.data(), xls.data()));
    r.add(xls.data(), sizeof(double) * 6);
    return r;
}

struct Records {
    std::unique_ptr<ORVIK_struc_RFWaveform> rf{new ORVIK_struc_RFWaveform};
    std::unique_ptr<ORVIK_struc_analogWaveform> an{new ORVIK_struc_analogWaveform};
    std::unique_ptr<ORVIK_struc_calibIQMod> cal{new ORVIK_struc_calibIQMod};
};

} // namespace

int main(int argc, char **argv)
{
    const int threads = argc > 1 ? std::atoi(argv[1]) : 8;
    if (threads < 1 || threads > 64) {
        std::fprintf(stderr, "usage: %s [THREADS 1..64]\n", argv[0]);
        return 2;
    }

    // The single-threaded reference, thread by thread.
    std::vector<Results> reference(static_cast<size_t>(threads));
    {
        Records rec;
        for (int t = 0; t < threads; ++t) {
            reference[static_cast<size_t>(t)] = work(static_cast<unsigned>(t + 1), *rec.rf, *rec.an, *rec.cal);
        }
    }

    // All threads at once, each on records of its own, several rounds each.
    std::vector<Records> recs(static_cast<size_t>(threads));
    std::vector<int> mismatches(static_cast<size_t>(threads), 0);
    std::atomic<int> ready{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            const size_t k = static_cast<size_t>(t);
            ready.fetch_add(1);
            while (ready.load() < threads) {
                std::this_thread::yield();
            }
            for (int round = 0; round < kRounds; ++round) {
                const Results got = work(static_cast<unsigned>(t + 1), *recs[k].rf, *recs[k].an, *recs[k].cal);
                if (got.bytes != reference[k].bytes) {
                    ++mismatches[k];
                }
            }
        });
    }
    for (std::thread &th : pool) {
        th.join();
    }

    int failed = 0;
    for (int t = 0; t < threads; ++t) {
        if (mismatches[static_cast<size_t>(t)] != 0) {
            std::printf("thread %d: %d of %d rounds differ from the single-threaded run\n", t,
                        mismatches[static_cast<size_t>(t)], kRounds);
            ++failed;
        }
    }
    std::printf("%d threads x %d rounds, %zu bytes of results per round compared bit for bit\n",
                threads, kRounds, reference[0].bytes.size());
    std::printf("%d passed, %d failed\n", threads - failed, failed);
    return failed == 0 ? 0 : 1;
}
