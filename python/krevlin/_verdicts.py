# SPDX-License-Identifier: BSD-3-Clause
"""The library's verdicts on degenerate fits, applied as the tool applies
them: ``KREV_fit_conditioning`` gives the reciprocal condition number of the
fit's design matrix and a fit is made only when ``rcond >= threshold``
(written so that a NaN never passes), the thresholds being the header's
``KREV_CIRCLE_RCOND_MIN`` and ``KREV_COSINE_RCOND_MIN``.
"""

import numpy as np

from . import _constants, _convert, capi
from .errors import check

__all__ = ["conditioning", "at_least_three", "circle_fit_allowed", "cosine_fit_allowed"]


def conditioning(x, y, model):
    """``KREV_fit_conditioning`` of the points (x, y) (y None for the cosine
    model): the rcond, in [0, 1]. Non-finite coordinates raise ValueError."""
    x = _convert.doubles(x, "x")
    y = None if y is None else _convert.doubles(y, "y")
    rcond = np.full(1, np.nan)
    status = capi.KREV_fit_conditioning(x, y, x.size, model, rcond)
    if status == 3:
        raise ValueError("the points hold NaN or infinite values")
    check("KREV_fit_conditioning", status, "%d points" % x.size)
    return float(rcond[0])


def at_least_three(name, n):
    """Refuse fewer than 3 points, where the library's fit would not."""
    if n < 3:
        raise ValueError("%s: a fit needs at least 3 points; got %d" % (name, n))


def circle_fit_allowed(name, x, y):
    """Refuse points the library calls too close to a line for a circle
    (or an affine fit) through them. Fewer than 3 points are left to the
    fit's own refusal (see :func:`at_least_three`)."""
    if x.size < 3:
        return
    rcond = conditioning(x, y, _constants.KREV_FIT_MODEL_CIRCLE)
    if not rcond >= _constants.KREV_CIRCLE_RCOND_MIN:
        raise ValueError("%s: points too close to a line (rcond %.3g)" % (name, rcond))


def cosine_fit_allowed(name, pha_deg):
    """Refuse phases the library calls too close together for a cosine fit
    (fewer than 3 are left to the fit, as for :func:`circle_fit_allowed`)."""
    if pha_deg.size < 3:
        return
    rcond = conditioning(pha_deg, None, _constants.KREV_FIT_MODEL_COSINE)
    if not rcond >= _constants.KREV_COSINE_RCOND_MIN:
        raise ValueError("%s: phases too close together (rcond %.3g)" % (name, rcond))
