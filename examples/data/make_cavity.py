#!/usr/bin/python3
# SPDX-License-Identifier: BSD-3-Clause
"""Writes examples/data/cavity.txt, a simulated superconducting cavity pulse
(krevlin.cavity.simulate; numpy), run from the source tree as

    PYTHONPATH=python /usr/bin/python3 examples/data/make_cavity.py

dt 1 us; half-bandwidth 130 Hz; detuning 20 Hz at zero field with a
Lorentz-force constant of 0.3 Hz/MV^2 (mechanical time constant 0: the static
model); a forward wave of 6 MV (the field rises towards 12 MV) for the
first 1200 samples, then off for 800 samples of decay; forward and reflected
channels distorted by a = 1.1 - 0.05j, b = 0.03 + 0.02j, c = -0.04 + 0.01j,
d = 0.95 + 0.1j; noise 1e-4 MV on each component. Columns probe_I, probe_Q,
fwd_I, fwd_Q, refl_I, refl_Q (MV), whitespace-separated, round-trip digits.
"""
import os

import numpy as np

from krevlin import cavity

HERE = os.path.dirname(os.path.abspath(__file__))


def main():
    rng = np.random.default_rng(21)
    dt, n_pulse, n_decay = 1e-6, 1200, 800
    drive = np.concatenate([np.full(n_pulse, 6.0 + 0j), np.zeros(n_decay)])
    probe, _ = cavity.simulate(drive, dt, 130.0, 20.0, k_lfd=0.3, tau_m_s=0.0)
    fwd, refl = cavity.distort(probe, drive, 1.1 - 0.05j, 0.03 + 0.02j, -0.04 + 0.01j, 0.95 + 0.1j)

    def noisy(z):
        return z + 1e-4 * (rng.standard_normal(z.size) + 1j * rng.standard_normal(z.size))

    cols = [noisy(probe), noisy(fwd), noisy(refl)]
    with open(os.path.join(HERE, "cavity.txt"), "w") as f:
        f.write("# PYTHONPATH=python /usr/bin/python3 examples/data/make_cavity.py\n")
        f.write("probe_I probe_Q fwd_I fwd_Q refl_I refl_Q\n")
        for k in range(drive.size):
            f.write(" ".join(repr(float(v)) for z in cols for v in (z[k].real, z[k].imag)) + "\n")


if __name__ == "__main__":
    main()
