#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-3-Clause
"""Writes the sample files of examples/data (run from anywhere; standard library only).

waveform.csv     4200 samples at 100 MHz of a carrier at 3/14 of the sampling
                 frequency (amplitude 12000 counts, phase 40 deg against the
                 demodulation reference of coefficient index 0, DC offset 150,
                 noise 30 counts rms), columns time_ns,raw
waveform.bin     8192 samples of the same kind (amplitude 9000, phase -75 deg
                 against coefficient index 3), 16-bit little-endian
waveform_iq.txt  1000 samples of a carrier at 1/4 of the sampling frequency
                 (I 5000, Q -3000 counts, offset -40, noise 20), one per line
calib.csv        16 points on a ring of radius 0.5 sent to an IQ modulator
                 (gain 0.9+0.2j, amplitude imbalance 1.05, phase imbalance
                 3 deg, input offset (0.01, -0.02), noise 1e-4) and measured
circle.csv       60 I/Q points on a circle (centre (0.4, -0.3), radius 1.2,
                 noise 0.01) and 5 outliers, columns I,Q
phase_scan.csv   a 36-point phase scan, power = 0.8 cos(phase - 57.3 deg) +
                 0.25, noise 0.005
"""
import math
import os
import random
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
STEP = 2.0 * math.pi * 3.0 / 14.0


def clip16(v):
    return max(-32768, min(32767, int(round(v))))


def carrier(n, amp, pha_deg, index, offset, noise, rng):
    phi = math.radians(pha_deg)
    return [clip16(amp * math.cos(((index + i) % 14) * STEP + phi) + offset + rng.gauss(0.0, noise))
            for i in range(n)]


def main():
    rng = random.Random(20240611)

    raw = carrier(4200, 12000.0, 40.0, 0, 150.0, 30.0, rng)
    with open(os.path.join(HERE, "waveform.csv"), "w") as f:
        f.write("time_ns,raw\n")
        for i, v in enumerate(raw):
            f.write("%d,%d\n" % (10 * i, v))

    raw = carrier(8192, 9000.0, -75.0, 3, -60.0, 25.0, rng)
    with open(os.path.join(HERE, "waveform.bin"), "wb") as f:
        f.write(struct.pack("<%dh" % len(raw), *raw))

    with open(os.path.join(HERE, "waveform_iq.txt"), "w") as f:
        f.write("# IQ-sampled carrier at 1/4 of the sampling frequency: I 5000, Q -3000 counts\n")
        for n in range(1000):
            t = n * math.pi / 2.0
            f.write("%d\n" % clip16(5000.0 * math.cos(t) - 3000.0 * math.sin(t) - 40.0
                                    + rng.gauss(0.0, 20.0)))

    ki, kq, g, phi, oi, oq, sigma = 0.9, 0.2, 1.05, math.radians(3.0), 0.01, -0.02, 1e-4
    a, b = ki + g * math.sin(phi) * kq, -kq + g * math.sin(phi) * ki
    c, d = g * math.cos(phi) * kq, g * math.cos(phi) * ki
    with open(os.path.join(HERE, "calib.csv"), "w") as f:
        f.write("sent_I,sent_Q,measured_I,measured_Q\n")
        for i in range(16):
            t = 2.0 * math.pi * i / 16
            si, sq = 0.5 * math.cos(t), 0.5 * math.sin(t)
            xi, xq = si + oi, sq + oq
            mi = a * xi + b * xq + rng.gauss(0.0, sigma)
            mq = c * xi + d * xq + rng.gauss(0.0, sigma)
            f.write("%.9f,%.9f,%.9f,%.9f\n" % (si, sq, mi, mq))

    with open(os.path.join(HERE, "circle.csv"), "w") as f:
        f.write("I,Q\n")
        for i in range(60):
            t = 2.0 * math.pi * i / 60
            f.write("%.6f,%.6f\n" % (0.4 + 1.2 * math.cos(t) + rng.gauss(0.0, 0.01),
                                     -0.3 + 1.2 * math.sin(t) + rng.gauss(0.0, 0.01)))
        for x, y in ((6.0, 5.0), (-5.0, 4.0), (2.3, 1.6), (-1.3, -2.4), (0.4, 1.9)):
            f.write("%.6f,%.6f\n" % (x, y))

    with open(os.path.join(HERE, "phase_scan.csv"), "w") as f:
        f.write("phase_deg,power\n")
        for i in range(36):
            p = 10.0 * i
            f.write("%g,%.6f\n" % (p, 0.8 * math.cos(math.radians(p - 57.3)) + 0.25
                                   + rng.gauss(0.0, 0.005)))


if __name__ == "__main__":
    main()
