// SPDX-License-Identifier: BSD-3-Clause
/*
 * detail/cr_explog.cpp - exp, log, log10 and hypot, correctly rounded to
 * nearest (ties to even).
 *
 * exp, log and log10 evaluate in double-double with the error bounds derived
 * below and hand the result to round_settled() (cr_round.h); only when a
 * midpoint lies within the bound does the slow path (cr_slow.cpp) decide.
 * hypot needs no slow path: its value is the square root of a sum of two
 * exact squares, and a doubtful case is decided exactly in integers.
 *
 * Notation: u = 2^-53 (a double's relative rounding error); "relative"
 * errors are relative to the function's value.
 *
 * exp. x = n ln2/2^18 + r with n the integer nearest 2^18 x / ln2, so that
 * |r| <= ln2/2^19 (1 + 2^-30) < 2^-19.5 and exp(x) = 2^k 2^(i/2^18) exp(r),
 * n = 2^18 k + i, 0 <= i < 2^18, 2^(i/2^18) the product of three tables of
 * 64 entries (2^(j/64), 2^(j/4096), 2^(j/2^18)).
 *  - Reduction: ln2/2^18 = C1 + C2 + C3 + d with C1 of 21 bits (n C1 is
 *    exact, |n| < 2^28.1), C2 and C3 of 53 bits, |d| < 2^-153. x - n C1 is
 *    exact (Sterbenz: for n != 0, n C1 and x are within a factor 2), n C2 is
 *    exact (Dekker's product), n C3 and the low part's additions carry
 *    errors below 2^-118: |r - (x - n ln2/2^18)| < 2^-117.
 *  - exp(rh), r = rh + rl renormalised (|rl| <= 2^-53 |rh|):
 *    1 + rh + rh^2/2 + rh^3 q(rh), q = 1/3! + rh/4! + rh^2/5! (the
 *    remainder below rh^6/6! < 2^-126). rh^2 exact by Dekker's square;
 *    c = rh^3 q in double, |c| < 2^-61, relative error below 5 u: 2^-111.
 *    The four terms are added by exact two-sums; the low parts (each below
 *    u) and rl exp(rh) are rounded into one double: four roundings below
 *    2^-102.4. exp(rh + rl) = exp(rh) (1 + rl) to rl^2 < 2^-144.
 *  - The three table entries, each the double-double nearest its value
 *    (MPFR, 400 bits): 3 2^-106. Three products of double-doubles (Dekker's
 *    product of the high parts, the two cross products rounded into the low
 *    part, the product of the low parts dropped): 3 2^-102.8.
 *  Total below 2^-100.4 relative; the rounding test uses 2^-97 |hi|.
 *  The scaling by 2^k is exact for normal results, so that the rounding of
 *  hi + lo at 53 bits is the rounding of exp(x) (also at the overflow
 *  threshold: a rounded hi of at least 1 times 2^1024 is infinity, as IEEE
 *  overflow after rounding is). Results below 2^-1021 are rounded on the
 *  grid of 2^-1074 by the same interval argument (settle_tiny). exp(x) with
 *  x != 0 is transcendental, never a midpoint. For 2^-54 <= |x| < 2^-30 a
 *  shorter evaluation (exp_near_zero) replaces it and decides on its
 *  unrounded pieces: there arguments of few bits put 1 + x + x^2/2 on a
 *  midpoint, with exp(x) only x^3/6 away.
 *
 * log. x = 2^e m, m in [1, 2) (a subnormal x scaled by 2^54 first), i the
 * top 8 bits of m's fraction; for m >= 1 + 106/256 (about sqrt 2), m/2 and
 * e + 1, so that the reduced m lies in [0.707, 1.414). A table gives a double
 * r_i near 1/m (exactly 1 for the two intervals next to 1) and
 * -log(r_i) as the double-double nearest it (MPFR, 400 bits).
 * log(x) = e ln2 - log(r_i) + log1p(t), t = m r_i - 1 in [-2^-8, 2^-8]:
 * m r_i is exact as Dekker's product ph + pl, ph - 1 is exact (Sterbenz), and
 * t = th + tl exactly by two-sum.
 *  - log1p(th): th Q(th), Q of degree 12 (Taylor's series to degree 13;
 *    the remainder below 2^-107.8 |t|). Degrees 13..8 in double (their sum
 *    below 2^-56 of Q, known to 2^-50 of itself), 7..1 in double-double
 *    Horner steps (Dekker's product of the running sum by th, exact two-sum
 *    with the coefficient, three roundings in the low part below 2^-105
 *    each; the steps before the last two damped by |th| <= 2^-8; the
 *    coefficients 1/3, 1/5, 1/6, 1/7 in double-double), the product by th
 *    likewise: below 2^-103 relative to |t|; log1p(th + tl) =
 *    log1p(th) + tl/(1 + th) with error below tl^2 (2^-122 |t|), the quotient
 *    in double (2^-105 |t|). |log1p(t)| >= |t| (1 - 2^-9).
 *  - e ln2: ln2 = L1 + L2 + L3 (42, 53 and 53 bits, remainder below 2^-152):
 *    e L1 exact (|e| <= 1128), e L2 exact by Dekker's product, e L3 and the
 *    low additions below 2^-104 |e|.
 *  - The table: below 2^-108 absolute; two double-double additions (exact
 *    two-sum of the high parts, roundings of the low parts): below 2^-104
 *    relative to the sum (no cancellation beyond a factor 2: e ln2 and
 *    -log(r_i) have opposite signs only when |e| = 1 and |log(r_i)| < 0.35).
 *  |log(x)| >= 2^-9 unless e = 0 and r_i = 1 (then log(x) = log1p(t), t exact
 *  and the table unused), and >= 0.34 |e| for e != 0: total below 2^-98
 *  relative; the rounding test uses 2^-94 |hi|. log(x) for x != 1 is
 *  transcendental, never a midpoint; log(1) = +0 is returned directly.
 *  Within 2^-30 of 1, log_near_one replaces it, for the same reason and in
 *  the same way as exp near 0 (t - t^2/2 on a midpoint, t^3/3 away).
 *
 * log10. log(x) as above (before its rounding) times 1/ln10 in double-double
 * (2^-106 relative; the product 2^-103.5): below 2^-97.5; the test uses
 * 2^-93 |hi|. log10(x) is rational only at x = 10^k, where it is the integer
 * k: hi + lo lies within 2^-93 k of k, far inside k's rounding interval, so
 * that the fast path settles every exact case (the tests check all of
 * 10^0..10^22).
 *
 * hypot. With a = max(|x|, |y|) = 2^E A, A in [1, 2), and B = min / 2^E
 * (both exact: B >= 2^-60 when it matters, see below), hypot = 2^E sqrt(S),
 * S = A^2 + B^2 in [1, 8) is the sum of two exact Dekker squares. s =
 * sqrt(fl(S)), D = S - s^2 (s^2 exact by Dekker's product; D < 2^-48 and its
 * four roundings below 2^-98), sqrt(S) = s + D / (2 s) within (D/2s)^2/s +
 * the quotient's rounding < 2^-102: |sqrt(S) - (s + D/2s)| < 2^-97.5; the
 * test uses 2^-96. When it does not settle, sqrt(S) lies within one ulp of
 * h = fl(s + D/2s), and comparing S with the squares of h's two midpoints,
 * all scaled to integers (below 2^231), decides exactly, ties to even
 * included (S can be a midpoint's square: 3^2 + 4^2 scaled to 54 bits).
 * When B < 2^-59 A, hypot lies strictly between a and a + ulp(a)/2: it is a.
 * When both are subnormal the result is the integer square root of a sum of
 * integer squares on the grid of 2^-1074, rounded exactly.
 */
#include <cmath>
#include <cstdint>
#include <limits>

#include "cr_explog.h"
#include "cr_math.h"
#include "cr_round.h"
#include "double_double.h"

namespace krevlin {
namespace detail {
namespace {

struct Exp2Entry {
    double hi;
    double lo;
};

// 2^(j/64), 2^(j/4096) and 2^(j/262144), j = 0..63, the double-doubles
// nearest them.
constexpr Exp2Entry kExp2Coarse[64] = {
    {0x1p+0, 0x0p+0},
    {0x1.02c9a3e778061p+0, -0x1.19083535b085dp-56},
    {0x1.059b0d3158574p+0, 0x1.d73e2a475b465p-55},
    {0x1.0874518759bc8p+0, 0x1.186be4bb284ffp-57},
    {0x1.0b5586cf9890fp+0, 0x1.8a62e4adc610bp-54},
    {0x1.0e3ec32d3d1a2p+0, 0x1.03a1727c57b53p-59},
    {0x1.11301d0125b51p+0, -0x1.6c51039449b3ap-54},
    {0x1.1429aaea92dep+0, -0x1.32fbf9af1369ep-54},
    {0x1.172b83c7d517bp+0, -0x1.19041b9d78a76p-55},
    {0x1.1a35beb6fcb75p+0, 0x1.e5b4c7b4968e4p-55},
    {0x1.1d4873168b9aap+0, 0x1.e016e00a2643cp-54},
    {0x1.2063b88628cd6p+0, 0x1.dc775814a8495p-55},
    {0x1.2387a6e756238p+0, 0x1.9b07eb6c70573p-54},
    {0x1.26b4565e27cddp+0, 0x1.2bd339940e9d9p-55},
    {0x1.29e9df51fdee1p+0, 0x1.612e8afad1255p-55},
    {0x1.2d285a6e4030bp+0, 0x1.0024754db41d5p-54},
    {0x1.306fe0a31b715p+0, 0x1.6f46ad23182e4p-55},
    {0x1.33c08b26416ffp+0, 0x1.32721843659a6p-54},
    {0x1.371a7373aa9cbp+0, -0x1.63aeabf42eae2p-54},
    {0x1.3a7db34e59ff7p+0, -0x1.5e436d661f5e3p-56},
    {0x1.3dea64c123422p+0, 0x1.ada0911f09ebcp-55},
    {0x1.4160a21f72e2ap+0, -0x1.ef3691c309278p-58},
    {0x1.44e086061892dp+0, 0x1.89b7a04ef80dp-59},
    {0x1.486a2b5c13cdp+0, 0x1.3c1a3b69062fp-56},
    {0x1.4bfdad5362a27p+0, 0x1.d4397afec42e2p-56},
    {0x1.4f9b2769d2ca7p+0, -0x1.4b309d25957e3p-54},
    {0x1.5342b569d4f82p+0, -0x1.07abe1db13cadp-55},
    {0x1.56f4736b527dap+0, 0x1.9bb2c011d93adp-54},
    {0x1.5ab07dd485429p+0, 0x1.6324c054647adp-54},
    {0x1.5e76f15ad2148p+0, 0x1.ba6f93080e65ep-54},
    {0x1.6247eb03a5585p+0, -0x1.383c17e40b497p-54},
    {0x1.6623882552225p+0, -0x1.bb60987591c34p-54},
    {0x1.6a09e667f3bcdp+0, -0x1.bdd3413b26456p-54},
    {0x1.6dfb23c651a2fp+0, -0x1.bbe3a683c88abp-57},
    {0x1.71f75e8ec5f74p+0, -0x1.16e4786887a99p-55},
    {0x1.75feb564267c9p+0, -0x1.0245957316dd3p-54},
    {0x1.7a11473eb0187p+0, -0x1.41577ee04992fp-55},
    {0x1.7e2f336cf4e62p+0, 0x1.05d02ba15797ep-56},
    {0x1.82589994cce13p+0, -0x1.d4c1dd41532d8p-54},
    {0x1.868d99b4492edp+0, -0x1.fc6f89bd4f6bap-54},
    {0x1.8ace5422aa0dbp+0, 0x1.6e9f156864b27p-54},
    {0x1.8f1ae99157736p+0, 0x1.5cc13a2e3976cp-55},
    {0x1.93737b0cdc5e5p+0, -0x1.75fc781b57ebcp-57},
    {0x1.97d829fde4e5p+0, -0x1.d185b7c1b85d1p-54},
    {0x1.9c49182a3f09p+0, 0x1.c7c46b071f2bep-56},
    {0x1.a0c667b5de565p+0, -0x1.359495d1cd533p-54},
    {0x1.a5503b23e255dp+0, -0x1.d2f6edb8d41e1p-54},
    {0x1.a9e6b5579fdbfp+0, 0x1.0fac90ef7fd31p-54},
    {0x1.ae89f995ad3adp+0, 0x1.7a1cd345dcc81p-54},
    {0x1.b33a2b84f15fbp+0, -0x1.2805e3084d708p-57},
    {0x1.b7f76f2fb5e47p+0, -0x1.5584f7e54ac3bp-56},
    {0x1.bcc1e904bc1d2p+0, 0x1.23dd07a2d9e84p-55},
    {0x1.c199bdd85529cp+0, 0x1.11065895048ddp-55},
    {0x1.c67f12e57d14bp+0, 0x1.2884dff483cadp-54},
    {0x1.cb720dcef9069p+0, 0x1.503cbd1e949dbp-56},
    {0x1.d072d4a07897cp+0, -0x1.cbc3743797a9cp-54},
    {0x1.d5818dcfba487p+0, 0x1.2ed02d75b3707p-55},
    {0x1.da9e603db3285p+0, 0x1.c2300696db532p-54},
    {0x1.dfc97337b9b5fp+0, -0x1.1a5cd4f184b5cp-54},
    {0x1.e502ee78b3ff6p+0, 0x1.39e8980a9cc8fp-55},
    {0x1.ea4afa2a490dap+0, -0x1.e9c23179c2893p-54},
    {0x1.efa1bee615a27p+0, 0x1.dc7f486a4b6bp-54},
    {0x1.f50765b6e454p+0, 0x1.9d3e12dd8a18bp-54},
    {0x1.fa7c1819e90d8p+0, 0x1.74853f3a5931ep-55},
};
constexpr Exp2Entry kExp2Middle[64] = {
    {0x1p+0, 0x0p+0},
    {0x1.000b175effdc7p+0, 0x1.ae8e38c59c72ap-54},
    {0x1.00162f3904052p+0, -0x1.7b5d0d58ea8f4p-58},
    {0x1.0021478e11ce6p+0, 0x1.4115cb6b16a8ep-54},
    {0x1.002c605e2e8cfp+0, -0x1.d7c96f201bb2fp-55},
    {0x1.003779a95f959p+0, 0x1.84711d4c35e9fp-54},
    {0x1.0042936faa3d8p+0, -0x1.0484245243777p-55},
    {0x1.004dadb113dap+0, -0x1.4b237da2025f9p-54},
    {0x1.0058c86da1c0ap+0, -0x1.5e00e62d6b30dp-56},
    {0x1.0063e3a559473p+0, 0x1.a1d6cedbb9481p-54},
    {0x1.006eff583fc3dp+0, -0x1.4acf197a00142p-54},
    {0x1.007a1b865a8cap+0, -0x1.eaf2ea42391a5p-57},
    {0x1.0085382faef83p+0, 0x1.da93f90835f75p-56},
    {0x1.00905554425d4p+0, -0x1.6a79084ab093cp-55},
    {0x1.009b72f41a12bp+0, 0x1.86364f8fbe8f8p-54},
    {0x1.00a6910f3b6fdp+0, -0x1.82e8e14e3110ep-55},
    {0x1.00b1afa5abcbfp+0, -0x1.4f6b2a7609f71p-55},
    {0x1.00bcceb7707ecp+0, -0x1.e1a258ea8f71bp-56},
    {0x1.00c7ee448ee02p+0, 0x1.4362ca5bc26f1p-56},
    {0x1.00d30e4d0c483p+0, 0x1.095a56c919d02p-54},
    {0x1.00de2ed0ee0f5p+0, -0x1.406ac4e81a645p-57},
    {0x1.00e94fd0398ep+0, 0x1.b5a6902767e09p-54},
    {0x1.00f4714af41d3p+0, -0x1.91b2060859321p-54},
    {0x1.00ff93412315cp+0, 0x1.427068ab22306p-55},
    {0x1.010ab5b2cbd11p+0, 0x1.c1d0660524e08p-54},
    {0x1.0115d89ff3a8bp+0, -0x1.e7bdfb3204be8p-54},
    {0x1.0120fc089ff63p+0, 0x1.843aa8b9cbbc6p-55},
    {0x1.012c1fecd613bp+0, -0x1.34104ee7edae9p-56},
    {0x1.0137444c9b5b5p+0, -0x1.2b6aeb6176892p-56},
    {0x1.01426927f5278p+0, 0x1.a8cd33b8a1bb3p-56},
    {0x1.014d8e7ee8d2fp+0, 0x1.2edc08e5da99ap-56},
    {0x1.0158b4517bb88p+0, 0x1.57ba2dc7e0c73p-55},
    {0x1.0163da9fb3335p+0, 0x1.b61299ab8cdb7p-54},
    {0x1.016f0169949edp+0, -0x1.90565902c5f44p-54},
    {0x1.017a28af25567p+0, 0x1.70fc41c5c2d53p-55},
    {0x1.018550706ab62p+0, 0x1.4b9a6e145d76cp-54},
    {0x1.019078ad6a19fp+0, -0x1.008eff5142bf9p-56},
    {0x1.019ba16628de2p+0, -0x1.77669f033c7dep-54},
    {0x1.01a6ca9aac5f3p+0, -0x1.09bb78eeead0ap-54},
    {0x1.01b1f44af9f9ep+0, 0x1.371231477ece5p-54},
    {0x1.01bd1e77170b4p+0, 0x1.5e7626621eb5bp-56},
    {0x1.01c8491f08f08p+0, -0x1.bc72b100828a5p-54},
    {0x1.01d37442d507p+0, -0x1.ce39cbbab8bbep-57},
    {0x1.01de9fe280ac8p+0, 0x1.16996709da2e2p-55},
    {0x1.01e9cbfe113efp+0, -0x1.c11f5239bf535p-55},
    {0x1.01f4f8958c1c6p+0, 0x1.e1d4eb5edc6b3p-55},
    {0x1.020025a8f6a35p+0, -0x1.afb99946ee3fp-54},
    {0x1.020b533856324p+0, -0x1.8f06d8a148a32p-54},
    {0x1.02168143b0281p+0, -0x1.2bf310fc54eb6p-55},
    {0x1.0221afcb09e3ep+0, -0x1.c95a035eb4175p-54},
    {0x1.022cdece68c4fp+0, -0x1.491793e46834dp-54},
    {0x1.02380e4dd22adp+0, -0x1.3e8d0d9c49091p-56},
    {0x1.02433e494b755p+0, -0x1.314aa16278aa3p-54},
    {0x1.024e6ec0da046p+0, 0x1.48daf888e9651p-55},
    {0x1.02599fb483385p+0, 0x1.56dc8046821f4p-55},
    {0x1.0264d1244c719p+0, 0x1.45b42356b9d47p-54},
    {0x1.027003103b10ep+0, -0x1.082ef51b61d7ep-56},
    {0x1.027b357854772p+0, 0x1.2106ed0920a34p-56},
    {0x1.0286685c9e059p+0, -0x1.fd4cf26ea5d0fp-54},
    {0x1.02919bbd1d1d8p+0, -0x1.09f8775e78084p-54},
    {0x1.029ccf99d720ap+0, 0x1.64cbba902ca27p-58},
    {0x1.02a803f2d170dp+0, 0x1.4383ef231d207p-54},
    {0x1.02b338c811703p+0, 0x1.4a47a505b3a47p-54},
    {0x1.02be6e199c811p+0, 0x1.e47120223467fp-54},
};
constexpr Exp2Entry kExp2Fine[64] = {
    {0x1p+0, 0x0p+0},
    {0x1.00002c5c89d5fp+0, -0x1.c9ad941ba99ffp-55},
    {0x1.000058b91b5bdp+0, -0x1.9474449f85921p-54},
    {0x1.00008515b491ap+0, -0x1.b9973f0700531p-54},
    {0x1.0000b17255776p+0, -0x1.fdfcf3a05ada9p-55},
    {0x1.0000ddcefe0d1p+0, 0x1.e12eb27e260dbp-55},
    {0x1.00010a2bae52cp+0, 0x1.a9ae5c9baf091p-56},
    {0x1.0001368866486p+0, 0x1.c3bfabad94de8p-54},
    {0x1.000162e525eep+0, 0x1.51d5115f56655p-54},
    {0x1.00018f41ed43ap+0, -0x1.2c255ce2ea40cp-55},
    {0x1.0001bb9ebc493p+0, 0x1.8528114e87958p-56},
    {0x1.0001e7fb92fecp+0, 0x1.1a59a11a45596p-55},
    {0x1.0002145871645p+0, 0x1.0b5daf7eba64fp-56},
    {0x1.000240b55779ep+0, -0x1.43a32a4fe1a28p-57},
    {0x1.00026d12453f7p+0, -0x1.7dd33efc013bbp-56},
    {0x1.0002996f3ab5p+0, -0x1.9cfe310bcdb8cp-59},
    {0x1.0002c5cc37da9p+0, 0x1.247426170d232p-54},
    {0x1.0002f2293cb03p+0, -0x1.d87a2575cbb71p-56},
    {0x1.00031e864935dp+0, -0x1.0ebbe338d4cfdp-55},
    {0x1.00034ae35d6b7p+0, 0x1.45f80a69c7069p-54},
    {0x1.0003774079512p+0, 0x1.4725968af0582p-54},
    {0x1.0003a39d9ce6ep+0, -0x1.749894e77202bp-57},
    {0x1.0003cffac82cap+0, 0x1.3a1058545f377p-54},
    {0x1.0003fc57fb227p+0, 0x1.d6522f874310bp-54},
    {0x1.000428b535c85p+0, 0x1.fb74d9ea60832p-54},
    {0x1.00045512781e4p+0, 0x1.febacd32963c3p-54},
    {0x1.0004816fc2245p+0, -0x1.ca997224ff117p-54},
    {0x1.0004adcd13da6p+0, -0x1.0b4550db021e8p-54},
    {0x1.0004da2a6d408p+0, 0x1.23f3a6305b008p-55},
    {0x1.00050687ce56cp+0, -0x1.3b32aafb142ccp-55},
    {0x1.000532e5371d1p+0, -0x1.12f02c1fea035p-56},
    {0x1.00055f42a7937p+0, 0x1.f1d480d35574dp-54},
    {0x1.00058ba01fbap+0, -0x1.a4a4d4cad39fep-54},
    {0x1.0005b7fd9f909p+0, 0x1.4d1ae004a0c7ep-54},
    {0x1.0005e45b27175p+0, -0x1.c752cc21c8995p-55},
    {0x1.000610b8b64e2p+0, 0x1.e5162685b39c7p-58},
    {0x1.00063d164d351p+0, 0x1.509ca354ea23cp-55},
    {0x1.00066973ebcc2p+0, 0x1.0f908eb5d9213p-54},
    {0x1.000695d192135p+0, 0x1.a95b4f51540b7p-54},
    {0x1.0006c22f400abp+0, -0x1.350e27f5ee3dcp-54},
    {0x1.0006ee8cf5b22p+0, 0x1.932ef86740288p-55},
    {0x1.00071aeab309cp+0, -0x1.5c188603b0d47p-60},
    {0x1.0007474878118p+0, 0x1.663b5c0ebce5ap-55},
    {0x1.000773a644c97p+0, -0x1.6ef5a78eab0d3p-55},
    {0x1.0007a00419318p+0, 0x1.009a6e9042e14p-58},
    {0x1.0007cc61f549cp+0, -0x1.42228967edce5p-55},
    {0x1.0007f8bfd9122p+0, 0x1.8a78155bc7fb9p-54},
    {0x1.0008251dc48acp+0, -0x1.181690273c9edp-54},
    {0x1.0008517bb7b38p+0, -0x1.9bcb5db05e94p-57},
    {0x1.00087dd9b28c7p+0, 0x1.1b26b5f99858ep-55},
    {0x1.0008aa37b5159p+0, 0x1.8053ab0538a17p-54},
    {0x1.0008d695bf4efp+0, -0x1.05f485c25b28ep-54},
    {0x1.000902f3d1387p+0, 0x1.4ffecd46fcae9p-54},
    {0x1.00092f51ead23p+0, 0x1.aee36f115e5d8p-55},
    {0x1.00095bb00c1c2p+0, 0x1.e5a85b30b1143p-54},
    {0x1.0009880e35165p+0, 0x1.9fcdd266fec08p-55},
    {0x1.0009b46c65c0bp+0, 0x1.eb71a14c21e8bp-54},
    {0x1.0009e0ca9e1b5p+0, 0x1.8d8cd1fc2de71p-54},
    {0x1.000a0d28de263p+0, 0x1.6f9b11791107p-59},
    {0x1.000a398725e14p+0, 0x1.ba862109a97bcp-54},
    {0x1.000a65e5754cap+0, -0x1.1012d9b4e27c7p-54},
    {0x1.000a9243cc683p+0, 0x1.ece3d81206426p-63},
    {0x1.000abea22b34p+0, 0x1.42e69c4eea8f4p-54},
    {0x1.000aeb0091b02p+0, -0x1.e9fb66c645059p-55},
};

struct LogEntry {
    double r;  // near 1/m for the interval's reduced m (exactly 1 next to 1)
    double hi; // -log(r), the double-double nearest it
    double lo;
};

// Indexed by the top 8 bits of m's fraction: r for m in [1 + i/256,
// 1 + (i+1)/256) below index 106, for m/2 from 106 on.
constexpr LogEntry kLog[256] = {
    {0x1p+0, 0x0p+0, 0x0p+0},
    {0x1.fd04794a10e6ap-1, 0x1.7ee11ebd82ec4p-8, 0x1.3c2d23a074505p-63},
    {0x1.fb0c610d5e939p-1, 0x1.3e7295d25a7d5p-7, 0x1.600d65eebbc6p-61},
    {0x1.f9182b6813bafp-1, 0x1.bcf712c743853p-7, -0x1.7b4213447a4ccp-61},
    {0x1.f727cce5f530ap-1, 0x1.1d7f7eb9eebf1p-6, 0x1.2be019c2d240ep-61},
    {0x1.f53b3a3fa204ep-1, 0x1.5c45a51b8d393p-6, -0x1.885b61f610d84p-63},
    {0x1.f3526859b8cecp-1, 0x1.9ace7551cc515p-6, -0x1.cbf63e207e981p-60},
    {0x1.f16d4c4401f17p-1, 0x1.d91a66c543cbep-6, 0x1.4b2c67dcd0956p-60},
    {0x1.ef8bdb389ebadp-1, 0x1.0b94f7c196173p-5, -0x1.c5bc089e0b23bp-59},
    {0x1.edae0a9b3d3a5p-1, 0x1.2a7ec2214e879p-5, 0x1.042b74e00f373p-60},
    {0x1.ebd3cff850b0cp-1, 0x1.494acc34d911dp-5, -0x1.9d6a40b6e333bp-59},
    {0x1.e9fd21044e799p-1, 0x1.67f94f094bd92p-5, 0x1.19f3f276b596dp-59},
    {0x1.e829f39aef509p-1, 0x1.868a83083f6dp-5, -0x1.284d2b1a4a1edp-60},
    {0x1.e65a3dbe74d6bp-1, 0x1.a4fe9ffa3d233p-5, -0x1.4502014926cd6p-59},
    {0x1.e48df596f3394p-1, 0x1.c355dd0921f2fp-5, -0x1.4d9501f1df1d3p-59},
    {0x1.e2c511719ee16p-1, 0x1.e19070c27601p-5, 0x1.a66e7585e8241p-59},
    {0x1.e0ff87c01e1p-1, 0x1.ffae9119b92fbp-5, 0x1.ba13162a9c44ep-60},
    {0x1.df3d4f17de4dbp-1, 0x1.0ed839b5526fep-4, 0x1.1e4add513114dp-58},
    {0x1.dd7e5e316d94cp-1, 0x1.1dcb263db1944p-4, 0x1.7d7a7a2605718p-58},
    {0x1.dbc2abe7d71d4p-1, 0x1.2cb0283f5de22p-4, -0x1.34d66a3f7a2b6p-58},
    {0x1.da0a2f3803b41p-1, 0x1.3b87598b1b6fp-4, 0x1.44d6a6b9dad0cp-58},
    {0x1.d854df401d855p-1, 0x1.4a50d3aa1b03fp-4, -0x1.9308973e22a83p-61},
    {0x1.d6a2b33ef7448p-1, 0x1.590cafdf01c26p-4, -0x1.42a375515892ep-58},
    {0x1.d4f3a293769cap-1, 0x1.67bb0726ec0fbp-4, 0x1.d2da7bd644829p-59},
    {0x1.d347a4bc01d34p-1, 0x1.765bf23a6be17p-4, 0x1.cff28ef6a5931p-58},
    {0x1.d19eb155f08a4p-1, 0x1.84ef898e82828p-4, -0x1.f491a5df236ecp-58},
    {0x1.cff8c01cff8cp-1, 0x1.9375e55595edfp-4, -0x1.e463f9e4dd91fp-59},
    {0x1.ce55c8eac79p-1, 0x1.a1ef1d8061cd8p-4, 0x1.76df97bcb1787p-60},
    {0x1.ccb5c3b636e3ap-1, 0x1.b05b49bee4403p-4, -0x1.89f383dad0d65p-58},
    {0x1.cb18a8930de6p-1, 0x1.beba818146764p-4, 0x1.d248382a5ecffp-62},
    {0x1.c97e6fb15e44dp-1, 0x1.cd0cdbf8c13ep-4, -0x1.64af228bcf63ap-60},
    {0x1.c7e7115d0ce95p-1, 0x1.db5270187d925p-4, -0x1.9d4a8f3f05aa5p-59},
    {0x1.c65285fd56843p-1, 0x1.e98b54967146bp-4, 0x1.a227143a5a99ap-58},
    {0x1.c4c0c61456a8ep-1, 0x1.f7b79fec37de2p-4, 0x1.38176812fe88p-59},
    {0x1.c331ca3e91679p-1, 0x1.02ebb42bf3d4ap-3, -0x1.652e70072e4b1p-57},
    {0x1.c1a58b327f576p-1, 0x1.09f561ee719c4p-3, -0x1.aae2afa34f48ap-58},
    {0x1.c01c01c01c01cp-1, 0x1.10f8e422539b1p-3, 0x1.cf798d39f1b7dp-58},
    {0x1.be9526d0769fap-1, 0x1.17f6458fca611p-3, -0x1.f52f6c3723f8p-57},
    {0x1.bd10f365451b6p-1, 0x1.1eed90e2dc2c3p-3, 0x1.837097648f581p-58},
    {0x1.bb8f609879493p-1, 0x1.25ded0abc6ad3p-3, 0x1.14f176448b993p-60},
    {0x1.ba10679bd8488p-1, 0x1.2cca0f5f5f252p-3, 0x1.dcdca01dc0febp-57},
    {0x1.b89401b89401cp-1, 0x1.33af575770e4dp-3, 0x1.f28bf9ca923d6p-58},
    {0x1.b71a284ee6b34p-1, 0x1.3a8eb2d31a375p-3, 0x1.bbbeaea81ece2p-57},
    {0x1.b5a2d4d5b081fp-1, 0x1.41682bf727bbfp-3, -0x1.1e103f093930dp-58},
    {0x1.b42e00da17007p-1, 0x1.483bccce6e3dcp-3, 0x1.b1391fb1b4b22p-57},
    {0x1.b2bba5ff26a23p-1, 0x1.4f099f4a230b1p-3, 0x1.24140543648f3p-58},
    {0x1.b14bbdfd760e6p-1, 0x1.55d1ad4232d7p-3, -0x1.4644b3703041cp-57},
    {0x1.afde42a2cb482p-1, 0x1.5c940075972b9p-3, -0x1.1919a4664319dp-57},
    {0x1.ae732dd1c2a09p-1, 0x1.6350a28aaa759p-3, -0x1.0ea8fd38a2c66p-58},
    {0x1.ad0a798177693p-1, 0x1.6a079d0f7aadp-3, 0x1.28891a29eac08p-57},
    {0x1.aba41fbd2e5b1p-1, 0x1.70b8f97a1aa74p-3, -0x1.de12ad4822814p-57},
    {0x1.aa401aa401aa4p-1, 0x1.7764c128f2127p-3, 0x1.440d1e78f44cep-57},
    {0x1.a8de64688ebabp-1, 0x1.7e0afd630c276p-3, -0x1.d9f13877e61b9p-57},
    {0x1.a77ef750a56dap-1, 0x1.84abb75865137p-3, -0x1.16fa715e8d38bp-59},
    {0x1.a621cdb4f8fdfp-1, 0x1.8b46f8223625bp-3, 0x1.610816ebe4976p-57},
    {0x1.a4c6e200d2637p-1, 0x1.91dcc8c340bdfp-3, -0x1.f28442017473fp-57},
    {0x1.a36e2eb1c432dp-1, 0x1.986d3228180c8p-3, 0x1.0593750fffe78p-58},
    {0x1.a217ae575ff2fp-1, 0x1.9ef83d2769a34p-3, -0x1.9fb3f9cdff9d3p-57},
    {0x1.a0c35b92ecdf1p-1, 0x1.a57df28244dcbp-3, -0x1.966bc4ca8938dp-57},
    {0x1.9f713117200dp-1, 0x1.abfe5ae46124ap-3, 0x1.2b1a83b18de21p-58},
    {0x1.9e2129a7d5f0ap-1, 0x1.b2797ee46320cp-3, 0x1.1adf25feae309p-57},
    {0x1.9cd34019cd34p-1, 0x1.b8ef670420c3bp-3, 0x1.9990bc47005ep-59},
    {0x1.9b876f5262dd1p-1, 0x1.bf601bb0e44ep-3, -0x1.beb83c874aaf3p-57},
    {0x1.9a3db2474fb98p-1, 0x1.c5cba543ae424p-3, -0x1.44269756071afp-58},
    {0x1.98f603fe670ap-1, 0x1.cc320c0176501p-3, 0x1.cd329bc9d42b1p-64},
    {0x1.97b05f8d56652p-1, 0x1.d293581b6b3e7p-3, -0x1.204a2aa97ac8ep-58},
    {0x1.966cc01966ccp-1, 0x1.d8ef91af31d5ep-3, 0x1.d01e4d9c3e3a7p-57},
    {0x1.952b20d73ee97p-1, 0x1.df46c0c722d3p-3, -0x1.4f486fc6e8c8ap-64},
    {0x1.93eb7d0aa6759p-1, 0x1.e598ed5a87e2ep-3, -0x1.daf3c7a62832cp-57},
    {0x1.92add0064ab74p-1, 0x1.ebe61f4dd7b0bp-3, -0x1.9987ee52650b9p-60},
    {0x1.9172152b841ddp-1, 0x1.f22e5e72f105cp-3, -0x1.98a0bf20f9d99p-59},
    {0x1.903847ea1cec1p-1, 0x1.f871b28955045p-3, 0x1.8d2b5b2204b4cp-57},
    {0x1.8f0063c018fp-1, 0x1.feb0233e607cep-3, 0x1.6e32d5e8c708p-57},
    {0x1.8dca64397e408p-1, 0x1.0274dc16c232fp-2, -0x1.6bb183e51ec4p-56},
    {0x1.8c9644f01efbcp-1, 0x1.058f3c703ebc5p-2, 0x1.e9432dc9528f1p-56},
    {0x1.8b64018b64019p-1, 0x1.08a73667c57aep-2, 0x1.2140c5a328e6dp-56},
    {0x1.8a3395c018a34p-1, 0x1.0bbccdb0d24bcp-2, -0x1.2333a23204a4p-56},
    {0x1.8904fd503744bp-1, 0x1.0ed005f657da5p-2, 0x1.0b5e955ff414ep-59},
    {0x1.87d8340ab6e97p-1, 0x1.11e0e2dad9cb6p-2, 0x1.97b8198d22e05p-56},
    {0x1.86ad35cb59a84p-1, 0x1.14ef67f88685ap-2, 0x1.a6880da1b13e4p-58},
    {0x1.8583fe7a7c018p-1, 0x1.17fb98e15095ep-2, 0x1.1458b5d97ba9dp-56},
    {0x1.845c8a0ce5129p-1, 0x1.1b05791f07b4ap-2, -0x1.b26dc55e2d052p-56},
    {0x1.8336d48397a24p-1, 0x1.1e0d0c33716bdp-2, 0x1.154d86a4ff98bp-59},
    {0x1.8212d9eba4018p-1, 0x1.211255986160cp-2, -0x1.3a2eb579e2857p-59},
    {0x1.80f0965dfabcbp-1, 0x1.241558bfd1405p-2, -0x1.99bae06a5c863p-61},
    {0x1.7fd005ff4018p-1, 0x1.27161913f853dp-2, -0x1.0e09ea9b4c4a4p-56},
    {0x1.7eb124ffa053bp-1, 0x1.2a1499f762bcap-2, 0x1.895c18aa47a54p-57},
    {0x1.7d93ef9aa4b46p-1, 0x1.2d10dec508582p-2, 0x1.f3ee1106a6ca7p-57},
    {0x1.7c7862170949fp-1, 0x1.300aead06350cp-2, -0x1.95d2280d51407p-58},
    {0x1.7b5e78c693733p-1, 0x1.3302c1658658ap-2, -0x1.263d5c1f755e9p-56},
    {0x1.7a463005e918cp-1, 0x1.35f865c93293ep-2, 0x1.8d8af2d5b0557p-59},
    {0x1.792f843c689c3p-1, 0x1.38ebdb38ed32p-2, 0x1.2d733ea6502fp-56},
    {0x1.781a71dc01782p-1, 0x1.3bdd24eb14b69p-2, 0x1.06d1e3224d3e9p-57},
    {0x1.7706f5610d8dp-1, 0x1.3ecc460ef5f5p-2, -0x1.0c4f82601ebfap-60},
    {0x1.75f50b522b17cp-1, 0x1.41b941cce0beep-2, -0x1.8027c87f91214p-57},
    {0x1.74e4b040174e5p-1, 0x1.44a41b463c47bp-2, -0x1.430c8309edcfcp-56},
    {0x1.73d5e0c5899f7p-1, 0x1.478cd5959b3d8p-2, -0x1.1c0f372f6825bp-57},
    {0x1.72c899870f91fp-1, 0x1.4a7373cecf997p-2, -0x1.51d7e6a892849p-57},
    {0x1.71bcd732e940ap-1, 0x1.4d57f8fefe27fp-2, 0x1.cb3fe83434321p-56},
    {0x1.70b29680e66fap-1, 0x1.503a682cb1cb3p-2, -0x1.bc78b7cdae677p-56},
    {0x1.6fa9d4324438p-1, 0x1.531ac457ee77fp-2, -0x1.c4826ceaff1c8p-56},
    {0x1.6ea28d118b474p-1, 0x1.55f9107a43ee2p-2, -0x1.81de37d2989eep-56},
    {0x1.6d9cbdf26eaefp-1, 0x1.58d54f86e02f3p-2, -0x1.24f586adeb499p-57},
    {0x1.6c9863b1ab429p-1, 0x1.5baf846aa1b1ap-2, 0x1.ec1e3016fc9f5p-58},
    {0x1.6b957b34e7803p-1, 0x1.5e87b20c2954ap-2, -0x1.fa7088c705f8ap-56},
    {0x1.6a94016a94017p-1, 0x1.615ddb4bec13cp-2, -0x1.e15bd0fed391dp-56},
    {0x1.6993f349cc726p+0, -0x1.61965cdb02c1ep-2, 0x1.deb01e24472dep-56},
    {0x1.68954dd2390bap+0, -0x1.5ec433d5c35aep-2, 0x1.bdbac5d0228dap-61},
    {0x1.67980e0bf08c7p+0, -0x1.5bf406b543db1p-2, 0x1.55f5b44c0df7fp-56},
    {0x1.669c31075ab4p+0, -0x1.5925d2b112a59p-2, 0x1.eb4f4ade67242p-57},
    {0x1.65a1b3dd13357p+0, -0x1.565995069514cp-2, -0x1.eb4aeb71dce6p-56},
    {0x1.64a893adcd25fp+0, -0x1.538f4af8f72fcp-2, -0x1.05722aa3e6ceap-56},
    {0x1.63b0cda236e1cp+0, -0x1.50c6f1d11b97bp-2, -0x1.205f60f4fb3a9p-62},
    {0x1.62ba5eeade65ep+0, -0x1.4e0086dd8baccp-2, 0x1.2aa1e447883d3p-56},
    {0x1.61c544c0161c5p+0, -0x1.4b3c077267e9ap-2, 0x1.eda0414ae7af8p-56},
    {0x1.60d17c61da198p+0, -0x1.487970e958771p-2, 0x1.a7b9a30da0b3ap-56},
    {0x1.5fdf0317b5c6fp+0, -0x1.45b8c0a17df12p-2, -0x1.f7e305eaf5a2p-56},
    {0x1.5eedd630a9fb3p+0, -0x1.42f9f3ff62641p-2, 0x1.dfc20b32aeeb8p-58},
    {0x1.5dfdf303137b6p+0, -0x1.403d086cea79bp-2, -0x1.dae890e61064bp-57},
    {0x1.5d0f56ec91e57p+0, -0x1.3d81fb5946dbcp-2, 0x1.5a154e9bd1c94p-56},
    {0x1.5c21ff51ef005p+0, -0x1.3ac8ca38e5c5dp-2, -0x1.b843fd41b5821p-57},
    {0x1.5b35e99f06714p+0, -0x1.3811728564cb2p-2, 0x1.0249d0381591bp-56},
    {0x1.5a4b1346add2bp+0, -0x1.355bf1bd82c8bp-2, 0x1.8e2593c3a036fp-59},
    {0x1.596179c29d2cep+0, -0x1.32a84565120a9p-2, 0x1.d2fd8ca1453afp-56},
    {0x1.58791a9357ccep+0, -0x1.2ff66b04ea9d5p-2, 0x1.5a541e6e2e36cp-56},
    {0x1.5791f34015792p+0, -0x1.2d46602adccefp-2, 0x1.eeee6aa0cadf1p-56},
    {0x1.56ac0156ac015p+0, -0x1.2a982269a3dbep-2, -0x1.e6aa35e8c481ep-59},
    {0x1.55c7426b79286p+0, -0x1.27ebaf58d8c9cp-2, -0x1.23ffa5a12c9b5p-56},
    {0x1.54e3b4194ce66p+0, -0x1.25410494e56c8p-2, 0x1.da7e21101b5adp-57},
    {0x1.5401540154015p+0, -0x1.22981fbef797ap-2, -0x1.b53ed4fe4c507p-57},
    {0x1.53201fcb02fb1p+0, -0x1.1ff0fe7cf47a9p-2, 0x1.a15d801e7d762p-57},
    {0x1.5240152401524p+0, -0x1.1d4b9e796c245p-2, -0x1.233e2172b6715p-56},
    {0x1.516131c015161p+0, -0x1.1aa7fd638d33ep-2, -0x1.529616f79ff4ep-57},
    {0x1.508373590ec9cp+0, -0x1.180618ef18adep-2, 0x1.7e4369c72b404p-59},
    {0x1.4fa6d7aeb597cp+0, -0x1.1565eed455fc2p-2, -0x1.829024aa2ed78p-56},
    {0x1.4ecb5c86b3d24p+0, -0x1.12c77cd00713cp-2, -0x1.1522847de5d12p-56},
    {0x1.4df0ffac83c01p+0, -0x1.102ac0a35cc1bp-2, -0x1.94404052f3458p-58},
    {0x1.4d17bef15cb4ep+0, -0x1.0d8fb813eb1efp-2, -0x1.5a21d4fe8d42ap-56},
    {0x1.4c3f982c20723p+0, -0x1.0af660eb9e278p-2, 0x1.440ad727f641bp-57},
    {0x1.4b68893948d1cp+0, -0x1.085eb8f8ae799p-2, 0x1.3d8174030ad14p-57},
    {0x1.4a928ffad5b5cp+0, -0x1.05c8be0d9635ap-2, -0x1.a38ef996b0c96p-58},
    {0x1.49bdaa583b401p+0, -0x1.03346e0106062p-2, 0x1.9475699c6a38ep-56},
    {0x1.48e9d63e504d1p+0, -0x1.00a1c6adda472p-2, -0x1.05a22e785ea23p-58},
    {0x1.4817119f3d325p+0, -0x1.fc218be620a5fp-3, 0x1.be438c258188p-58},
    {0x1.47455a726abf2p+0, -0x1.f702d36777dfp-3, -0x1.8ae998c1dd664p-58},
    {0x1.4674aeb4717e9p+0, -0x1.f1e75fadf9bdep-3, -0x1.59b44f8126332p-58},
    {0x1.45a50c670938fp+0, -0x1.eccf2c8fe920bp-3, -0x1.217062a6fe69fp-58},
    {0x1.44d67190f8b43p+0, -0x1.e7ba35eb77e2ap-3, -0x1.ec7721b26dd59p-57},
    {0x1.4408dc3e05b22p+0, -0x1.e2a877a6b2c0fp-3, 0x1.6d10f1efcca1bp-57},
    {0x1.433c4a7ee52b4p+0, -0x1.dd99edaf6d7e9p-3, -0x1.4cb1c548a6ce6p-59},
    {0x1.4270ba692bc4dp+0, -0x1.d88e93fb2f451p-3, -0x1.f7fb96815e081p-57},
    {0x1.41a62a173e821p+0, -0x1.d38666871f467p-3, 0x1.4b38932bc0bedp-60},
    {0x1.40dc97a843ae8p+0, -0x1.ce816157f1985p-3, 0x1.6ba2099514bdbp-57},
    {0x1.4014014014014p+0, -0x1.c97f8079d44ecp-3, -0x1.41a8c6e6c4ee7p-57},
    {0x1.3f4c65072bf74p+0, -0x1.c480c0005cccfp-3, -0x1.49abc89ceca67p-57},
    {0x1.3e85c12a9d651p+0, -0x1.bf851c067555cp-3, 0x1.c9302152b2212p-58},
    {0x1.3dc013dc013dcp+0, -0x1.ba8c90ae4ad19p-3, -0x1.afe88865b42bdp-57},
    {0x1.3cfb5b51698ebp+0, -0x1.b5971a213acd9p-3, 0x1.35f155b885f1fp-58},
    {0x1.3c3795c553afbp+0, -0x1.b0a4b48fc1b44p-3, 0x1.6ab87331d9cbfp-58},
    {0x1.3b74c1769aa5cp+0, -0x1.abb55c31693aep-3, -0x1.a9a875993ea8ap-59},
    {0x1.3ab2dca869b81p+0, -0x1.a6c90d44b704cp-3, 0x1.67e06f618b545p-57},
    {0x1.39f1e5a22f36ep+0, -0x1.a1dfc40f1b7f1p-3, 0x1.ce009e6f018ffp-57},
    {0x1.3931daaf8f721p+0, -0x1.9cf97cdce0ec1p-3, 0x1.e779df58e47ddp-59},
    {0x1.3872ba2057e04p+0, -0x1.981634011aa74p-3, 0x1.64c2df743bd5ap-57},
    {0x1.37b4824872744p+0, -0x1.9335e5d594985p-3, -0x1.d8757a8fb3347p-57},
    {0x1.36f7317fd9212p+0, -0x1.8e588ebac2dc1p-3, -0x1.d2acb445001d8p-58},
    {0x1.363ac622898b1p+0, -0x1.897e2b17b19a6p-3, 0x1.4f380cbe9dbe8p-57},
    {0x1.357f3e9078e5bp+0, -0x1.84a6b759f512dp-3, 0x1.6156fc3047cf8p-59},
    {0x1.34c4992d87fd9p+0, -0x1.7fd22ff599d4cp-3, 0x1.5bf457b7d1812p-58},
    {0x1.340ad461776d3p+0, -0x1.7b0091651528bp-3, -0x1.10d3e606a318fp-58},
    {0x1.3351ee97dbfc6p+0, -0x1.7631d82935a84p-3, 0x1.8dc7c5f3e101cp-57},
    {0x1.3299e6401329ap+0, -0x1.716600c914055p-3, -0x1.855f3b0e0e1cdp-59},
    {0x1.31e2b9cd37dc2p+0, -0x1.6c9d07d203fc4p-3, 0x1.fafd9b2dc9d46p-62},
    {0x1.312c67b6173eep+0, -0x1.67d6e9d78577p-3, 0x1.0185383697ee2p-59},
    {0x1.3076ee7525c2cp+0, -0x1.6313a37335d76p-3, -0x1.cab0de1592fbp-58},
    {0x1.2fc24c8874486p+0, -0x1.5e533144c1718p-3, -0x1.b8189ade2b075p-57},
    {0x1.2f0e8071a5703p+0, -0x1.59958ff1d52f4p-3, 0x1.e65da72814af4p-58},
    {0x1.2e5b88b5e3104p+0, -0x1.54dabc26105d3p-3, 0x1.42346e5e4fa23p-58},
    {0x1.2da963ddd3cfbp+0, -0x1.5022b292f6a45p-3, -0x1.0ff9b512dbc1dp-59},
    {0x1.2cf8107590e67p+0, -0x1.4b6d6fefe22a5p-3, -0x1.fcf56e7951abbp-58},
    {0x1.2c478d0c9c013p+0, -0x1.46baf0f9f5db8p-3, -0x1.717c37bdf2e08p-57},
    {0x1.2b97d835d548ep+0, -0x1.420b32740fdd6p-3, -0x1.8e9bd2fbbdd69p-57},
    {0x1.2ae8f087718dp+0, -0x1.3d5e3126bc281p-3, 0x1.e83d7b49da757p-57},
    {0x1.2a3ad49af0907p+0, -0x1.38b3e9e027477p-3, 0x1.98a8b82ff1eb3p-57},
    {0x1.298d830d1378p+0, -0x1.340c59741142dp-3, -0x1.18413163ccbcfp-59},
    {0x1.28e0fa7dd35a3p+0, -0x1.2f677cbbc0a98p-3, -0x1.42160f40d56bbp-60},
    {0x1.2835399057efdp+0, -0x1.2ac55095f5c5bp-3, 0x1.2b68636453e34p-57},
    {0x1.278a3eeaee65p+0, -0x1.2625d1e6ddf55p-3, -0x1.4e87b0e13f0a5p-59},
    {0x1.26e009370049cp+0, -0x1.2188fd9807266p-3, -0x1.a3015e71fdb2bp-57},
    {0x1.263697210aa18p+0, -0x1.1ceed09853755p-3, -0x1.e3736a838a6b8p-63},
    {0x1.258de75895121p+0, -0x1.185747dbecf34p-3, 0x1.1ee90992dcbabp-58},
    {0x1.24e5f89029305p+0, -0x1.13c2605c398bfp-3, -0x1.da26b09af7476p-57},
    {0x1.243ec97d49eaep+0, -0x1.0f301717cf0fbp-3, 0x1.f8835d0d8979fp-57},
    {0x1.239858d86b11fp+0, -0x1.0aa06912675d5p-3, -0x1.68a3f37b5ce5ap-58},
    {0x1.22f2a55ce8fc5p+0, -0x1.06135354d4b19p-3, 0x1.575f2fc45ac69p-58},
    {0x1.224dadc900489p+0, -0x1.0188d2ecf613ep-3, -0x1.451cff9dfe3fbp-59},
    {0x1.21a970ddc5ba7p+0, -0x1.fa01c9db57ce7p-4, -0x1.1c0b6eb19fd48p-60},
    {0x1.2105ed5f1e336p+0, -0x1.f0f70cdd992e4p-4, -0x1.9db09cb07729cp-58},
    {0x1.20632213b6c6dp+0, -0x1.e7f1691a32d3ap-4, -0x1.7990e21019877p-58},
    {0x1.1fc10dc4fce8bp+0, -0x1.def0d8d466dbbp-4, -0x1.0efb45962e028p-58},
    {0x1.1f1faf3f16b64p+0, -0x1.d5f55659210e1p-4, 0x1.b19f3d5cb5706p-59},
    {0x1.1e7f0550db594p+0, -0x1.ccfedbfee13a8p-4, -0x1.32fe71255a574p-60},
    {0x1.1ddf0ecbcb841p+0, -0x1.c40d6425a5cb4p-4, -0x1.987464c3722b2p-58},
    {0x1.1d3fca840a074p+0, -0x1.bb20e936d6976p-4, -0x1.f2ae991c88432p-62},
    {0x1.1ca13750547fep+0, -0x1.b23965a52ff04p-4, 0x1.e9dd426e0f27bp-58},
    {0x1.1c035409fc1dfp+0, -0x1.a956d3ecade6p-4, 0x1.cacff4ed42aa4p-58},
    {0x1.1b661f8cde833p+0, -0x1.a0792e9277cadp-4, -0x1.fc9b2957205c6p-58},
    {0x1.1ac998b75eb9p+0, -0x1.97a07024cbe6ep-4, 0x1.82e641279cfb5p-61},
    {0x1.1a2dbe6a5e3e4p+0, -0x1.8ecc933aeb6e2p-4, 0x1.9be67f7aa7546p-61},
    {0x1.19928f89362b7p+0, -0x1.85fd927506a46p-4, 0x1.0665c3071db3dp-62},
    {0x1.18f80af9b06dcp+0, -0x1.7d33687c293c8p-4, 0x1.0f063e63e7076p-58},
    {0x1.185e2fa401186p+0, -0x1.746e100226edbp-4, 0x1.4b70f10e93174p-59},
    {0x1.17c4fc72bfcb9p+0, -0x1.6bad83c1883bap-4, -0x1.ae60449356c12p-58},
    {0x1.172c7052e1316p+0, -0x1.62f1be7d7774ap-4, 0x1.5fb58f1376e6ep-63},
    {0x1.16948a33b08fap+0, -0x1.5a3abb01ade21p-4, -0x1.e4f357d0bf567p-59},
    {0x1.15fd4906c96f1p+0, -0x1.5188742261311p-4, -0x1.996258b3d8a77p-60},
    {0x1.1566abc011567p+0, -0x1.48dae4bc3101dp-4, -0x1.b90461005f525p-59},
    {0x1.14d0b155b19aep+0, -0x1.403207b414b79p-4, -0x1.a95502af7fe71p-58},
    {0x1.143b58c01143bp+0, -0x1.378dd7f74970fp-4, 0x1.2d70e0535f54fp-60},
    {0x1.13a6a0f9cf01ep+0, -0x1.2eee507b402ffp-4, 0x1.a1228837a052dp-59},
    {0x1.131288ffbb3b6p+0, -0x1.26536c3d8c36cp-4, 0x1.c9fb41d22e91p-58},
    {0x1.127f0fd0d2295p+0, -0x1.1dbd2643d1913p-4, 0x1.fc9a20edb0203p-58},
    {0x1.11ec346e36092p+0, -0x1.152b799bb3cdp-4, 0x1.e90703082910cp-59},
    {0x1.1159f5db29606p+0, -0x1.0c9e615ac4e19p-4, 0x1.0fed164d13b5bp-58},
    {0x1.10c8531d0952ep+0, -0x1.0415d89e7444bp-4, -0x1.40b9e3aea6c39p-59},
    {0x1.10374b3b480aap+0, -0x1.f723b517fc51fp-5, 0x1.c6eab08695901p-59},
    {0x1.0fa6dd3f67322p+0, -0x1.e624c4a0b5e15p-5, 0x1.a3a33b3446795p-59},
    {0x1.0f170834f27fap+0, -0x1.d52ed6405d87ap-5, 0x1.4a8a6ef59ba39p-62},
    {0x1.0e87cb297a51ep+0, -0x1.c441e06f72a93p-5, 0x1.45b3d79755aa4p-59},
    {0x1.0df9252c8e5e6p+0, -0x1.b35dd9b58baa8p-5, 0x1.94985538de795p-63},
    {0x1.0d6b154fb86f9p+0, -0x1.a282b8a936174p-5, 0x1.8c077e47149d6p-60},
    {0x1.0cdd9aa677344p+0, -0x1.91b073efd7314p-5, 0x1.4fddb2a56c208p-64},
    {0x1.0c50b446391f3p+0, -0x1.80e7023d8ccc8p-5, 0x1.ab7945fa2720bp-59},
    {0x1.0bc4614657569p+0, -0x1.70265a550e77bp-5, -0x1.e3b80a8c6332fp-59},
    {0x1.0b38a0c010b39p+0, -0x1.5f6e73078efc3p-5, -0x1.affdb6d68f1fbp-62},
    {0x1.0aad71ce84d16p+0, -0x1.4ebf43349e26ap-5, -0x1.fc23106232514p-59},
    {0x1.0a22d38eaf2bfp+0, -0x1.3e18c1ca0ae99p-5, -0x1.27edc6f1c907ep-61},
    {0x1.0998c51f624d5p+0, -0x1.2d7ae5c3c5bb7p-5, -0x1.15d312cc97c03p-59},
    {0x1.090f45a1430aap+0, -0x1.1ce5a62bc354p-5, 0x1.839390333b61ep-59},
    {0x1.08865436c3cf7p+0, -0x1.0c58fa19dfaabp-5, 0x1.62b162f225e0bp-60},
    {0x1.07fdf0041ff7cp+0, -0x1.f7a9b16782855p-6, -0x1.c938df3eb88aap-60},
    {0x1.0776182f57386p+0, -0x1.d6b272597981fp-6, -0x1.95e5c8f8f355ep-61},
    {0x1.06eecbe029155p+0, -0x1.b5cc258b718e7p-6, 0x1.791d41005f9a7p-60},
    {0x1.06680a4010668p+0, -0x1.94f6b99a24473p-6, 0x1.0693080ae9e8ap-64},
    {0x1.05e1d27a3ee9cp+0, -0x1.74321d3d006d2p-6, -0x1.690fe9477840cp-60},
    {0x1.055c23bb98e2ap+0, -0x1.537e3f45f354ep-6, 0x1.b169406d66a7bp-60},
    {0x1.04d6fd32b0c7bp+0, -0x1.32db0ea132e1p-6, 0x1.e767bb50221ffp-60},
    {0x1.04525e0fc2fcbp+0, -0x1.12487a5507f68p-6, 0x1.804ad31b5f952p-62},
    {0x1.03ce4584b19ap+0, -0x1.e38ce303331p-7, 0x1.147b45033e1b4p-61},
    {0x1.034ab2c50040dp+0, -0x1.a2a9c6c17044dp-7, 0x1.35b4d1c8470b4p-66},
    {0x1.02c7a505cffbfp+0, -0x1.61e77e8b53f9fp-7, -0x1.a2a0e2a1967efp-61},
    {0x1.02451b7ddb2d2p+0, -0x1.2145e939ef1bcp-7, -0x1.47189d3ff66bfp-61},
    {0x1.01c315657186bp+0, -0x1.c189cbb0e283fp-8, -0x1.bb69dea7ecc2cp-62},
    {0x1.014191f674111p+0, -0x1.40c8a7478788dp-8, 0x1.e20f8fffe770ap-62},
    {0x1.00c0906c513cfp+0, -0x1.809048289860ap-9, 0x1.6958f3f3b017bp-65},
    {0x1p+0, 0x0p+0, 0x0p+0},
};

constexpr int kLogHalfFrom = 106; // 1 + 106/256 = 1.4140625, near sqrt 2

// 2^18/ln2; ln2/2^18 = kC1 + kC2 + kC3 (21, 53, 53 bits).
constexpr double kInvLn2x2p18 = 0x1.71547652b82fep+18;
constexpr double kC1 = 0x1.62e43p-19;
constexpr double kC2 = -0x1.05c610ca86c39p-47;
constexpr double kC3 = 0x1.9cc01f97b57ap-101;

// ln2 = kL1 + kL2 + kL3 (42, 53, 53 bits).
constexpr double kL1 = 0x1.62e42fefa38p-1;
constexpr double kL2 = 0x1.ef35793c7673p-45;
constexpr double kL3 = 0x1.f97b57a079a19p-103;

// 1/ln10, the double-double nearest it.
constexpr double kInvLn10Hi = 0x1.bcb7b1526e50ep-2;
constexpr double kInvLn10Lo = 0x1.95355baaafad3p-57;

constexpr double kExpRelErr = 0x1p-97;
constexpr double kLogRelErr = 0x1p-94;
constexpr double kLog10RelErr = 0x1p-93;

inline double pow2(int k) noexcept // 2^k for -1022 <= k <= 1023
{
    return double_of(static_cast<std::uint64_t>(k + 1023) << 52);
}

// (x.hi + x.lo) t + (chi + clo), t given split as ts: Dekker's product of
// the high parts, two-sum with the coefficient, the rest rounded into lo.
inline DD horner_step(const DD &x, double t, const DD &ts, double chi, double clo) noexcept
{
    const DD p = two_prod(x.hi, t, ts);
    DD s = two_sum(p.hi, chi);
    s.lo += (p.lo + x.lo * t) + clo;
    return s;
}

// The reduced double-double of log(x) (before the rounding test), for
// finite x > 0 other than 1.
DD log_dd(double x) noexcept
{
    std::uint64_t b = bits_of(x);
    int e = 0;
    if (b < (std::uint64_t{1} << 52)) { // subnormal: scale into the normal range
        b = bits_of(x * 0x1p54);
        e = -54;
    }
    e += static_cast<int>(b >> 52) - 1023;
    const int i = static_cast<int>((b >> 44) & 0xff);
    double m = double_of((b & 0xfffffffffffffULL) | 0x3ff0000000000000ULL);
    if (i >= kLogHalfFrom) {
        m *= 0.5;
        ++e;
    }
    const LogEntry &L = kLog[i];
    const DD p = two_prod(m, L.r, split(L.r));
    const DD t = two_sum(p.hi - 1.0, p.lo);
    const double th = t.hi;

    // Q(th) = sum (-1)^(j+1) th^(j-1) / j, j = 1..13.
    double q = 0x1.3b13b13b13b14p-4;  // 1/13
    q = q * th - 0x1.5555555555555p-4; // 1/12
    q = q * th + 0x1.745d1745d1746p-4; // 1/11
    q = q * th - 0x1.999999999999ap-4; // 1/10
    q = q * th + 0x1.c71c71c71c71cp-4; // 1/9
    q = q * th - 0x1p-3;               // 1/8
    const DD ts = split(th);
    DD Q{q, 0.0};
    Q = horner_step(Q, th, ts, 0x1.2492492492492p-3, 0x1.2492492492492p-57);   // 1/7
    Q = horner_step(Q, th, ts, -0x1.5555555555555p-3, -0x1.5555555555555p-57); // 1/6
    Q = horner_step(Q, th, ts, 0x1.999999999999ap-3, -0x1.999999999999ap-57);  // 1/5
    Q = horner_step(Q, th, ts, -0x1p-2, 0.0);
    Q = horner_step(Q, th, ts, 0x1.5555555555555p-2, 0x1.5555555555555p-56); // 1/3
    Q = horner_step(Q, th, ts, -0x1p-1, 0.0);
    Q = horner_step(Q, th, ts, 1.0, 0.0);
    DD P = two_prod(Q.hi, th, ts);
    P.lo += Q.lo * th + t.lo / (1.0 + th);

    const double ed = static_cast<double>(e);
    const DD e2 = two_prod(ed, kL2, split(kL2));
    DD E = fast_two_sum(ed * kL1, e2.hi);
    E.lo += e2.lo + ed * kL3;
    DD S = add(E, DD{L.hi, L.lo});
    S = add(S, P);
    return fast_two_sum(S.hi, S.lo);
}

// Rounds 2^scale (hi + lo), within 2^scale err, on the grid of 2^-1074 (the
// subnormals and the lowest normal binade), for -3 <= scale + 1074 <= 52.
bool settle_tiny(const ExplogApprox &a, double *res) noexcept
{
    const DD s = fast_two_sum(a.hi, a.lo);
    const double f = pow2(a.scale + 1074);
    const double y = s.hi * f; // exact: powers of two, normal products
    const double yl = s.lo * f;
    const double n = std::floor(y);
    // u = y - n + yl within 2^-54 (y - n is exact); e covers that too.
    const double u = (y - n) + yl;
    const double e = a.err * f + 0x1p-53;
    for (int j = -1; j <= 1; ++j) {
        const double below = j - 0.5;
        const double above = j + 0.5;
        // Monotonic rounding: fl(u - e) > below implies u - e > below.
        if (u - e > below && u + e < above && n + j >= 0.0) {
            // n + j < 2^53 units of 2^-1074: its bits are the double.
            *res = double_of(static_cast<std::uint64_t>(n + j));
            return true;
        }
    }
    return false;
}

// GCC's and Clang's 128-bit integer (the same on x86-64 and aarch64).
__extension__ typedef unsigned __int128 u128;

// Exactly representable as an unsigned 256-bit integer: hi 2^128 + lo.
struct U256 {
    u128 hi;
    u128 lo;
};

inline U256 shifted(u128 v, int sh) noexcept // v 2^sh, 0 <= sh < 128
{
    if (sh == 0) {
        return {0, v};
    }
    return {v >> (128 - sh), v << sh};
}

inline U256 sum256(const U256 &a, const U256 &b) noexcept
{
    const u128 lo = a.lo + b.lo;
    return {a.hi + b.hi + (lo < a.lo ? 1 : 0), lo};
}

inline int compare256(const U256 &a, const U256 &b) noexcept
{
    if (a.hi != b.hi) {
        return a.hi < b.hi ? -1 : 1;
    }
    if (a.lo != b.lo) {
        return a.lo < b.lo ? -1 : 1;
    }
    return 0;
}

inline std::uint64_t significand(double x) noexcept // normal x
{
    return (bits_of(x) & 0xfffffffffffffULL) | (std::uint64_t{1} << 52);
}

inline int exponent(double x) noexcept // normal x
{
    return static_cast<int>(bits_of(x) >> 52) - 1023;
}

// The double nearest sqrt(A^2 + B^2), A in [1, 2), 2^-60 <= B <= A, given
// h within one ulp of it: S against the squares of h's midpoints, exactly.
double hypot_decide(double A, double B, double h) noexcept
{
    const u128 a = significand(A); // A = a 2^-52
    const u128 b = significand(B); // B = b 2^(eB - 52)
    const int eB = exponent(B);
    const std::uint64_t H = significand(h); // h = H 2^(eh - 52), eh 0 or 1
    const int eh = exponent(h);
    // Midpoints M 2^-54.
    const u128 Mup = (2 * static_cast<u128>(H) + 1) << (eh + 1);
    const u128 Mdn = H == (std::uint64_t{1} << 52)
                                      ? (4 * static_cast<u128>(H) - 1) << eh
                                      : (2 * static_cast<u128>(H) - 1) << (eh + 1);
    // Everything times 2^F: A^2 = a^2 2^-104, B^2 = b^2 2^(2 eB - 104),
    // M^2 2^-108.
    const int F = 104 - 2 * eB > 108 ? 104 - 2 * eB : 108;
    const U256 S = sum256(shifted(a * a, F - 104), shifted(b * b, F - 104 + 2 * eB));
    const double up = double_of(bits_of(h) + 1);
    const double dn = double_of(bits_of(h) - 1);
    const int cu = compare256(S, shifted(Mup * Mup, F - 108));
    if (cu > 0) {
        return up;
    }
    if (cu == 0) {
        return (bits_of(h) & 1) == 0 ? h : up;
    }
    const int cd = compare256(S, shifted(Mdn * Mdn, F - 108));
    if (cd < 0) {
        return dn;
    }
    if (cd == 0) {
        return (bits_of(h) & 1) == 0 ? h : dn;
    }
    return h;
}

// hypot of two subnormals (or zero), a >= b: in units of 2^-1074 the
// nearest integer to sqrt(a^2 + b^2) (never a tie: 4N is even, (2q+1)^2 odd).
double hypot_subnormal(double a, double b) noexcept
{
    const u128 ai = bits_of(a);
    const u128 bi = bits_of(b);
    const u128 N = ai * ai + bi * bi; // below 2^105
    std::uint64_t q = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(N)));
    while (static_cast<u128>(q) * q > N) {
        --q;
    }
    while (static_cast<u128>(q + 1) * (q + 1) <= N) {
        ++q;
    }
    const u128 odd = 2 * static_cast<u128>(q) + 1;
    if (4 * N > odd * odd) {
        ++q;
    }
    return double_of(q); // q < 2^53 units of 2^-1074
}

// The double nearest y = h + l + m1 + m2 + e, |e| <= err, where h + l is a
// two-sum's exact result (|l| <= half an ulp of h, h normal and nonzero) and
// |m1| + |m2| is far below an ulp of h: the value lies beyond the midpoint
// above h when l + m - (half the gap above) exceeds its rounding errors and
// err, and likewise below. That difference is formed without collapsing
// l + m first (l - half is exact by Sterbenz when it matters, the two-sum
// with m1 exact, two roundings bounded by 2^-52 of the magnitudes), so that
// values a few units of 2^-106 h from a midpoint are still decided.
bool settle_three(double h, double l, double m1, double m2, double err, double *res) noexcept
{
    const bool neg = h < 0.0;
    if (neg) {
        h = -h;
        l = -l;
        m1 = -m1;
        m2 = -m2;
    }
    if (!(h >= 0x1p-1021 && h <= 0x1p1000)) {
        return false;
    }
    const double up = double_of(bits_of(h) + 1);
    const double dn = double_of(bits_of(h) - 1);
    double side[2];
    double tol[2];
    const double halves[2] = {(up - h) * 0.5, -(h - dn) * 0.5};
    for (int k = 0; k < 2; ++k) {
        const DD v1 = two_sum(l - halves[k], m1);
        const double w = v1.lo + m2;
        side[k] = v1.hi + w;
        tol[k] = err + 0x1p-52 * (std::fabs(side[k]) + std::fabs(v1.lo) + std::fabs(m2));
    }
    double r;
    if (side[0] > tol[0]) {
        r = up;
    } else if (side[1] < -tol[1]) {
        r = dn;
    } else if (side[0] < -tol[0] && side[1] > tol[1]) {
        r = h;
    } else {
        return false;
    }
    *res = neg ? -r : r;
    return true;
}

// exp(x) for 2^-54 <= |x| < 2^-30: 1 + x exactly by two-sum, x^2/2 exactly
// by Dekker's square, x^3/6 (1 + x/4) in double (relative error below 2^-51,
// the remainder below x^5/120 < 2^-156): err = 2^-53.5 |x|^3 + 2^-150. The
// general path's 2^-98 is too coarse here: arguments of few bits put
// 1 + x + x^2/2 on a midpoint (x = 2^-53, 3 2^-53), exp(x) only x^3/6
// away, so settle_three decides on the unrounded pieces.
bool exp_near_zero(double x, double *res) noexcept
{
    const DD h = two_sum(1.0, x);
    const DD sq = two_prod(x, x, split(x));
    const double c = sq.hi * x * (1.0 / 6.0 + x * (1.0 / 24.0));
    const double ax = std::fabs(x);
    return settle_three(h.hi, h.lo, 0.5 * sq.hi, 0.5 * sq.lo + c, 0x1p-53 * (ax * ax * ax) + 0x1p-150, res);
}

// log(1 + t) for |t| < 2^-30 (t = x - 1 exact), for the same reason and in
// the same way: t - t^2/2 exactly as a two-sum of t and half Dekker's
// square's high part, the square's low part, and t^3/3 (1 - 3t/4 + 3t^2/5)
// in double (relative error below 2^-51, remainder below t^6/6 < 2^-150 |t|):
// err = 2^-52.5 |t|^3 + 2^-150 |t|.
bool log_near_one(double t, double *res) noexcept
{
    const DD sq = two_prod(t, t, split(t));
    const DD h = two_sum(t, -0.5 * sq.hi);
    const double c = sq.hi * t * (1.0 / 3.0 - t * (0.25 - t * 0.2));
    const double at = std::fabs(t);
    return settle_three(h.hi, h.lo, -0.5 * sq.lo, c, 0x1p-52 * (at * at * at) + 0x1p-150 * at, res);
}

} // namespace

ExplogApprox cr_exp_approx(double x) noexcept
{
    const double z = x * kInvLn2x2p18;
    const double nd = (z + 0x1.8p52) - 0x1.8p52; // nearest integer, |z| < 2^28.1
    const int n = static_cast<int>(nd);
    const double t1 = x - nd * kC1; // exact
    const DD p2 = two_prod(nd, kC2, split(kC2));
    DD r = two_sum(t1, -p2.hi);
    r.lo -= p2.lo + nd * kC3;
    r = fast_two_sum(r.hi, r.lo);
    const double rh = r.hi;

    // exp(rh) = 1 + rh + rh^2/2 + rh^3 q(rh), q of degree 2 in double; the
    // four terms summed by exact two-sums, their low parts rounded into lo.
    double q = 0x1.1111111111111p-7;   // 1/5!
    q = q * rh + 0x1.5555555555555p-5; // 1/4!
    q = q * rh + 0x1.5555555555555p-3; // 1/3!
    const DD sq = two_prod(rh, rh, split(rh));
    const double c = (sq.hi * rh) * q;
    const DD s1 = two_sum(1.0, rh);
    const DD s2 = two_sum(s1.hi, 0.5 * sq.hi);
    DD E = two_sum(s2.hi, c);
    E.lo += ((s1.lo + s2.lo) + 0.5 * sq.lo) + r.lo * E.hi; // exp(rh + rl) = exp(rh) (1 + rl)

    const int i = n & 0x3ffff;
    const int k = (n - i) / 0x40000;
    const Exp2Entry &a = kExp2Coarse[i >> 12];
    const Exp2Entry &b = kExp2Middle[(i >> 6) & 63];
    const Exp2Entry &f = kExp2Fine[i & 63];
    const DD T = mul_dd(mul_dd(DD{a.hi, a.lo}, DD{b.hi, b.lo}), DD{f.hi, f.lo});
    const DD R = mul_dd(T, E);
    const DD s = fast_two_sum(R.hi, R.lo);
    return {s.hi, s.lo, kExpRelErr * s.hi, k};
}

ExplogApprox cr_log_approx(double x) noexcept
{
    const DD s = log_dd(x);
    return {s.hi, s.lo, kLogRelErr * std::fabs(s.hi), 0};
}

ExplogApprox cr_log10_approx(double x) noexcept
{
    const DD l = log_dd(x);
    const DD p = mul_dd(l, DD{kInvLn10Hi, kInvLn10Lo});
    const DD s = fast_two_sum(p.hi, p.lo);
    return {s.hi, s.lo, kLog10RelErr * std::fabs(s.hi), 0};
}

bool cr_exp_fast(double x, double *res) noexcept
{
    if (!(x == x)) {
        *res = x + x;
        return true;
    }
    if (x > 710.0) { // exp(710) > 2^1024: also +inf
        *res = std::numeric_limits<double>::infinity();
        return true;
    }
    if (x < -746.0) { // exp(-746) < 2^-1075: rounds to +0; also -inf
        *res = 0.0;
        return true;
    }
    if (std::fabs(x) < 0x1p-54) { // 1 + x within a quarter ulp of 1
        *res = 1.0;
        return true;
    }
    if (std::fabs(x) < 0x1p-30) {
        return exp_near_zero(x, res);
    }
    const ExplogApprox a = cr_exp_approx(x);
    if (a.scale < -1021) {
        return settle_tiny(a, res);
    }
    double r;
    if (!round_settled(a.hi, a.lo, a.err, &r)) {
        return false;
    }
    // r in [0.7, 1.42] rounded at 53 bits: scaling keeps that rounding.
    *res = a.scale > 1023 ? (r * 2.0) * pow2(a.scale - 1) : r * pow2(a.scale);
    return true;
}

bool cr_log_fast(double x, double *res) noexcept
{
    if (!(x > 0.0) || x == std::numeric_limits<double>::infinity()) {
        *res = x == 0.0 ? -std::numeric_limits<double>::infinity()
                        : (x > 0.0 || x != x ? x + x : std::numeric_limits<double>::quiet_NaN());
        return true;
    }
    if (x == 1.0) {
        *res = 0.0;
        return true;
    }
    if (x > 1.0 - 0x1p-30 && x < 1.0 + 0x1p-30) {
        return log_near_one(x - 1.0, res);
    }
    const ExplogApprox a = cr_log_approx(x);
    return round_settled(a.hi, a.lo, a.err, res);
}

bool cr_log10_fast(double x, double *res) noexcept
{
    if (!(x > 0.0) || x == std::numeric_limits<double>::infinity() || x == 1.0) {
        return cr_log_fast(x, res); // the same special values
    }
    const ExplogApprox a = cr_log10_approx(x);
    return round_settled(a.hi, a.lo, a.err, res);
}

double cr_exp(double x) noexcept
{
    double r;
    return cr_exp_fast(x, &r) ? r : cr_exp_slow(x);
}

double cr_log(double x) noexcept
{
    double r;
    return cr_log_fast(x, &r) ? r : cr_log_slow(x);
}

double cr_log10(double x) noexcept
{
    double r;
    return cr_log10_fast(x, &r) ? r : cr_log10_slow(x);
}

double cr_hypot(double x, double y) noexcept
{
    const double ax = std::fabs(x);
    const double ay = std::fabs(y);
    constexpr double inf = std::numeric_limits<double>::infinity();
    if (ax == inf || ay == inf) {
        return inf; // even with a NaN
    }
    if (ax != ax || ay != ay) {
        return x + y;
    }
    double a = ax > ay ? ax : ay;
    double b = ax > ay ? ay : ax;
    if (b == 0.0) {
        return a;
    }
    if (a < 0x1p-1022) {
        return hypot_subnormal(a, b);
    }
    const int ea = exponent(a);
    const int eb = b < 0x1p-1022 ? exponent(b * 0x1p54) - 54 : exponent(b);
    if (ea - eb >= 60) {
        return a; // b < 2^-59 a: hypot in (a, a + ulp(a)/2)
    }
    // A = a 2^-ea, B = b 2^-ea, each factor a power of two with a normal
    // product: exact.
    const double A = double_of((bits_of(a) & 0xfffffffffffffULL) | 0x3ff0000000000000ULL);
    const int half = ea / 2;
    const double B = (b * pow2(-half)) * pow2(half - ea);
    const DD A2 = two_prod(A, A, split(A));
    const DD B2 = two_prod(B, B, split(B));
    const double s = std::sqrt(A2.hi + B2.hi);
    const DD s2 = two_prod(s, s, split(s));
    const DD d1 = two_sum(A2.hi, -s2.hi);
    const double D = ((d1.hi + B2.hi) + d1.lo) + ((A2.lo + B2.lo) - s2.lo);
    const double delta = D / (2.0 * s);
    double h;
    if (!round_settled(s, delta, 0x1p-96, &h)) {
        h = hypot_decide(A, B, fast_two_sum(s, delta).hi);
    }
    // h in [1, 2.83], the result at least a >= 2^-1022: the scaling is exact
    // up to the overflow, which rounds to infinity as IEEE's does.
    return ea == 1023 ? (h * 2.0) * pow2(1022) : h * pow2(ea);
}

} // namespace detail
} // namespace krevlin
