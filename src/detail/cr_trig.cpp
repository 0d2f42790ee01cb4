// SPDX-License-Identifier: BSD-3-Clause
/*
 * detail/cr_trig.cpp - sin, cos, sincos and tan, correctly rounded to nearest.
 *
 * Method. For |x| < 2^22 the fast path reduces x = k pi/2 + r (Cody-Waite,
 * below), evaluates sin r and cos r in double-double from a table of
 * sin(i/256), cos(i/256) and short polynomials in z = r - i/256, picks the
 * quadrant, and returns its result when round_settled() shows that no
 * rounding boundary lies within the proven error bound. Everything else
 * (|x| >= 2^22, and the few arguments whose bound does not settle the
 * rounding) goes to the slow path (cr_slow.cpp, multiple precision).
 *
 * Special and tiny arguments. sin, tan (NaN, +-inf) give NaN; cos(+-0) = 1.
 * sin x = x for |x| < 2^-26: with 2^e <= |x| < 2^(e+1), e <= -27,
 * 0 < |x| - |sin x| < |x|^3/6, below half the gap to the double under |x|
 * (2^(e-54) if |x| = 2^e, where |x|^3/6 = 2^(3e)/6; 2^(e-53) otherwise,
 * where |x|^3/6 < 2^(3e+3)/6 <= 2^(e-53) 2^(2e+56)/6 < 2^(e-53)); so x is
 * the double nearest sin x (signs of zeros kept). tan x = x for |x| < 2^-27:
 * 0 < |tan x| - |x| < |x|^3/3 (1 + 2^-50) < 2^(3e+3)/3 (1 + 2^-50) <
 * 2^(e-53), half the gap above |x|, for e <= -28. cos x = 1 for
 * |x| < 2^-27: 0 < 1 - cos x < x^2/2 < 2^-55, half the gap below 1 is 2^-54.
 * Any other result is far above round_settled's floor of 2^-1021 (a double
 * of the fast path's range is nowhere near that close to a multiple of
 * pi/2); were one below it, round_settled would refuse it to the slow path.
 *
 * Range reduction (|x| < 2^22). k is the integer nearest x fl(2/pi)
 * (computed with the 1.5 2^52 shifter; |k| < 2^22 and |r| <= pi/4 (1 +
 * 2^-29), k may be off by one from the nearest when x 2/pi is within 2^-30
 * of a half-integer, which only widens r's range by that much). pi/2 =
 * P1 + P2 + P3 + P4 + P5, P1, P2, P3 of 31 significant bits, P4 a double,
 * |P5| < 2^-160 (constants computed with MPFR, tests/crmath/
 * gen_cr_trig_table.cpp). Then, exactly unless said:
 *   t1 = x - k P1    k P1 exact (22 + 31 bits); the difference too: for
 *                    k != 0, |x| > 0.78 so both operands lie on the grid of
 *                    2^-53 and |t1| <= |r| + |k| 2^-31 < 1
 *   s  = t1 - k P2   two_sum, k P2 exact (|k P2| < 2^-12)
 *   a  = s.hi - k P3 two_sum, k P3 exact (|k P3| < 2^-44)
 *   c  = s.lo + a.lo           one rounding: <= 2^-53 |c|
 *   d  = c - fl(k P4)          |fl(k P4) - k P4| <= 2^-135, and one rounding
 *   r  = a.hi + d    two_sum
 * so |r - (x - k pi/2)| <= |k P5| + 2^-135 + 2^-53 |c| + 2^-53 |d|
 * <= 2^-133 + 2^-51.9 |c| <= 2^-133 + 2^-104.9 (|s.hi| + |a.hi|), as
 * |c| <= 2^-53 (|s.hi| + |a.hi|). The fast path uses eps_r = 2^-132 +
 * 2^-104 (|s.hi| + |a.hi|) (the factor of almost 2 also covers the
 * roundings of that expression). For k = 0, r = x exactly and eps_r = 0.
 * The bound follows the cancellation: near a multiple of pi/2, s.hi and a.hi
 * are small with r, and only the 2^-132 floor is absolute; it weighs
 * against the ulp of the result only for |r| below about 2^-75, and
 * wherever it keeps round_settled from settling, the slow path decides.
 *
 * Evaluation (r = rh + rl, |r| <= pi/4 (1 + 2^-29)). By symmetry r >= 0
 * (sin odd, cos even). i = nearest(256 rh) <= 201 (computed exactly),
 * z = (rh - i/256) + rl (the difference exact: for i >= 1, rh >= 2^-9, so
 * both operands lie on the grid of 2^-61 and the difference is at most
 * 2^-9; the sum a two_sum): |z| <= 2^-9 (1 + 2^-40). With
 * z^2 = z2 (double-double, relative error <= 2^-103; z2h its high part,
 * relative error <= 2^-53):
 *   sin z - z ~ z z2 (-1/6 + qs),  qs = z2h (1/120 + z2h (-1/5040 + z2h/9!))
 *   cos z - 1 ~ z2 (-1/2 + qc),    qc = z2h (1/24 + z2h (-1/720 + z2h/8!))
 * qs and qc are in double: the series truncated leave z^8/11! <= 2^-97
 * (sin) and z^8/10! <= 2^-93.8 (cos); |qs| <= 2^-24.9 and |qc| <= 2^-22.6,
 * each with a relative error below 5 2^-53 (z2h, the coefficient, the
 * product and the sum each a factor 1 +- 2^-53, the inner terms smaller by
 * 2^-16 and more), so with the truncation their absolute errors are below
 * 2^-75.6 and 2^-73.3. With S, C the table's sin(i/256), cos(i/256)
 * (double-doubles, relative error <= 2^-106; S = 0, C = 1 for i = 0),
 *   sin r = S + C z + z2 (-S/2 - (C z)/6 + S qc + (C z) qs)
 *   cos r = C - S z + z2 (-C/2 + (S z)/6 + C qc - (S z) qs)
 * where C z, S z, (C z) (-1/6), (S z) (-1/6) and the products by z2 are
 * double-double products (relative error <= 2^-101 each; -1/6 a
 * double-double, error 2^-110), S/2 and C/2 exact, and the two terms in qs
 * and qc in double, from the high parts: S.hi qc differs from S qc by the
 * dropped S.lo and one rounding, 2 2^-53 |S qc| <= S 2^-74.6, (C z).hi qs
 * by 2 2^-53 2^-9 2^-24.9 = 2^-86, their sum by one more rounding
 * (<= S 2^-75.6 + 2^-87). The inner bracket of sin is so within
 *   S (2^-73.3 + 2^-74.6 + 2^-75.6) + 2^-9 2^-75.6 + 2^-86 + 2^-87 + 2^-102
 *   <= S 2^-72.5 + 2^-84
 * (the qc and qs errors, the terms in double, the double-double sums), and
 * times z2 (<= 2^-18, with the product's 2^-101 of at most 2^-18.9) the
 * correction within S 2^-90.5 + 2^-101.9. The final two double-double
 * sums add at most 2^-102 of S and of |C z| <= 2^-9, the products C z
 * 2^-110 and the table 2^-106 S: for i >= 1 the absolute error is at most
 * S 2^-90.4 + 2^-101.5, and as |sin r| >= S / 2 (|z| <= (i/256)/2) with
 * S >= 2^-8.01, the relative error is at most 2^-89.4 + 2^-92.5 <= 2^-89.2.
 * For i = 0 (S = 0, C = 1, the bracket -z/6 + z.hi qs, no table): within
 * |z| (2^-75.6 + 2^-77.9 + 2^-101) of its value, times z2 |z| 2^-93.3, and
 * the final sum 2^-104 |z|: relative error <= 2^-93. cos is the mirror
 * image with S and C exchanged in the bounds: the bracket within
 * C 2^-72.5 + S 2^-84 ..., the absolute error at most C 2^-90.4 + 2^-101.5,
 * and cos r >= 0.7 >= 0.7 C: relative error <= 2^-89.8 (i = 0: 1 + z2
 * (-1/2 + qc) within 2^-18 2^-73.3 + 2^-104 <= 2^-91.2).
 * All are below eps = 2^-89; the fast path uses kEvalErr = 2^-85, a margin
 * of 2^4 over the proof (which also covers the difference between its
 * computed |hi| and |f(x)|); the refusal rate (about 2 kEvalErr / ulp,
 * below 10^-9) stays negligible.
 *
 * Totals. sin x and cos x are +-sin r or +-cos r by the quadrant k mod 4;
 * |sin' |, |cos' | <= 1, so the bound is kEvalErr |hi| + eps_r.
 * tan x = sin r / cos r (k even) or -cos r / sin r (k odd), the quotient a
 * double-double division (relative error <= 2^-100), so the evaluation's
 * relative error is <= 2 2^-89 + 2^-100 (1 + ...) <= 2^-87.9:
 * kTanErr = 2^-84 (margin 2^3.9). The reduction error propagates through
 * tan' = 1 + tan^2: for k even |tan| <= 1 + 2^-27 on r's range, so factor 2 + 2^-25
 * (2.125 used); for k odd the fast path requires eps_r <= 2^-30 |rh| (so
 * that 1/sin^2 varies by less than 2^-27 over the interval) and multiplies
 * eps_r by 1.125 (1 + hi^2) >= (1 + cot^2 r)(1 + 2^-27).
 *
 * The bound is checked against MPFR at 320 bits in tests/crmath/
 * test_cr_trig.cpp (the observed errors are printed there).
 */
#include <cstdint>

#include "cr_math.h"
#include "cr_round.h"
#include "cr_trig.h"
#include "double_double.h"

namespace krevlin {
namespace detail {

namespace {

// The constants below are printed by tests/crmath/gen_cr_trig_table.cpp.
// pi/2 = P1 + P2 + P3 + P4 + 7.4e-49
constexpr double kP1 = 0x1.921fb544p+0;
constexpr double kP2 = 0x1.0b4611a8p-34;
constexpr double kP3 = -0x1.d9cceba4p-66;
constexpr double kP4 = 0x1.b839a252049c1p-104;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
constexpr DD kMinusSixth = {-0x1.5555555555555p-3, -0x1.5555555555555p-57};
// {sin(i/256), cos(i/256)}, i = 0, ..., 201
const DD kSinCos[202][2] = {
    {{0x0p+0, 0x0p+0}, {0x1p+0, 0x0p+0}},
    {{0x1.ffffaaaaaeeefp-9, -0x1.2b12b0ce9b237p-65}, {0x1.ffff000015555p-1, 0x1.27d27df7df7bbp-55}},
    {{0x1.fffeaaaaeeeefp-8, -0x1.e45e2ec67b77cp-62}, {0x1.fffc000155552p-1, 0x1.f4a01a0196daep-55}},
    {{0x1.7ffdc0010333p-7, -0x1.15efa2be503dbp-61}, {0x1.fff70006bffep-1, -0x1.9984c57e6cfb8p-55}},
    {{0x1.fffaaaaeeeed5p-7, -0x1.2ab639a9f0776p-63}, {0x1.fff000155549fp-1, 0x1.28a28a03a5ef3p-55}},
    {{0x1.3ffacab12d517p-6, 0x1.519b3218acccfp-60}, {0x1.ffe700341529fp-1, -0x1.b3bc25e3e4cb3p-57}},
    {{0x1.7ff7001033255p-6, 0x1.efe2b51527336p-64}, {0x1.ffdc006bff7e6p-1, 0x1.ae6dae86977bdp-55}},
    {{0x1.bff1b57858e83p-6, 0x1.df20c232a4f03p-60}, {0x1.ffcf00c8140e9p-1, -0x1.c3e3e857e2d3p-55}},
    {{0x1.ffeaaaeeee86fp-6, -0x1.cd406fb224ae2p-60}, {0x1.ffc00155527d3p-1, -0x1.3b54492d89b5bp-55}},
    {{0x1.1ff0d03d81efcp-5, 0x1.b74e4aa1f4c7fp-59}, {0x1.ffaf0222ba3bdp-1, -0x1.426013ff0feb7p-57}},
    {{0x1.3feb2b12d45d5p-5, 0x1.4ec54203d1c11p-60}, {0x1.ff9c03414a7bap-1, 0x1.991f4be6c59bfp-57}},
    {{0x1.5fe445fd1660fp-5, 0x1.d7a6e37a23793p-59}, {0x1.ff8704c4021c8p-1, -0x1.d80c59264b631p-57}},
    {{0x1.7fdc01032fba9p-5, -0x1.599bdf46e997ap-59}, {0x1.ff7006bfdf99fp-1, -0x1.8b3b560648d5fp-56}},
    {{0x1.9fd23c2d680dfp-5, -0x1.70b1a2ba5f59p-60}, {0x1.ff57094be0f62p-1, 0x1.780a6d6b9aac9p-55}},
    {{0x1.bfc6d78586dacp-5, 0x1.8e4fd03dbf236p-62}, {0x1.ff3c0c8103a31p-1, 0x1.4856dbddc0e66p-56}},
    {{0x1.dfb9b316f372ap-5, -0x1.b3adb2cd8fe77p-61}, {0x1.ff1f107a44695p-1, 0x1.2552d1d5613d6p-58}},
    {{0x1.ffaaaeeed4edbp-5, -0x1.2d16d32684b69p-59}, {0x1.ff0015549f4d3p-1, 0x1.328387b99426fp-55}},
    {{0x1.0fccd58e190ecp-4, -0x1.ef54e5b79b73cp-58}, {0x1.fedf1b2f0f71dp-1, -0x1.358030423989ep-58}},
    {{0x1.1fc343d808befp-4, -0x1.f3d32e6f3be4fp-58}, {0x1.febc222a8ef9fp-1, 0x1.7934934f54c77p-58}},
    {{0x1.2fb8925ecc92p-4, -0x1.1aceeb6944bb7p-60}, {0x1.fe972a6a16e73p-1, -0x1.9b4127ab3d548p-58}},
    {{0x1.3facb12d1755bp-4, -0x1.921915299468bp-58}, {0x1.fe7034129ef6fp-1, -0x1.cbf4337c96f97p-57}},
    {{0x1.4f9f904ecb8ffp-4, 0x1.6fdd8bf8cda76p-58}, {0x1.fe473f4b1d7d6p-1, 0x1.a001dd2227ed4p-55}},
    {{0x1.5f911fd10b737p-4, -0x1.0184f02be9102p-58}, {0x1.fe1c4c3c873ebp-1, -0x1.5a9c9057c4a02p-60}},
    {{0x1.6f814fc248d1fp-4, -0x1.1e7a14e279b6ap-59}, {0x1.fdef5b11cf45dp-1, -0x1.e833a0863483p-56}},
    {{0x1.7f701032550e4p-4, 0x1.afc2d1800501ap-60}, {0x1.fdc06bf7e6b9bp-1, 0x1.31902b535f8dbp-55}},
    {{0x1.8f5d5132710c4p-4, 0x1.ae29046de7c88p-61}, {0x1.fd8f7f1dbcb07p-1, -0x1.c752ecfaa985bp-55}},
    {{0x1.9f4902d55d1f9p-4, 0x1.2696d7eac1dc1p-58}, {0x1.fd5c94b43ep-1, -0x1.2e768cb4f92f9p-57}},
    {{0x1.af33152f68f8fp-4, 0x1.3f7698bdd23f1p-58}, {0x1.fd27acee550dbp-1, 0x1.c3f64be936b41p-55}},
    {{0x1.bf1b78568391dp-4, 0x1.e91841dea4cc8p-58}, {0x1.fcf0c800e99b1p-1, 0x1.ea3d786d186acp-57}},
    {{0x1.cf021c624b168p-4, -0x1.f6aedf73fb13fp-62}, {0x1.fcb7e622e090ep-1, 0x1.efee620ded043p-55}},
    {{0x1.dee6f16c1cce6p-4, -0x1.50f8e2fb71673p-59}, {0x1.fc7d078d1bc88p-1, 0x1.075d2447db685p-55}},
    {{0x1.eec9e78f2502bp-4, 0x1.3535175887f66p-60}, {0x1.fc402c7a79d2cp-1, 0x1.f515d61e3b7d1p-56}},
    {{0x1.feaaeee86ee36p-4, -0x1.afcb2bcc6f03bp-59}, {0x1.fc015527d5bd3p-1, 0x1.b68f35094efb8p-55}},
    {{0x1.0744fbcb7a34fp-3, -0x1.35f080b446e47p-57}, {0x1.fbc081d406d54p-1, 0x1.19ca5c619c114p-55}},
    {{0x1.0f3378ddd71d1p-3, 0x1.d8468724f0f9ep-57}, {0x1.fb7db2bfe0695p-1, 0x1.21dadf4f65ab1p-55}},
    {{0x1.1720e6bcd1c11p-3, -0x1.370a768c28cc9p-57}, {0x1.fb38e82e3188p-1, -0x1.cd45c28dde5cfp-56}},
    {{0x1.1f0d3d7afceafp-3, -0x1.6ef95099769a5p-57}, {0x1.faf22263c4bd3p-1, -0x1.52ace133a2769p-58}},
    {{0x1.26f8752c02859p-3, 0x1.99d3f99560e16p-60}, {0x1.faa961a75fcd7p-1, 0x1.154aedc530b9p-55}},
    {{0x1.2ee285e4ab88fp-3, -0x1.e4d0f05dee058p-57}, {0x1.fa5ea641c36f2p-1, 0x1.04da6ed17cc7cp-59}},
    {{0x1.36cb67bae7e52p-3, -0x1.2b58c9385fe0dp-59}, {0x1.fa11f07dab019p-1, 0x1.4c36f0cfac1a2p-55}},
    {{0x1.3eb312c5d66cbp-3, 0x1.47d666b66cb91p-57}, {0x1.f9c340a7cc428p-1, 0x1.c5b6b063b7462p-55}},
    {{0x1.46997f1dccbd6p-3, 0x1.5772779edaa4cp-61}, {0x1.f972970ed7014p-1, 0x1.82d46ff943b09p-55}},
    {{0x1.4e7ea4dc5f27bp-3, 0x1.949db2ac072fcp-58}, {0x1.f91ff40374d01p-1, -0x1.7d03f4d3a9e4cp-57}},
    {{0x1.56627c1c68959p-3, -0x1.c1a626f9f35f9p-57}, {0x1.f8cb57d848b36p-1, -0x1.e28ca6524cc98p-60}},
    {{0x1.5e44fcfa126f3p-3, -0x1.6f443063f89b6p-57}, {0x1.f874c2e1eecf6p-1, -0x1.c6514e1332b16p-55}},
    {{0x1.66261f92dc7f2p-3, 0x1.4732388b03388p-58}, {0x1.f81c3576fc132p-1, -0x1.a210f729d0428p-56}},
    {{0x1.6e05dc05a4d4cp-3, -0x1.32c5c8b81c919p-66}, {0x1.f7c1afeffde24p-1, -0x1.8f55bc47540b1p-56}},
    {{0x1.75e42a72afa53p-3, 0x1.25101dbbe3de1p-57}, {0x1.f76532a779bc3p-1, -0x1.cc2b661f73e17p-56}},
    {{0x1.7dc102fbaf2b5p-3, 0x1.5ab50e23c97c3p-59}, {0x1.f706bdf9ece1cp-1, -0x1.698c80c36dcb4p-55}},
    {{0x1.859c5dc3cb85dp-3, 0x1.bdacb1bb1532ap-58}, {0x1.f6a65245cbf89p-1, 0x1.21006d1ee0324p-55}},
    {{0x1.8d7632efaa944p-3, -0x1.20fa262cbb953p-57}, {0x1.f643efeb82acdp-1, 0x1.6b00ac1fe28acp-56}},
    {{0x1.954e7aa577d22p-3, 0x1.add11e2b03481p-57}, {0x1.f5df974d73509p-1, -0x1.1041b91c41e29p-55}},
    {{0x1.9d252d0cec312p-3, 0x1.9c43d80b1137dp-58}, {0x1.f57948cff6797p-1, 0x1.e3a0d3e03b1d4p-57}},
    {{0x1.a4fa424f55f0fp-3, 0x1.88fc2611aa255p-57}, {0x1.f51104d95a9c8p-1, -0x1.1bc67d424373p-55}},
    {{0x1.accdb297a0765p-3, -0x1.9883b57d6cdeap-58}, {0x1.f4a6cbd1e3a79p-1, 0x1.13df0edaebb57p-55}},
    {{0x1.b49f76125c1fdp-3, 0x1.697d0c986b191p-60}, {0x1.f43a9e23ca996p-1, -0x1.c057991f742e7p-55}},
    {{0x1.bc6f84edc6199p-3, 0x1.9c1a56a7b0cabp-57}, {0x1.f3cc7c3b3d16ep-1, -0x1.21a3ad28a3494p-57}},
    {{0x1.c43dd759d02eep-3, -0x1.5bcc2e3046626p-63}, {0x1.f35c66865cff8p-1, 0x1.7cda41f3feef8p-55}},
    {{0x1.cc0a6588289a3p-3, -0x1.868d09bc87c6bp-57}, {0x1.f2ea5d753ffedp-1, 0x1.cc4215f56d583p-55}},
    {{0x1.d3d527ac41d38p-3, -0x1.6fa59a447a134p-58}, {0x1.f2766179ef1c7p-1, -0x1.2932f8987bcb6p-57}},
    {{0x1.db9e15fb5a5dp-3, -0x1.32e20d6cc6fc2p-57}, {0x1.f20073086649fp-1, 0x1.b940416c1984bp-56}},
    {{0x1.e36528ac848dap-3, -0x1.240b73f3963fep-60}, {0x1.f188929693ef2p-1, -0x1.81f656ea94ccfp-55}},
    {{0x1.eb2a57f8ae5a3p-3, -0x1.0be06af572cebp-57}, {0x1.f10ec09c5873bp-1, 0x1.d9072762c1283p-55}},
    {{0x1.f2ed9c1aa91c4p-3, -0x1.6142de810c2b7p-57}, {0x1.f092fd9385c7ep-1, 0x1.750563a9bed86p-59}},
    {{0x1.faaeed4f31577p-3, -0x1.15d88508e32b8p-57}, {0x1.f01549f7deea1p-1, 0x1.d3c1e99e5cafdp-55}},
    {{0x1.013721ea7b3e5p-2, 0x1.10fa1d5106315p-56}, {0x1.ef95a647176b9p-1, -0x1.a2aefc066f251p-55}},
    {{0x1.0515cbf65155cp-2, -0x1.9b8c29dfd8ec7p-56}, {0x1.ef141300d2f26p-1, -0x1.2aa1b08ded372p-55}},
    {{0x1.08f370ec7138ap-2, -0x1.183d7d425e7ecp-57}, {0x1.ee9090a6a4bap-1, 0x1.48d59a9171632p-55}},
    {{0x1.0cd00cef36436p-2, -0x1.9fb0a0c93e2b4p-56}, {0x1.ee0b1fbc0f11cp-1, -0x1.bfd2380bbc3b1p-59}},
    {{0x1.10ab9c2204c59p-2, -0x1.843c6295a07bfp-56}, {0x1.ed83c0c682d9p-1, 0x1.8605a9115beaep-57}},
    {{0x1.14861aa94ddebp-2, -0x1.be881b5b615a4p-57}, {0x1.ecfa744d5efa1p-1, -0x1.56d0a4af541dp-58}},
    {{0x1.185f84aa9359bp-2, -0x1.5486ede74dbb2p-57}, {0x1.ec6f3ad9efe2ap-1, -0x1.0bc0bfbb6aeaap-55}},
    {{0x1.1c37d64c6b876p-2, 0x1.46076fe0dcff4p-56}, {0x1.ebe214f76efa8p-1, -0x1.02f9f12ba543ep-55}},
    {{0x1.200f0bb68518p-2, 0x1.31bdc968ef588p-57}, {0x1.eb53033302187p-1, -0x1.40e3e817e1641p-56}},
    {{0x1.23e52111aaf36p-2, -0x1.4f080334eff18p-56}, {0x1.eac2061bbaf4fp-1, 0x1.2c1d53e94658dp-57}},
    {{0x1.27ba1287c8102p-2, -0x1.0fb418a5581bp-59}, {0x1.ea2f1e42969b4p-1, -0x1.bd66b6627d017p-55}},
    {{0x1.2b8ddc43eb49fp-2, 0x1.1553899f2d807p-57}, {0x1.e99a4c3a7cd83p-1, -0x1.2264b1bc53ce8p-55}},
    {{0x1.2f607a724b365p-2, 0x1.70f6b47bd3fc4p-56}, {0x1.e90390983fa78p-1, -0x1.28954c7f8dd8fp-55}},
    {{0x1.3331e94049f87p-2, 0x1.e0cb6b40c302cp-56}, {0x1.e86aebf29a9edp-1, 0x1.9397afdbb58a7p-55}},
    {{0x1.370224dc7913dp-2, -0x1.badca2c0c47dp-57}, {0x1.e7d05ee232573p-1, -0x1.c4621b65d22fbp-55}},
    {{0x1.3ad129769d3d8p-2, 0x1.03d550487839ap-63}, {0x1.e733ea0193d4p-1, -0x1.6428b3546ce13p-55}},
    {{0x1.3e9ef33fb22cbp-2, -0x1.cd85ab33f11b4p-58}, {0x1.e6958ded33e8ep-1, -0x1.a2d4a62b00c99p-59}},
    {{0x1.426b7e69ee697p-2, -0x1.f09c75705c59fp-56}, {0x1.e5f54b436e9dp-1, 0x1.7eb0fd02fc8bcp-55}},
    {{0x1.4636c728c71a8p-2, -0x1.3e9c8df9261a7p-57}, {0x1.e55322a4868cep-1, -0x1.ff59bf4b08084p-55}},
    {{0x1.4a00c9b0f3d2p-2, 0x1.823ba6bb08eadp-56}, {0x1.e4af14b2a449cp-1, -0x1.68ca02e8a6833p-55}},
    {{0x1.4dc982387258bp-2, -0x1.57b6fc37e14d8p-56}, {0x1.e4092211d5b7ep-1, 0x1.bc7573acc79e9p-56}},
    {{0x1.5190ecf68a77ap-2, 0x1.b357155eef0f3p-56}, {0x1.e3614b680d6a5p-1, -0x1.27793aa015237p-56}},
    {{0x1.55570623d1c18p-2, 0x1.4cdaa70975dbep-59}, {0x1.e2b7915d21fccp-1, 0x1.3149be81a8fd3p-55}},
    {{0x1.591bc9fa2f597p-2, 0x1.7c74bac3fe0cbp-57}, {0x1.e20bf49acd6c1p-1, -0x1.660aec7ef636bp-58}},
    {{0x1.5cdf34b4dfb98p-2, 0x1.7458b493a1d2p-56}, {0x1.e15e75ccac6c3p-1, 0x1.3261811c2a8d6p-55}},
    {{0x1.60a1429078775p-2, 0x1.b1fd80ba89133p-58}, {0x1.e0af15a03dbcep-1, 0x1.fe8e702771ae6p-58}},
    {{0x1.6461efcaec077p-2, -0x1.94dc7178bd734p-56}, {0x1.dffdd4c4e17bep-1, 0x1.51415af290396p-55}},
    {{0x1.682138a38d7f7p-2, -0x1.d889202444aadp-56}, {0x1.df4ab3ebd875ep-1, -0x1.e2d8a7e6736c4p-55}},
    {{0x1.6bdf195b1456ap-2, -0x1.1c05d4d4179b8p-57}, {0x1.de95b3c84374dp-1, 0x1.8b4bf71c7de42p-55}},
    {{0x1.6f9b8e33a0255p-2, 0x1.42bc14ee9da0dp-56}, {0x1.ddded50f228d6p-1, -0x1.e80c8d42ba2bfp-57}},
    {{0x1.73569370bc62bp-2, 0x1.bf3442bdd527ep-56}, {0x1.dd26187754695p-1, 0x1.f16517d83bbcap-56}},
    {{0x1.7710255764214p-2, -0x1.6ead7314bb6cep-57}, {0x1.dc6b7eb995912p-1, 0x1.4b364776dcd35p-58}},
    {{0x1.7ac8402e05c9bp-2, 0x1.a39e39ea9f25cp-56}, {0x1.dbaf08907fb2fp-1, 0x1.9a5395924f2ffp-55}},
    {{0x1.7e7ee03c86d4ep-2, -0x1.b63bcdabf5af2p-56}, {0x1.daf0b6b888e83p-1, 0x1.a249e2b5e5ceap-55}},
    {{0x1.823401cc47836p-2, -0x1.08091b8d964c7p-56}, {0x1.da3089f002f9p-1, -0x1.15b9a62d60141p-55}},
    {{0x1.85e7a12826949p-2, 0x1.8a40e9b5facep-56}, {0x1.d96e82f71a9dcp-1, 0x1.ff61bd5d2039dp-55}},
    {{0x1.8999ba9c84fbap-2, 0x1.c1fef1753c7bfp-59}, {0x1.d8aaa28fd6bf6p-1, -0x1.d74eb5f28a765p-55}},
    {{0x1.8d4a4a774992fp-2, 0x1.44a02ea766326p-56}, {0x1.d7e4e97e17b4ap-1, -0x1.3b770352bed94p-57}},
    {{0x1.90f94d07e4ce8p-2, 0x1.32c8fb2f2ea25p-56}, {0x1.d71d5887967eep-1, -0x1.516e003d9dd64p-58}},
    {{0x1.94a6be9f546c5p-2, -0x1.69ce13e683f58p-56}, {0x1.d653f073e404p-1, -0x1.76236434bec37p-55}},
    {{0x1.98529b9027235p-2, -0x1.70c0c231d4808p-56}, {0x1.d588b20c6846ep-1, -0x1.bef54b0f32a77p-55}},
    {{0x1.9bfce02e8051p-2, 0x1.09e39a320b0a4p-56}, {0x1.d4bb9e1c619ep-1, 0x1.f34bb77858f61p-55}},
    {{0x1.9fa588d01ba55p-2, -0x1.6aa35ae5de16ap-59}, {0x1.d3ecb570e3e87p-1, 0x1.8b4d9843b2bf5p-55}},
    {{0x1.a34c91cc50ccap-2, -0x1.a310e3b50cecdp-58}, {0x1.d31bf8d8d7c06p-1, 0x1.e60dd3089cbddp-56}},
    {{0x1.a6f1f77c1718ap-2, 0x1.e7b0a3486494fp-56}, {0x1.d2496924f9ac7p-1, 0x1.f17673d6927ffp-55}},
    {{0x1.aa95b63a09277p-2, -0x1.6293eb13c0381p-57}, {0x1.d1750727d94fp-1, 0x1.0d52b1ec1a48ep-55}},
    {{0x1.ae37ca626888ap-2, 0x1.2d294cf918262p-57}, {0x1.d09ed3b5d8937p-1, 0x1.a8d847bc2c5bbp-55}},
    {{0x1.b1d8305321617p-2, -0x1.ae242cb99f519p-56}, {0x1.cfc6cfa52ad9fp-1, 0x1.8b5b5508f2a0dp-55}},
    {{0x1.b576e46bce0e6p-2, 0x1.beb8a2f9cde89p-56}, {0x1.ceecfbcdd4213p-1, 0x1.b682a76d7e904p-60}},
    {{0x1.b913e30dbac43p-2, -0x1.e38ad2f6c3ff1p-56}, {0x1.ce115909a82e5p-1, 0x1.1f139bb31109ap-55}},
    {{0x1.bcaf289be92ddp-2, 0x1.8b06e5fb8daacp-56}, {0x1.cd33e83449b34p-1, 0x1.61068cd16da9fp-57}},
    {{0x1.c048b17b140a3p-2, 0x1.19fe6757e9fa7p-57}, {0x1.cc54aa2b2972ep-1, 0x1.4ee162ba83a98p-57}},
    {{0x1.c3e07a11b2c6ep-2, -0x1.76c26153de447p-57}, {0x1.cb739fcd8563cp-1, -0x1.7e793b55ea6a2p-55}},
    {{0x1.c7767ec7fd19ep-2, -0x1.eb14d1a3d5826p-58}, {0x1.ca90c9fc67d0bp-1, -0x1.46a81485e3462p-57}},
    {{0x1.cb0abc07ee997p-2, -0x1.2d6ebfce7c05p-56}, {0x1.c9ac299aa677fp-1, 0x1.7560844703578p-55}},
    {{0x1.ce9d2e3d4a51fp-2, -0x1.2fc8a12dae298p-57}, {0x1.c8c5bf8ce1a84p-1, 0x1.ab3d1a1590123p-56}},
    {{0x1.d22dd1d59e5a4p-2, -0x1.3a439e78d544p-57}, {0x1.c7dd8cb9835c3p-1, -0x1.dd23c3aa785f7p-55}},
    {{0x1.d5bca34047661p-2, 0x1.28a44a75fc29cp-56}, {0x1.c6f39208be53bp-1, -0x1.741dbfbaadb42p-55}},
    {{0x1.d9499eee7456bp-2, 0x1.40792a7dee83dp-59}, {0x1.c607d0648d2c1p-1, -0x1.2169fa0e8ce47p-56}},
    {{0x1.dcd4c15329c9ap-2, 0x1.0d4c6e171fd9ap-56}, {0x1.c51a48b8b175ep-1, -0x1.1bbb43b9aa88p-57}},
    {{0x1.e05e06e345a5dp-2, 0x1.0f838535e3a93p-57}, {0x1.c42afbf2b2c93p-1, -0x1.f2a77b07f14e6p-57}},
    {{0x1.e3e56c1582a69p-2, -0x1.0a4821099f88fp-58}, {0x1.c339eb01ddd81p-1, -0x1.caaf5ee82c5cp-55}},
    {{0x1.e76aed627be4ep-2, 0x1.8937d7fe3f57fp-56}, {0x1.c24716d7437f3p-1, -0x1.4874850e5d927p-56}},
    {{0x1.eaee8744b05fp-2, -0x1.789b43c9b027dp-58}, {0x1.c1528065b7d5p-1, -0x1.892111312e828p-55}},
    {{0x1.ee703638867dap-2, -0x1.3872f1aaf5cbdp-56}, {0x1.c05c28a1d1369p-1, 0x1.f9a1ac93aee95p-55}},
    {{0x1.f1eff6bc4f97bp-2, 0x1.17212f8a7525cp-56}, {0x1.bf641081e7536p-1, 0x1.b7bd71628a9a1p-55}},
    {{0x1.f56dc5504b742p-2, 0x1.a18434fc65e81p-56}, {0x1.be6a38fe1236ap-1, 0x1.fdab7587b02acp-56}},
    {{0x1.f8e99e76abc97p-2, 0x1.9d950af2d00a3p-58}, {0x1.bd6ea310294f5p-1, 0x1.31bbcc88c109dp-56}},
    {{0x1.fc637eb397bb8p-2, 0x1.d8f507b2ea243p-56}, {0x1.bc714fb3c2766p-1, 0x1.eb19c8a06c31p-56}},
    {{0x1.ffdb628d2f57ap-2, 0x1.f4a992e905b6ap-57}, {0x1.bb723fe630f32p-1, 0x1.72bd2452d0a39p-56}},
    {{0x1.01a8a345c7871p-1, 0x1.a6deb08435eep-55}, {0x1.ba7174a6847dep-1, -0x1.defb28953f677p-60}},
    {{0x1.0362939c69955p-1, -0x1.2d8cd78397b01p-55}, {0x1.b96eeef58840ep-1, 0x1.45a3cc78fadep-58}},
    {{0x1.051b80908da4ap-1, 0x1.f7686b96f8f0ep-57}, {0x1.b86aafd5c1d79p-1, 0x1.a6cc07549db15p-55}},
    {{0x1.06d3686946e5bp-1, 0x1.3f5ae4538ff1bp-55}, {0x1.b764b84b704c2p-1, -0x1.f5848c21b389bp-55}},
    {{0x1.088a496eada47p-1, 0x1.e07780127666dp-56}, {0x1.b65d095c8b12ep-1, 0x1.1d33cb4db26bdp-56}},
    {{0x1.0a4021e9e1001p-1, -0x1.6f643a13914f6p-55}, {0x1.b553a410c104ep-1, 0x1.8ff7947027a15p-58}},
    {{0x1.0bf4f02508a1cp-1, 0x1.da0ced695fe43p-57}, {0x1.b44889717757cp-1, 0x1.b17c0070c2815p-61}},
    {{0x1.0da8b26b5672ep-1, -0x1.a58def0bee909p-55}, {0x1.b33bba89c8948p-1, 0x1.ea6a51d1f6ca9p-55}},
    {{0x1.0f5b670908515p-1, 0x1.a7ed13e5fbb05p-56}, {0x1.b22d3866838c8p-1, -0x1.6e9a5f4ff5b7dp-59}},
    {{0x1.110d0c4b69c3bp-1, 0x1.d918998809981p-55}, {0x1.b11d04162a4c6p-1, 0x1.1dd561efbc0c2p-56}},
    {{0x1.12bda080d5abcp-1, 0x1.d3a97fee7e959p-55}, {0x1.b00b1ea8f10dep-1, -0x1.958d71955fb3fp-55}},
    {{0x1.146d21f8b7f82p-1, 0x1.bf9535e2739a8p-56}, {0x1.aef78930bd275p-1, -0x1.f836279746f94p-56}},
    {{0x1.161b8f038f54ep-1, -0x1.c5ee5cde48178p-58}, {0x1.ade244c123f9fp-1, 0x1.8d3fc4dfa0f9cp-55}},
    {{0x1.17c8e5f2eedbp-1, 0x1.35e57102e2488p-57}, {0x1.accb526f69de5p-1, 0x1.8fb6a8dd6b6ccp-55}},
    {{0x1.197525197fbefp-1, 0x1.810a2d8e3468ap-57}, {0x1.abb2b352810eep-1, 0x1.db59f6f843f91p-55}},
    {{0x1.1b204acb02fddp-1, -0x1.f190c70cbb5fep-58}, {0x1.aa98688308913p-1, -0x1.b83d607cd5072p-63}},
    {{0x1.1cca555c5309bp-1, -0x1.fc53db3120a83p-58}, {0x1.a97c731b4b1d2p-1, 0x1.1245d6144e0cdp-56}},
    {{0x1.1e7343236574cp-1, 0x1.22a3fa4f41d5ap-56}, {0x1.a85ed4373e02dp-1, 0x1.9be06385ec792p-57}},
    {{0x1.201b12774c9b6p-1, -0x1.d31fe293d1034p-59}, {0x1.a73f8cf4800e8p-1, -0x1.c372ed4bdefbfp-57}},
    {{0x1.21c1c1b0394cfp-1, 0x1.e5b324b23aa31p-58}, {0x1.a61e9e72586afp-1, 0x1.58330e2fd453fp-55}},
    {{0x1.23674f277c73cp-1, 0x1.87167f61285ffp-56}, {0x1.a4fc09d1b5825p-1, -0x1.4cce741fb33a5p-55}},
    {{0x1.250bb93788bbbp-1, 0x1.ea3d02457bccep-56}, {0x1.a3d7d0352bdcfp-1, -0x1.68dbaeca19669p-55}},
    {{0x1.26aefe3bf437cp-1, -0x1.657b40100c3a6p-60}, {0x1.a2b1f2c0f4ffp-1, 0x1.c9fe748eedc9cp-56}},
    {{0x1.28511c917a067p-1, -0x1.01df1d9a16b7p-55}, {0x1.a18a729aee445p-1, 0x1.95e25736c0357p-60}},
    {{0x1.29f21295fbf51p-1, -0x1.6bd333b0b0cbbp-55}, {0x1.a06150ea97ba3p-1, 0x1.bc4a6cdcbf214p-55}},
    {{0x1.2b91dea88421ep-1, -0x1.fa371db216abp-55}, {0x1.9f368ed912f85p-1, -0x1.1d200c5791606p-55}},
    {{0x1.2d307f29469cfp-1, 0x1.ba5fe5f921e0bp-56}, {0x1.9e0a2d9121f73p-1, -0x1.5e7ba2bd64f0ap-56}},
    {{0x1.2ecdf279a3082p-1, 0x1.d3557e0e7e37ep-55}, {0x1.9cdc2e3f25e5cp-1, 0x1.3f99112993f62p-55}},
    {{0x1.306a36fc26359p-1, -0x1.21305ba6473abp-55}, {0x1.9bac92111dfcep-1, 0x1.0ce9c6f353e9ap-55}},
    {{0x1.32054b148bc4fp-1, 0x1.f6b42095a135bp-55}, {0x1.9a7b5a36a6514p-1, 0x1.722cfcc9fa7a9p-55}},
    {{0x1.339f2d27bfc05p-1, -0x1.ddf4717254e6fp-55}, {0x1.994887e0f6a3fp-1, 0x1.0be6cea471d02p-56}},
    {{0x1.3537db9be0367p-1, 0x1.b327e7af040fp-57}, {0x1.98141c42e131p-1, 0x1.d1ff80488f08dp-55}},
    {{0x1.36cf54d83ed56p-1, 0x1.6e1f20c8b5b7dp-57}, {0x1.96de1890d17cep-1, 0x1.caa25dc8e6991p-55}},
    {{0x1.386597456282bp-1, -0x1.10fada93b07a8p-56}, {0x1.95a67e00cb1fdp-1, -0x1.0befda21f862dp-55}},
    {{0x1.39faa14d08f31p-1, -0x1.cd164b88ce902p-57}, {0x1.946d4dca688fcp-1, 0x1.02c6f2978af1dp-55}},
    {{0x1.3b8e715a2840ap-1, -0x1.97653a7d2f07ap-56}, {0x1.93328926d9e92p-1, -0x1.bb77003600cdap-55}},
    {{0x1.3d2105d8f07fep-1, 0x1.1602a42d4b3d4p-57}, {0x1.91f63150e3b52p-1, -0x1.80bd33fb3df2ep-57}},
    {{0x1.3eb25d36cd53ap-1, -0x1.be570e1570fcp-58}, {0x1.90b84784ddaf7p-1, -0x1.0feb10ab93b87p-56}},
    {{0x1.404275e2677f7p-1, -0x1.f859aade89fd2p-56}, {0x1.8f78cd00b1899p-1, -0x1.d5d3da9ac3dd3p-58}},
    {{0x1.41d14e4ba679p-1, 0x1.4608fd287ecf5p-55}, {0x1.8e37c303d9ad1p-1, -0x1.463a4b53d4bf8p-57}},
    {{0x1.435ee4e3b1f86p-1, 0x1.fd05667361565p-55}, {0x1.8cf52acf5ffcp-1, 0x1.eb45b71ac7cc5p-56}},
    {{0x1.44eb381cf386bp-1, -0x1.3ed6c1e6a5505p-55}, {0x1.8bb105a5dc9p-1, 0x1.863e03e9474c1p-55}},
    {{0x1.4676466b180b9p-1, 0x1.d4f2a623cabd3p-56}, {0x1.8a6b54cb74779p-1, 0x1.754938eccac38p-55}},
    {{0x1.48000e431159fp-1, -0x1.b194a7463ed1p-55}, {0x1.89241985d871fp-1, 0x1.c48d9c413ed84p-55}},
    {{0x1.49888e1b17ba8p-1, 0x1.85f236b9ef692p-56}, {0x1.87db551c43a98p-1, 0x1.cc790421e159ap-58}},
    {{0x1.4b0fc46aab761p-1, 0x1.0da05738cc59cp-61}, {0x1.869108d77a6c6p-1, 0x1.338ffe2bfe9ddp-56}},
    {{0x1.4c95afaa965d9p-1, 0x1.99f87b905eef7p-55}, {0x1.85453601c8e3ep-1, -0x1.8826853e7560ap-57}},
    {{0x1.4e1a4e54ed51bp-1, -0x1.a492f89b7c76ap-55}, {0x1.83f7dde701cap-1, -0x1.152cf609bc6e8p-59}},
    {{0x1.4f9d9ee511c85p-1, 0x1.2ed6c74c625f7p-55}, {0x1.82a901d47d1dcp-1, 0x1.7cbb4128c4c1ep-55}},
    {{0x1.511f9fd7b351cp-1, -0x1.5c0e861c48831p-55}, {0x1.8158a31916d5dp-1, -0x1.de8b90b8228dep-57}},
    {{0x1.52a04faad11b6p-1, 0x1.07d7bd78bcb9cp-55}, {0x1.8006c3052d917p-1, 0x1.aa8fb560a8d95p-55}},
    {{0x1.541facddbb724p-1, 0x1.232c28520d391p-56}, {0x1.7eb362eaa1488p-1, 0x1.a1d65a4a5959fp-58}},
    {{0x1.559db5f115436p-1, -0x1.7229f7edd605p-56}, {0x1.7d5e841cd1f93p-1, 0x1.ba5492fa6d189p-58}},
    {{0x1.571a6966d59b3p-1, 0x1.c843b4d0fb197p-58}, {0x1.7c0827f09e54fp-1, -0x1.c73d6d72aee68p-57}},
    {{0x1.5895c5c24923bp-1, 0x1.b97f22c957c4fp-55}, {0x1.7ab04fbc626b6p-1, 0x1.36a41f9c8150ap-55}},
    {{0x1.5a0fc98813a12p-1, -0x1.d82e2b7d4227bp-55}, {0x1.7956fcd7f6543p-1, -0x1.ab276e9d45ae4p-55}},
    {{0x1.5b88733e316d1p-1, -0x1.077c33cd5e751p-55}, {0x1.77fc309cacd6ep-1, 0x1.a61550088db65p-58}},
    {{0x1.5cffc16bf8f0dp-1, 0x1.96cb370eb578ap-55}, {0x1.769fec655211fp-1, -0x1.827d5cf8c68c5p-57}},
    {{0x1.5e75b29a1c1dfp-1, 0x1.c266e6544ba29p-55}, {0x1.7542318e2a1fap-1, 0x1.da5b28e9eb3b9p-55}},
    {{0x1.5fea4552a9e57p-1, 0x1.0b6cef7ee20b7p-55}, {0x1.73e30174efba1p-1, -0x1.5d3ae3d94ad5fp-57}},
    {{0x1.615d78210faddp-1, -0x1.e3827d0c03315p-56}, {0x1.72825d78d2dd2p-1, -0x1.5c7ee90b400a9p-55}},
    {{0x1.62cf49921ac79p-1, -0x1.edd9855b6241ap-55}, {0x1.712046fa77678p-1, 0x1.425b0a5029c81p-55}},
    {{0x1.643fb833f9e07p-1, -0x1.4a1c5cd0442cdp-57}, {0x1.6fbcbf5bf3ba2p-1, 0x1.eaec3811b3b5dp-55}},
    {{0x1.65aec2963e755p-1, 0x1.126f96b71053cp-55}, {0x1.6e57c800cf55ep-1, 0x1.60286dedbd0a6p-55}},
    {{0x1.671c6749de429p-1, -0x1.57b95de1e1fdfp-55}, {0x1.6cf1624e01782p-1, 0x1.d2f32a51e82e8p-56}},
    {{0x1.6888a4e134b2fp-1, -0x1.6b7d37644d5e6p-55}, {0x1.6b898fa9efb5dp-1, 0x1.15ac786ccf4b2p-56}},
    {{0x1.69f379f0044d7p-1, 0x1.d89d29f8584f8p-55}, {0x1.6a20517c6c95p-1, 0x1.a6fd059b9724cp-55}},
};

// Arguments up to this magnitude are reduced here; beyond, the slow path.
constexpr double kReduceLimit = 0x1p22;
constexpr double kEvalErr = 0x1p-85; // sin r, cos r (relative)
constexpr double kTanErr = 0x1p-84;  // tan r, cot r (relative)

// x - k pi/2 as a double-double with the bound err on its error, and k mod 4.
struct Reduced {
    DD r;
    double err;
    unsigned quadrant;
};

inline Reduced reduce(double x) noexcept
{
    const double ax = x < 0.0 ? -x : x;
    if (ax < 0x1.921fb54442d18p-1) { // below pi/4: k = 0, r = x exactly
        return {{x, 0.0}, 0.0, 0u};
    }
    const double kd = (x * kTwoOverPi + 0x1.8p52) - 0x1.8p52;
    const double t1 = x - kd * kP1;
    const DD s = two_sum(t1, -(kd * kP2));
    const DD a = two_sum(s.hi, -(kd * kP3));
    const double c = s.lo + a.lo;
    const double d = c - kd * kP4;
    const DD r = two_sum(a.hi, d);
    const double m = (s.hi < 0.0 ? -s.hi : s.hi) + (a.hi < 0.0 ? -a.hi : a.hi);
    const double err = kd == 0.0 ? 0.0 : 0x1p-132 + 0x1p-104 * m;
    const auto k = static_cast<std::int64_t>(kd);
    return {r, err, static_cast<unsigned>(k & 3)};
}

inline DD dd_neg(const DD &a) noexcept { return {-a.hi, -a.lo}; }

// x + b, unnormalised (within 2^-104 of the larger operand).
inline DD add_double(const DD &x, double b) noexcept
{
    DD s = two_sum(x.hi, b);
    s.lo += x.lo;
    return s;
}

// n / d for double-doubles (relative error below 2^-100).
inline DD dd_div(const DD &n, const DD &d) noexcept
{
    const double q = n.hi / d.hi;
    const DD p = two_prod(q, d.hi, split(d.hi));
    const double rem = (((n.hi - p.hi) - p.lo) + n.lo) - q * d.lo;
    return fast_two_sum(q, rem / d.hi);
}

// sin r and cos r (whichever are asked for) of the reduced argument, each
// with a relative error below 2^-89.
template <bool WantSin, bool WantCos>
inline void sincos_reduced(DD r, DD *sr, DD *cr) noexcept
{
    const bool neg = r.hi < 0.0;
    if (neg) {
        r = dd_neg(r);
    }
    // i nearest 256 rh (ties up), computed exactly: 256 rh is exact, and so
    // is its distance to its integer part.
    const double t = r.hi * 256.0;
    int i = static_cast<int>(t);
    if (t - static_cast<double>(i) >= 0.5) {
        ++i;
    }
    const DD z = two_sum(r.hi - static_cast<double>(i) * 0x1p-8, r.lo);
    const DD zz = two_prod(z.hi, z.hi, split(z.hi));
    const DD z2 = {zz.hi, zz.lo + 2.0 * z.hi * z.lo};
    const double w = z2.hi;
    const double qs = w * (1.0 / 120.0 + w * (-1.0 / 5040.0 + w * (1.0 / 362880.0)));
    const double qc = w * (1.0 / 24.0 + w * (-1.0 / 720.0 + w * (1.0 / 40320.0)));
    if (i == 0) {
        if (WantSin) { // z + z2 (-z/6 + z qs)
            const DD in = add_double(mul_dd(z, kMinusSixth), z.hi * qs);
            *sr = add(z, mul_dd(z2, in));
        }
        if (WantCos) { // 1 + z2 (-1/2 + qc)
            const DD cz = mul_dd(z2, two_sum(-0.5, qc));
            DD c = two_sum(1.0, cz.hi);
            c.lo += cz.lo;
            *cr = c;
        }
    } else {
        const DD &S = kSinCos[i][0];
        const DD &C = kSinCos[i][1];
        if (WantSin) { // S + C z + z2 (-S/2 - C z/6 + S qc + C z qs)
            const DD cz = mul_dd(C, z);
            const DD in = add_double(add({-0.5 * S.hi, -0.5 * S.lo}, mul_dd(cz, kMinusSixth)), S.hi * qc + cz.hi * qs);
            *sr = add(S, add(cz, mul_dd(z2, in)));
        }
        if (WantCos) { // C - S z + z2 (-C/2 + S z/6 + C qc - S z qs)
            const DD sz = mul_dd(S, z);
            const DD in =
                add_double(add({-0.5 * C.hi, -0.5 * C.lo}, dd_neg(mul_dd(sz, kMinusSixth))), C.hi * qc - sz.hi * qs);
            *cr = add(C, add(dd_neg(sz), mul_dd(z2, in)));
        }
    }
    if (neg && WantSin) {
        *sr = dd_neg(*sr);
    }
}

inline double magnitude(double v) noexcept { return v < 0.0 ? -v : v; }

// The value f(r) in the quadrant: sin and cos of k pi/2 + r.
inline DD sin_of(const DD &s, const DD &c, unsigned q) noexcept
{
    return q == 0 ? s : q == 1 ? c : q == 2 ? dd_neg(s) : dd_neg(c);
}

inline DD cos_of(const DD &s, const DD &c, unsigned q) noexcept
{
    return q == 0 ? c : q == 1 ? dd_neg(s) : q == 2 ? dd_neg(c) : s;
}

// Specials and tiny arguments, settled without evaluation: true with *v.
// NaN and the infinities give NaN; below `tiny` in magnitude the value rounds
// to `at_tiny` (x for sin and tan, 1 for cos: the thresholds are proved in
// the method above).
inline bool special_or_tiny(double x, double tiny, double at_tiny, double *v) noexcept
{
    const double ax = magnitude(x);
    if (!(ax < tiny)) {
        if (ax - ax != 0.0) { // NaN or infinity
            *v = x - x;
            return true;
        }
        return false;
    }
    *v = at_tiny;
    return true;
}

inline bool sin_special(double x, double *v) noexcept { return special_or_tiny(x, 0x1p-26, x, v); }
inline bool cos_special(double x, double *v) noexcept { return special_or_tiny(x, 0x1p-27, 1.0, v); }
inline bool tan_special(double x, double *v) noexcept { return special_or_tiny(x, 0x1p-27, x, v); }

// tan of the reduced argument with its bound; false when the reduction's
// error is too large against r for the bound's derivation (k odd, r tiny).
inline bool tan_reduced(const Reduced &red, DD *v, double *err) noexcept
{
    DD s;
    DD c;
    sincos_reduced<true, true>(red.r, &s, &c);
    if ((red.quadrant & 1u) == 0) {
        *v = dd_div(s, c);
        *err = kTanErr * magnitude(v->hi) + 2.125 * red.err;
        return true;
    }
    if (!(red.err <= 0x1p-30 * magnitude(red.r.hi))) {
        return false;
    }
    *v = dd_neg(dd_div(c, s));
    *err = kTanErr * magnitude(v->hi) + 1.125 * red.err * (1.0 + v->hi * v->hi);
    return true;
}

} // namespace

bool cr_trig_eval(TrigFn f, double x, DD *v, double *err) noexcept
{
    double sp;
    const bool special = f == TrigFn::Sin ? sin_special(x, &sp)
                         : f == TrigFn::Cos ? cos_special(x, &sp)
                                            : tan_special(x, &sp);
    if (special || !(magnitude(x) < kReduceLimit)) {
        return false;
    }
    const Reduced red = reduce(x);
    if (f == TrigFn::Tan) {
        return tan_reduced(red, v, err);
    }
    DD s;
    DD c;
    sincos_reduced<true, true>(red.r, &s, &c);
    *v = f == TrigFn::Sin ? sin_of(s, c, red.quadrant) : cos_of(s, c, red.quadrant);
    *err = kEvalErr * magnitude(v->hi) + red.err;
    return true;
}

namespace {

// sin or cos: only the one of sin r and cos r that the quadrant calls for.
template <TrigFn F> bool sin_or_cos_fast(double x, double *r) noexcept
{
    if (F == TrigFn::Sin ? sin_special(x, r) : cos_special(x, r)) {
        return true;
    }
    if (!(magnitude(x) < kReduceLimit)) {
        return false;
    }
    const Reduced red = reduce(x);
    DD s;
    DD c;
    if (((red.quadrant & 1u) == 0) == (F == TrigFn::Sin)) {
        sincos_reduced<true, false>(red.r, &s, &c);
    } else {
        sincos_reduced<false, true>(red.r, &s, &c);
    }
    const DD v = F == TrigFn::Sin ? sin_of(s, c, red.quadrant) : cos_of(s, c, red.quadrant);
    return round_settled(v.hi, v.lo, kEvalErr * magnitude(v.hi) + red.err, r);
}

} // namespace

bool cr_sin_fast(double x, double *r) noexcept
{
    return sin_or_cos_fast<TrigFn::Sin>(x, r);
}

bool cr_cos_fast(double x, double *r) noexcept
{
    return sin_or_cos_fast<TrigFn::Cos>(x, r);
}

bool cr_tan_fast(double x, double *r) noexcept
{
    if (tan_special(x, r)) {
        return true;
    }
    if (!(magnitude(x) < kReduceLimit)) {
        return false;
    }
    DD v;
    double err;
    return tan_reduced(reduce(x), &v, &err) && round_settled(v.hi, v.lo, err, r);
}

double cr_sin(double x) noexcept
{
    double r;
    return cr_sin_fast(x, &r) ? r : cr_sin_slow(x);
}

double cr_cos(double x) noexcept
{
    double r;
    return cr_cos_fast(x, &r) ? r : cr_cos_slow(x);
}

double cr_tan(double x) noexcept
{
    double r;
    return cr_tan_fast(x, &r) ? r : cr_tan_slow(x);
}

// Both from one reduction and one evaluation; each settled on its own.
void cr_sincos(double x, double *s, double *c) noexcept
{
    const bool s_done = sin_special(x, s);
    const bool c_done = cos_special(x, c);
    if (s_done && c_done) {
        return;
    }
    if (magnitude(x) < kReduceLimit) {
        const Reduced red = reduce(x);
        DD sr;
        DD cr;
        sincos_reduced<true, true>(red.r, &sr, &cr);
        if (!s_done) {
            const DD v = sin_of(sr, cr, red.quadrant);
            if (!round_settled(v.hi, v.lo, kEvalErr * magnitude(v.hi) + red.err, s)) {
                *s = cr_sin_slow(x);
            }
        }
        if (!c_done) {
            const DD v = cos_of(sr, cr, red.quadrant);
            if (!round_settled(v.hi, v.lo, kEvalErr * magnitude(v.hi) + red.err, c)) {
                *c = cr_cos_slow(x);
            }
        }
        return;
    }
    if (!s_done) {
        *s = cr_sin_slow(x);
    }
    if (!c_done) {
        *c = cr_cos_slow(x);
    }
}

} // namespace detail
} // namespace krevlin
