/* SPDX-License-Identifier: BSD-3-Clause */
/*
 * waveform_road.c - one RF channel through the waveform road, as an IOC runs
 * it on every acquisition: raw 16-bit digitiser samples -> I/Q -> amplitude
 * and phase -> window averages.
 *
 * The record is large (five arrays of 65536 samples, about 1.4 MB): an IOC
 * keeps one per channel for its whole life, allocated once. Here the
 * acquisition is synthesised: a carrier at 3/14 of the sampling frequency
 * with a known amplitude and phase.
 */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include "Orvik_signalProcess.h"

#define PI 3.141592653589793

int main(void)
{
    const double amplitude = 12000.0; /* counts */
    const double phase_deg = 40.0;    /* against the demodulation reference */
    ORVIK_struc_RFWaveform *wf;
    int n;

    /* Once per channel: initialise, then set the record's settings. */
    wf = calloc(1, sizeof *wf);
    if (wf == NULL || ORVIK_initRFWaveform(wf, 4096) != 0) {
        fprintf(stderr, "no record\n");
        return 1;
    }
    wf->sampleFreq_MHz = 100.0;   /* digitiser clock */
    wf->sampleDelay_ns = 0.0;     /* time of wfRaw[0] */
    wf->avgStartTime_ns = 1400.0; /* window: samples 140 .. 4059 */
    wf->avgTime_ns = 39200.0;
    wf->ampScale = 5e-5;          /* MV per count */
    wf->phaOffset_deg = 0.0;
    wf->demodCoefIdCur = 0;       /* coefficient of wfRaw[0] */

    /* Every acquisition: fill wfRaw and pointNum ... */
    for (n = 0; n < wf->pointNum; ++n) {
        const double theta = 2.0 * PI * 3.0 * (n % 14) / 14.0;
        wf->wfRaw[n] = (int16_t)lrint(amplitude * cos(theta + phase_deg * PI / 180.0));
    }
    /* ... then demodulate, convert and average. */
    if (ORVIK_RFWaveformDemod(wf) != 0 || ORVIK_RFWaveformIQ2AP(wf) != 0 ||
        ORVIK_RFWaveformAvg(wf) != 0) {
        fprintf(stderr, "the waveform road failed\n");
        free(wf);
        return 1;
    }

    printf("sample 1000: I %d, Q %d, amplitude %.6f MV, phase %.3f deg\n", wf->wfI[1000],
           wf->wfQ[1000], wf->wfAmp[1000], wf->wfPha_deg[1000]);
    printf("window average: I %.0f, Q %.0f, amplitude %.6f MV, phase %.3f deg\n",
           wf->avgDataI, wf->avgDataQ, wf->avgDataAmp, wf->avgDataPha_deg);

    /* A carrier A cos(theta + phi) demodulates to amplitude A, phase -phi. */
    n = fabs(wf->avgDataAmp - amplitude * wf->ampScale) < 2e-4 &&
        fabs(wf->avgDataPha_deg + phase_deg) < 0.02;
    free(wf);
    return n ? 0 : 2;
}
