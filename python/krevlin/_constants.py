# SPDX-License-Identifier: BSD-3-Clause
"""The numeric macros of the library's headers, as Python constants.

Generated from the headers by python/generate_constants.cmake at configure
time (the build tree's python/krevlin/_constants.py); this committed copy is
the one the package carries, and a test proves it equal to the generated one.
Do not edit: change the header and copy the generated file here.
"""

# KREV_cavity.h
KREV_CAVITY_HALFBW_OBSERVABLE = 1e-2
KREV_CAVITY_CALIB_MIN_RCOND = 1e-10

# KREV_checks.h
KREV_FIT_MODEL_CIRCLE = 0
KREV_FIT_MODEL_COSINE = 1
KREV_CIRCLE_RCOND_MIN = 1e-6
KREV_COSINE_RCOND_MIN = 1e-6

# KREV_defaults.h
KREV_CALIB_OFFSET_SCALE_DEFAULT = -1.0
KREV_CALIB_PHA_IMBALANCE_SCALE_DEFAULT = 1.0

# Orvik_signalProcess.h
ORVIK_WF_POINT_NUM_MAX = 65536
