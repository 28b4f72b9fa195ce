#!/usr/bin/python3
# An outside self-diffusion coefficient of stored steps, to set beside the
# one the physical properties give: the mean square displacement of the
# molecules' centres over every time origin by numpy's FFT, fitted by least
# squares over the same lags (the later half of those up to an eighth of
# the steps), its log-log slope there, and its error from four stretches of
# the steps times eight groups of molecules, as the program takes them.
#
#   scripts/msd-check.py CENTRES MOLECULES INTERVAL TIME_STEP FROM TO
#
# CENTRES: float64 x y z (A) of every molecule at every stored step, one
# step after another (PropertyRunChecks writes NAME-centres.f64), the k-th
# step (from 0) at step INTERVAL*(k+1); FROM and TO are steps, both read.
# Prints D and its error (1e-5 cm2/s), the exponent, the lags fitted and the
# halves. Needs python3-numpy.
import sys

import numpy as np

path, molecules = sys.argv[1], int(sys.argv[2])
interval, dt = int(sys.argv[3]), float(sys.argv[4])
first, last = int(sys.argv[5]), int(sys.argv[6])

centres = np.fromfile(path).reshape(-1, molecules, 3)
centres = centres[first // interval - 1 : last // interval]
n = len(centres)
spacing = interval * dt  # fs
stretches, groups = 4, min(8, molecules)
to = n // stretches // 2
fro = max(1, to // 2)
lags = np.arange(fro, to + 1)


def msd(c):
    """Mean over molecules of |r(t+k) - r(t)|^2 over every origin t, k = 0 .. to."""
    m = len(c)
    x = c.reshape(m, -1)
    f = np.fft.rfft(x, 2 * m, axis=0)
    cross = np.fft.irfft(f * np.conj(f), 2 * m, axis=0)[: to + 1]
    square = np.concatenate((np.zeros((1, x.shape[1])), np.cumsum(x * x, axis=0)))
    k = np.arange(to + 1)
    total = square[m - k] + (square[m] - square[k]) - 2.0 * cross
    return (total / (m - k)[:, None]).reshape(to + 1, -1, 3).sum(axis=2).mean(axis=1)


def coefficient(curve):
    # A^2 per stored step over 6, in 1e-5 cm2/s: 1e-16 cm2/A^2 / 1e-15 s/fs / 1e-5.
    return np.polyfit(lags, curve[fro : to + 1], 1)[0] / spacing * 1e4 / 6.0


whole = msd(centres)
d = coefficient(whole)
exponent = np.polyfit(np.log(lags), np.log(whole[fro : to + 1]), 1)[0]
halves = [coefficient(msd(centres[: n // 2])), coefficient(msd(centres[n // 2 :]))]
length = n // stretches
cells = np.array(
    [[coefficient(msd(centres[s * length : (s + 1) * length, g::groups])) for g in range(groups)] for s in range(stretches)]
)
means = cells.mean(axis=1)
between = groups * np.sum((means - means.mean()) ** 2) / (stretches - 1)
within = np.sum((cells - means[:, None]) ** 2) / (stretches * (groups - 1))
error = np.sqrt(max(between, within) / (stretches * groups))
print(f"{n} stored steps, lags fitted {fro * spacing / 1000:g} to {to * spacing / 1000:g} ps")
print(f"D = {d:.5g} +/- {error:.3g} 1e-5 cm2/s, MSD grows as t^{exponent:.3f}, halves {halves[0]:.4g} and {halves[1]:.4g}")
