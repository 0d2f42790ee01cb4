// SPDX-License-Identifier: BSD-3-Clause
/*
 * detail/cr_atan.cpp - the arctangent and the two-argument arctangent,
 * correctly rounded to nearest (ties to even), with C's special values.
 *
 * Method (atan). Odd symmetry is exact: atan(-x) = -atan(x), so a = |x|.
 *  - a < 2^-27: atan(a) rounds to a. Indeed a - a^3/3 < atan(a) < a, and
 *    a^3/3 < 2^-54 a / 3 is less than half the gap below a (at least
 *    2^-54 a for a normal a, 2^-1074 for a subnormal one), so atan(a) lies
 *    strictly between the midpoint below a and a.
 *  - a >= 2^54: atan(a) rounds to H, the double nearest pi/2. With
 *    d = pi/2 - H = 0x1.1a62633145c07p-54 (6.1e-17) and
 *    0 < atan(1/a) < 1/a <= 2^-54 (5.6e-17), atan(a) - H = d - atan(1/a)
 *    lies in (0, d), inside half the gap above H (2^-53). Infinity too.
 *  - Otherwise a is reduced to a point c = i/256 of the table: for a <= 1,
 *    i = round(256 a) and
 *        atan(a) = atan(c) + atan(t),          t = (a - c) / (1 + a c);
 *    for a > 1, i = round(256 / a) and (atan(a) = pi/2 - atan(1/a))
 *        atan(a) = (pi/2 - atan(c)) + atan(t), t = (a c - 1) / (a + c).
 *    Both hold exactly for a, c >= 0. The index may be off by the rounding of
 *    256 a, 256 / a (by 2^-15 when the reciprocal is formed in single
 *    precision, as the lane form does), so |t| <= |r - c| <= tau with
 *    r = a or 1/a and tau = 2^-9 (1 + 2^-14).
 *    The numerator and denominator are formed exactly, or nearly: a c = p + e
 *    exactly (c has 9 significant bits, mul_short); a - c and p - 1 are exact
 *    by Sterbenz's lemma (c/2 <= a <= 2c, 1/2 <= p <= 3 for i >= 1); a + c
 *    and (p - 1) + e by two-sums; 1 + a c as fast_two_sum(1, p) plus e, one
 *    rounding of about 2^-105 relatively. t = th + tl by div_dd, within
 *    2^-99 |t| (see there).
 *    atan(t) = t - t^3/3 + t^5/5 - t^7/7 + t^9/9 - ..., an alternating series
 *    of decreasing terms: the terms up to t^9 leave at most
 *    tau^10 / 11 |t| < 2^-93.4 |t|. See atan_small for the evaluation.
 *    The table holds the double-doubles nearest atan(c), pi/2 - atan(c)
 *    (and, for atan2, pi - atan(c), pi/2 + atan(c)), each within 2^-106
 *    relatively; tests/crmath/gen_atan_table.cpp writes it from MPFR.
 *
 * Error bound. With E_t the error of atan(t) relative to |t| (atan_small:
 * 2^-84.4, division 2^-99 and denominator 2^-105 included), the result
 * R = T + atan(t) has |T| <= 2 |R| and |t| <= 1.01 |R| (for i = 0 and a <= 1,
 * t = a and R = atan(a) >= a (1 - 2^-19); for i >= 1 and a <= 1, |t| <=
 * |a - c| <= tau and R >= atan(c - tau), whence |t| / R <= tau / (c - tau)
 * <= 1.0002 for i = 1 and less beyond; for a > 1, R >= pi/4), so with the
 * table's 2^-106 and the last sum's two roundings (below 2^-104 |R|),
 * |hi + lo - atan(x)| <= (1.01 * 2^-84.4 + 2^-103) |R| < 2^-84.3 |hi|
 * (|R| <= |hi| (1 + 2^-52)). The rounding test is given kAtanErr |hi| with
 * kAtanErr = 2^-83, 2.5 times that bound; its own rounding (2^-53 of it)
 * is covered by the margin. The test against MPFR at 320 bits prints the
 * largest error observed.
 *
 * Rounding test: round_settled (detail/cr_round.h). A refused case goes to
 * cr_atan_slow: the bound is below 2^-29 of an ulp, so about one argument in
 * 10^8 or 10^9 (2 of the 6.5e8 quotients of 16-bit samples).
 *
 * atan2(y, x): the specials as C gives them; otherwise, with the smaller
 * magnitude over the larger, z = m 2^E (the quotient of the significands as
 * a double-double within 2^-103 of it, frexp's exponents), z <= 1, and
 *   atan2 = +-(atan(z), pi/2 - atan(z), pi - atan(z), pi/2 + atan(z))
 * by the quadrant (x > 0 or x < 0, |y| <= |x| or |y| > |x|), the sign that of
 * y. atan(z) as above (the table's four rows), the bound the same (the
 * quotient's 2^-103 added; every row's value is at least pi/4 or, in the
 * first row, the case above). For z < 2^-300, atan(z) = z (1 - d) with
 * 0 < d < 2^-600: z itself (rounded at its own scale, or as a subnormal in
 * units of 2^-1074 with the exact ties decided downwards) in the first
 * quadrant, the table's value plus or minus z in the others.
 */
#include "cr_atan.h"

#include <cmath>
#include <cstdint>

#include "cr_math.h"
#include "cr_round.h"
#include "double_double.h"

namespace krevlin {
namespace detail {

// Gives the arctangent of one or two arguments correctly rounded, trying a quick double-double
// evaluation first. cr_atan and cr_atan2 call their fast forms, which answer NaN, zeros,
// infinities and extreme ratios directly. Otherwise an argument is reduced to a nearby point of
// this constant table, the small remaining angle goes through a short series, and table value and
// series are joined as an unrounded pair hi + lo. A rounding test then either yields the final
// double or refuses, and a refusal sends the same arguments to the slow routine. No state is kept
// between calls; the table is read-only.
const double kAtanTable[2 * 4 * kAtanRow] = {
    // atan(c)
    0x0p+0, 0x0p+0,
    0x1.ffff5555bbbb7p-9, 0x1.4bb12afb6b6d5p-64,
    0x1.fffd555bbba97p-8, 0x1.68062351fbbe6p-63,
    0x1.7ffb80184c30ap-7, -0x1.725017508234bp-61,
    0x1.fff555bbb729bp-7, -0x1.220c39d4dff5p-61,
    0x1.3ff595f18a7p-6, -0x1.213eac36cfb2cp-60,
    0x1.7fee0184a5c36p-6, -0x1.43189fc0a354bp-60,
    0x1.bfe36df291712p-6, -0x1.e1bec7756100ep-61,
    0x1.ffd55bba97625p-6, -0x1.5ec431444912cp-60,
    0x1.1fe1a5c2ec497p-5, 0x1.886091e8fc4cbp-59,
    0x1.3fd65f169c9d9p-5, 0x1.7230a716461b5p-61,
    0x1.5fc89a5fa3b2dp-5, 0x1.2bb73bf4e7f99p-59,
    0x1.7fb818430da2ap-5, -0x1.86ef8f794f105p-63,
    0x1.9fa49986984dfp-5, 0x1.322907af0abc2p-59,
    0x1.bf8ddf139c444p-5, -0x1.89fe34b2a7fa8p-59,
    0x1.df73a9f9f1882p-5, -0x1.251b5c410bcb4p-62,
    0x1.ff55bb72cfdeap-5, -0x1.c934d86d23f1dp-60,
    0x1.0f99ea71d52a7p-4, -0x1.2069feec3624fp-61,
    0x1.1f86dbf082d59p-4, -0x1.095dc7732ef81p-59,
    0x1.2f719318a4a9ap-4, 0x1.3fd1779b9801fp-63,
    0x1.3f59f0e7c559dp-4, 0x1.ac4ce285df847p-58,
    0x1.4f3fd677292fbp-4, 0x1.008d36264979ep-59,
    0x1.5f2324fd2d7b2p-4, 0x1.8a8da4401318ep-58,
    0x1.6f03bdcea4b0dp-4, -0x1.3f00e512fa17dp-60,
    0x1.7ee182602f10fp-4, -0x1.cfb654c0c3d98p-58,
    0x1.8ebc54478fb28p-4, 0x1.732880cad24ccp-59,
    0x1.9e94153cfdcf1p-4, 0x1.a332e1d69c47ep-58,
    0x1.ae68a71c722b8p-4, 0x1.c014e6910b9dbp-59,
    0x1.be39ebe6f07c3p-4, 0x1.f7b8f29a05987p-58,
    0x1.ce07c5c3cca32p-4, 0x1.138e6425918a7p-59,
    0x1.ddd21701eba6ep-4, 0x1.94effcd76fe58p-58,
    0x1.ed98c2190043bp-4, -0x1.3a598592c7b13p-61,
    0x1.fd5ba9aac2f6ep-4, -0x1.cd37686760c17p-59,
    0x1.068d584212b3ep-3, -0x1.9e2d283019bfdp-57,
    0x1.0e6adccf40882p-3, -0x1.d71a31bb98d0dp-57,
    0x1.164654106085p-3, 0x1.6bcee8ae7ea92p-57,
    0x1.1e1fafb043727p-3, -0x1.b485914dacf8cp-59,
    0x1.25f6e171a535cp-3, 0x1.7c6d7bde1a31p-57,
    0x1.2dcbdb2fba1ffp-3, 0x1.8f28705561534p-58,
    0x1.359e8edeb99a4p-3, -0x1.a5fd74e4604c6p-57,
    0x1.3d6eee8c6626cp-3, 0x1.61a3b0ce9281bp-57,
    0x1.453cec6092a9ep-3, 0x1.1f653b3a5a78bp-57,
    0x1.4d087a9da4f17p-3, 0x1.1f323f1adf158p-57,
    0x1.54d18ba11570ap-3, 0x1.18282f2884073p-57,
    0x1.5c9811e3ec26ap-3, -0x1.054ab2c010f3dp-58,
    0x1.645bfffb3aa74p-3, -0x1.f536b677c2cb4p-60,
    0x1.6c1d4898933d9p-3, -0x1.2954a7603c427p-58,
    0x1.73dbde8a7d202p-3, -0x1.5ad0f6d4a665dp-58,
    0x1.7b97b4bce5b02p-3, 0x1.347b0b4f881cap-58,
    0x1.8350be398ebc8p-3, -0x1.5a91332b9c90dp-58,
    0x1.8b06ee2879c29p-3, -0x1.118cd30308c4fp-57,
    0x1.92ba37d050272p-3, -0x1.0d3ded0ff4764p-57,
    0x1.9a6a8e96c8626p-3, 0x1.cf601e7b4348ep-59,
    0x1.a217e601081a6p-3, -0x1.0def8a60af374p-57,
    0x1.a9c231b403279p-3, 0x1.0e8bbe89cca85p-57,
    0x1.b1696574d780cp-3, -0x1.85ab8fc15a673p-58,
    0x1.b90d7529260a2p-3, 0x1.17b10d2e0e5abp-61,
    0x1.c0ae54d768467p-3, -0x1.04cdbf55f26dcp-57,
    0x1.c84bf8a742e6ep-3, -0x1.95bdd0682ea26p-58,
    0x1.cfe654e1d5395p-3, 0x1.47b9a3f71eafbp-57,
    0x1.d77d5df205736p-3, 0x1.c648d1534597ep-57,
    0x1.df110864c9d9ep-3, -0x1.5818b53bf4781p-60,
    0x1.e6a148e96ec4dp-3, 0x1.866b22029f765p-57,
    0x1.ee2e1451d980dp-3, -0x1.9a7708c46ba91p-58,
    0x1.f5b75f92c80ddp-3, 0x1.8ab6e3cf7afbdp-57,
    0x1.fd3d1fc40dbe4p-3, 0x1.37146f3a1c5eap-59,
    0x1.025fa510665b6p-2, -0x1.672df6832fa48p-56,
    0x1.061eea03d6291p-2, -0x1.5f760db154301p-59,
    0x1.09dc597d86362p-2, 0x1.62e47390cb865p-56,
    0x1.0d97ee509acb3p-2, 0x1.47c317bd5a3ebp-56,
    0x1.1151a362431cap-2, -0x1.4dc8dc9077b9fp-56,
    0x1.150973a9ce547p-2, -0x1.796ba7f9ca328p-56,
    0x1.18bf5a30bf178p-2, 0x1.30ca4748b1bf9p-57,
    0x1.1c735212dd884p-2, -0x1.7d9ac78cb2f2ep-57,
    0x1.2025567e47c96p-2, -0x1.1832328f4290ep-57,
    0x1.23d562b381042p-2, -0x1.c531716200088p-58,
    0x1.278372057ef46p-2, -0x1.077cdd36dfc81p-56,
    0x1.2b2f7fd9b5fe2p-2, 0x1.423cfc1c2d443p-61,
    0x1.2ed987a823cfep-2, 0x1.b91258ea012cap-57,
    0x1.328184fb58952p-2, -0x1.a95f0a9939f2fp-56,
    0x1.362773707ebccp-2, -0x1.963a544b672d8p-57,
    0x1.39cb4eb76157cp-2, -0x1.2f4da5a214713p-56,
    0x1.3d6d129271134p-2, 0x1.137ca41cc958ap-56,
    0x1.410cbad6c7d33p-2, -0x1.b0c8bae13b512p-56,
    0x1.44aa436c2af0ap-2, -0x1.5d5e43c55b3bap-56,
    0x1.4845a84d0c21bp-2, 0x1.1e28a7563c6a6p-56,
    0x1.4bdee586890e7p-2, -0x1.e4dc77c22a757p-57,
    0x1.4f75f73869979p-2, -0x1.95a1cf7ff1108p-58,
    0x1.530ad9951cd4ap-2, -0x1.2566480884082p-57,
    0x1.569d88e1b4cd8p-2, -0x1.fec61e713cfe2p-57,
    0x1.5a2e0175e0f4ep-2, 0x1.13b7a8f82e457p-56,
    0x1.5dbc3fbbe768dp-2, 0x1.ea0ec1b76f7dap-57,
    0x1.614840309cfe2p-2, -0x1.a725715711fp-56,
    0x1.64d1ff635c1c6p-2, -0x1.fa403e7c0fdbep-56,
    0x1.685979f5fa6fep-2, -0x1.257814d1ada9cp-59,
    0x1.6bdeac9cbd76dp-2, -0x1.a5c563e6de828p-58,
    0x1.6f61941e4def1p-2, -0x1.c63aae6f6e918p-56,
    0x1.72e22d53aa2aap-2, -0x1.d9c934e79f27cp-56,
    0x1.7660752817502p-2, -0x1.dd11791cc76p-59,
    0x1.79dc6899118d1p-2, 0x1.b7413a0ef606dp-61,
    0x1.7d5604b63b3f7p-2, 0x1.69c885c2b249ap-56,
    0x1.80cd46a14b1d1p-2, -0x1.e79f99684fa19p-56,
    0x1.84422b8df95d7p-2, 0x1.d76a0299b41b6p-56,
    0x1.87b4b0c1ebedcp-2, -0x1.6dcfaa2fa470fp-56,
    0x1.8b24d394a1b25p-2, 0x1.b6d0ba3748fa8p-56,
    0x1.8e92916f5cde8p-2, 0x1.4c0a7e12bfafbp-56,
    0x1.91fde7cd0c662p-2, 0x1.1074188054b53p-56,
    0x1.9566d43a34907p-2, 0x1.9b01537e0af2bp-57,
    0x1.98cd5454d6b18p-2, 0x1.9e6c988fd0a77p-56,
    0x1.9c3165cc58107p-2, 0x1.b669602250cfbp-59,
    0x1.9f93066168002p-2, -0x1.c827047c9439ap-56,
    0x1.a2f233e5e530bp-2, 0x1.814d5f797086bp-58,
    0x1.a64eec3cc23fdp-2, -0x1.24dec1b50b7ffp-56,
    0x1.a9a92d59e98cfp-2, 0x1.2e42dff75d817p-59,
    0x1.ad00f5422058bp-2, 0x1.fc4c33891d2e8p-56,
    0x1.b056420ae9344p-2, -0x1.9313946363455p-56,
    0x1.b3a911da65c6cp-2, 0x1.ae187b1ca504p-56,
    0x1.b6f962e737efcp-2, -0x1.ca53464981e71p-58,
    0x1.ba473378624a5p-2, 0x1.519a1b46e4affp-56,
    0x1.bd9281e528192p-2, -0x1.4b15439af6b66p-56,
    0x1.c0db4c94ec9fp-2, -0x1.cc1ce70934c34p-56,
    0x1.c42191ff11eb7p-2, -0x1.b17df434b3eeep-56,
    0x1.c76550aad71f9p-2, -0x1.74b8bff7043e4p-56,
    0x1.caa6872f3631bp-2, 0x1.9506781636f48p-61,
    0x1.cde53432c1351p-2, -0x1.a2cfa4418f1adp-56,
    0x1.d121566b7f2adp-2, 0x1.be67835886c3p-56,
    0x1.d45aec9ec862bp-2, 0x1.89421163ef92dp-57,
    0x1.d791f5a1226f5p-2, -0x1.4017ea5b64a76p-57,
    0x1.dac670561bb4fp-2, 0x1.a2b7f222f65e2p-56,
    0x1.ddf85bb026974p-2, 0x1.43bbb0c0a1226p-57,
    0x1.e127b6b0744bp-2, -0x1.2b0986398d4abp-58,
    0x1.e4548066cf51ap-2, 0x1.3a3aa12ce98f2p-59,
    0x1.e77eb7f175a34p-2, 0x1.0e53dc1bf3435p-56,
    0x1.eaa65c7cf28c4p-2, 0x1.2fb2ceca3bf05p-57,
    0x1.edcb6d43f8435p-2, -0x1.fc976330884e4p-58,
    0x1.f0ede98f393dp-2, -0x1.2f40a87cb1894p-56,
    0x1.f40dd0b541418p-2, -0x1.a3992dc382a23p-57,
    0x1.f72b221a4e495p-2, 0x1.489c20f7eb74p-58,
    0x1.fa45dd3029259p-2, -0x1.ca563dc28d8b5p-56,
    0x1.fd5e0175fdf83p-2, 0x1.3a87b1ec49b15p-57,
    0x1.0039c73c1a40cp-1, -0x1.b32c949c9d593p-55,
    0x1.01c341e82422dp-1, 0x1.3db44fcca90eep-55,
    0x1.034b709250488p-1, 0x1.8f9b38d85541p-56,
    0x1.04d25314342e6p-1, -0x1.1c8636442c767p-55,
    0x1.0657e94db30dp-1, -0x1.d5b495f6349e6p-56,
    0x1.07dc3324e9b38p-1, 0x1.b70c9e04450acp-56,
    0x1.095f30861a59p-1, -0x1.121b20a15a9f3p-56,
    0x1.0ae0e1639866cp-1, 0x1.075abf2de445ap-56,
    0x1.0c6145b5b43dap-1, 0x1.974fa13b5404fp-58,
    0x1.0de05d7aa6f7dp-1, -0x1.83684b1c529abp-56,
    0x1.0f5e28b67e295p-1, 0x1.311b17ec990dp-65,
    0x1.10daa77307a0dp-1, 0x1.69c33d44c7b05p-55,
    0x1.1255d9bfbd2a9p-1, -0x1.2bdaee1c0ee35p-58,
    0x1.13cfbfb1b056ep-1, 0x1.3110e6fc3ed38p-55,
    0x1.154859637646ap-1, -0x1.4ba7c548bf3c3p-55,
    0x1.16bfa6f5137e1p-1, 0x1.9606fe141bd35p-56,
    0x1.1835a88be7c13p-1, 0x1.c621cec00c301p-55,
    0x1.19aa5e5299f9ap-1, -0x1.a606c2c58f835p-55,
    0x1.1b1dc87904285p-1, -0x1.21e8c8aef8f29p-57,
    0x1.1c8fe7341f64fp-1, 0x1.28bbc9d5e792ap-56,
    0x1.1e00babdefeb4p-1, -0x1.928df287a668fp-58,
    0x1.1f7043557138ap-1, 0x1.6c659f6d7dd47p-56,
    0x1.20de813e823b2p-1, -0x1.791d753ebb744p-55,
    0x1.224b74c1d192ap-1, 0x1.d6d3df88a60c4p-55,
    0x1.23b71e2cc9e6ap-1, 0x1.c421c9f38224ep-57,
    0x1.25217dd17e501p-1, 0x1.56aa88c1b679cp-55,
    0x1.268a940696da6p-1, 0x1.d1348a04c73ccp-58,
    0x1.27f261273d1b3p-1, 0x1.43bf36151dd9fp-55,
    0x1.2958e59308e31p-1, -0x1.09e73b0c6c087p-56,
    0x1.2abe21aded073p-1, 0x1.c28c001ad022ep-55,
    0x1.2c2215e024466p-1, -0x1.4b810da3a4be1p-59,
    0x1.2d84c2961e48cp-1, -0x1.f25420a36e506p-56,
    0x1.2ee628406cbcap-1, 0x1.c5d5e9ff0cf8dp-55,
    0x1.30464753b090bp-1, -0x1.3e71261da18f3p-56,
    0x1.31a52048874bep-1, 0x1.40cab87a7ac24p-55,
    0x1.3302b39b78856p-1, 0x1.5dd2ed87ba82bp-55,
    0x1.345f01cce37bbp-1, 0x1.1021137c71102p-55,
    0x1.35ba0b60ecccep-1, 0x1.e3ba19b9368b9p-55,
    0x1.3713d0df6c504p-1, -0x1.4f789e031606dp-58,
    0x1.386c52d3db11fp-1, -0x1.b78e1cbebe6ap-55,
    0x1.39c391cd4171ap-1, -0x1.2304331d8bf46p-55,
    0x1.3b198e5e2564bp-1, -0x1.2f9221f0752acp-56,
    0x1.3c6e491c78dc5p-1, -0x1.e145094fd0ba7p-55,
    0x1.3dc1c2a188504p-1, 0x1.2ce6370f4e971p-55,
    0x1.3f13fb89e96f4p-1, 0x1.ecf8b492644fp-56,
    0x1.4064f47569f49p-1, -0x1.aad88f91bf2b2p-55,
    0x1.41b4ae06fea41p-1, 0x1.3d60a53277652p-57,
    0x1.430328e4b26d6p-1, -0x1.131591070b99fp-55,
    0x1.445065b795b56p-1, -0x1.f76d0163f79c8p-56,
    0x1.459c652badc7fp-1, 0x1.199698e8e135cp-55,
    0x1.46e727efe4716p-1, -0x1.39b9b1b844cc9p-57,
    0x1.4830aeb5f7bfep-1, -0x1.a265666764a73p-58,
    0x1.4978fa3269ee1p-1, 0x1.2419a87f2a458p-56,
    0x1.4ac00b1c71762p-1, 0x1.b20e72382b9p-55,
    0x1.4c05e22de94e5p-1, -0x1.c0ac1f09f2edfp-55,
    0x1.4d4a8023414e8p-1, 0x1.e3a891daa88bp-57,
    0x1.4e8de5bb6ec04p-1, 0x1.4a33dbeb3796cp-55,
    0x1.4fd013b7dd17ep-1, 0x1.d513f3e7c24b5p-56,
    0x1.51110adc5ed81p-1, 0x1.23dcd6832a63ep-56,
    0x1.5250cbef1e9fbp-1, -0x1.539b7a322887p-58,
    0x1.538f57b89061fp-1, -0x1.1bb74abda520cp-55,
    0x1.54ccaf0362c8fp-1, 0x1.8a3247f8f43c1p-55,
    0x1.5608d29c70c34p-1, 0x1.9939cf0de8088p-55,
    0x1.5743c352b33bap-1, -0x1.ea00d34c87ea6p-55,
    0x1.587d81f732fbbp-1, -0x1.5e5c9d8c5a95p-56,
    0x1.59b60f5cfab9ep-1, -0x1.1b04c41026bc5p-55,
    0x1.5aed6c5909517p-1, 0x1.7312f714a9436p-55,
    0x1.5c2399c244261p-1, -0x1.31bd4e9e56b35p-55,
    0x1.5d58987169b18p-1, 0x1.0028e4bc5e7cap-57,
    0x1.5e8c6941043dp-1, -0x1.0bf75be451e7p-56,
    0x1.5fbf0d0d5cc4ap-1, -0x1.b4cfd000b7158p-58,
    0x1.60f084b46e05fp-1, -0x1.dbb8699945193p-55,
    0x1.6220d115d7b8ep-1, -0x1.2b785350ee8c1p-57,
    0x1.634ff312d1f3bp-1, 0x1.9d2f315f2b598p-55,
    0x1.647deb8e20b9p-1, -0x1.eca04023a51cfp-58,
    0x1.65aabb6c07b03p-1, -0x1.7939b3af32729p-57,
    0x1.66d663923e087p-1, -0x1.6ea6febe8bbbap-56,
    0x1.6800e4e7e2858p-1, -0x1.8ea6a1b3e90fp-58,
    0x1.692a40556fb6ap-1, 0x1.d94b95a8ea2ccp-55,
    0x1.6a5276c4b0576p-1, -0x1.f6b659c46a69ep-55,
    0x1.6b798920b3d99p-1, -0x1.a80386188c50ep-55,
    0x1.6c9f7855c3198p-1, 0x1.c09de29bd280dp-56,
    0x1.6dc44551553afp-1, -0x1.bf8863573828ep-58,
    0x1.6ee7f10204aefp-1, 0x1.692eea3066272p-55,
    0x1.700a7c5784634p-1, -0x1.8c34d25aadef6p-56,
    0x1.712be84295198p-1, 0x1.5cd90337d8881p-55,
    0x1.724c35b4fae7bp-1, 0x1.948b32db3499bp-58,
    0x1.736b65a172dffp-1, 0x1.775fd06a892d1p-56,
    0x1.748978fba8e0fp-1, 0x1.7b2a6165884a1p-59,
    0x1.75a670b82d8d8p-1, 0x1.ee4ac4c729087p-55,
    0x1.76c24dcc6c6cp-1, 0x1.1952551adc83dp-55,
    0x1.77dd112ea22c7p-1, 0x1.732608fc10d3dp-55,
    0x1.78f6bbd5d315ep-1, 0x1.406a08980374p-55,
    0x1.7a0f4eb9c19a2p-1, 0x1.13c67cd815f57p-57,
    0x1.7b26cad2e50fep-1, -0x1.ce80df30411fbp-55,
    0x1.7c3d311a6092bp-1, 0x1.bb3cb2d303288p-55,
    0x1.7d528289fa093p-1, 0x1.560821e2f3aa9p-55,
    0x1.7e66c01c114fep-1, -0x1.c82b88b760b8dp-55,
    0x1.7f79eacb97898p-1, 0x1.fd5ca80ead221p-55,
    0x1.808c03940694bp-1, -0x1.00f327715f6a5p-55,
    0x1.819d0b7158a4dp-1, -0x1.bf76229d3b917p-56,
    0x1.82ad036000005p-1, 0x1.4592fce924d24p-56,
    0x1.83bbec5cdee22p-1, 0x1.3107104ffc6c3p-57,
    0x1.84c9c7653f7ebp-1, -0x1.83611fe0a3e8fp-60,
    0x1.85d69576cc2c5p-1, 0x1.6b66e7fc8b8c3p-57,
    0x1.86e2578f87ae5p-1, 0x1.022b1375cfe34p-55,
    0x1.87ed0eadc5a2ap-1, 0x1.0af5ad957f4bcp-56,
    0x1.88f6bbd023119p-1, -0x1.32d1d25aba66p-58,
    0x1.89ff5ff57f1f8p-1, -0x1.55b9a5e177a1bp-55,
    0x1.8b06fc1cf3dffp-1, -0x1.0fb312656db6dp-55,
    0x1.8c0d9145cf49dp-1, 0x1.bea4076dc4333p-55,
    0x1.8d13206f8c4cbp-1, -0x1.b018cbaa89a8bp-56,
    0x1.8e17aa99cc05ep-1, -0x1.ec182ab042f61p-56,
    0x1.8f1b30c44f167p-1, 0x1.dd1cab93933fdp-57,
    0x1.901db3eeef187p-1, 0x1.68665e5603c8fp-55,
    0x1.911f35199833bp-1, 0x1.3ae8a0edbf522p-57,
    0x1.921fb54442d18p-1, 0x1.1a62633145c07p-55,
    // pi/2 - atan(c)
    0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54,
    0x1.911fb59997f3ap+0, 0x1.ac0f76e686e59p-54,
    0x1.901fb7eee715ep+0, -0x1.42519fe0633d7p-54,
    0x1.8f1fbe4412392p+0, 0x1.9a8e06bfcd89bp-55,
    0x1.8e1fca98cb633p+0, 0x1.1299ee93be016p-56,
    0x1.8d1fdeec7ca7cp+0, 0x1.1ee75de220ff4p-54,
    0x1.8c1ffd3e303a7p+0, 0x1.bf6ec5b0484dcp-54,
    0x1.8b20278c788bcp+0, -0x1.da1f3fcf7d902p-62,
    0x1.8a205fd55874p+0, -0x1.30228c09a91b4p-54,
    0x1.8920a8162b6f4p+0, -0x1.d1e0a15e0221fp-54,
    0x1.8821024b8dec9p+0, 0x1.f77e01e319343p-54,
    0x1.8721707145b3fp+0, -0x1.1df6ad5cc2fecp-55,
    0x1.8621f4822a647p+0, -0x1.26d12837ecc05p-57,
    0x1.852290780e0f1p+0, 0x1.30d11af3cd6a9p-54,
    0x1.8423464ba5ef6p+0, 0x1.4d64a9adb6008p-55,
    0x1.832417f473454p+0, 0x1.b70efd1b0d987p-55,
    0x1.82250768ac529p+0, -0x1.e78c96d05afcbp-58,
    0x1.8126169d257eep+0, -0x1.46b991a1c3a69p-55,
    0x1.802747853aa43p+0, -0x1.1d52ae9320c7dp-54,
    0x1.7f289c12b886fp+0, -0x1.663d858a880b9p-54,
    0x1.7e2a1635c67bep+0, 0x1.bf9d9508e7c82p-54,
    0x1.7d2bb7dcd03e9p+0, -0x1.ada2067fec8b6p-54,
    0x1.7c2d82f46ff9dp+0, 0x1.037311da891dcp-55,
    0x1.7b2f796758867p+0, 0x1.df5e66c591a8dp-54,
    0x1.7a319d1e3fe07p+0, 0x1.775dc87d51fep-54,
    0x1.7933efffc9d66p+0, -0x1.e26dc1aa21a3fp-55,
    0x1.783673f072f49p+0, 0x1.805e6a27b7f7ep-55,
    0x1.77392ad27baedp+0, -0x1.e73c88068539p-55,
    0x1.763c1685d3c9cp+0, 0x1.d736a03d2b373p-57,
    0x1.753f38e806075p+0, 0x1.238be02032683p-55,
    0x1.744293d424171p+0, 0x1.81136363cec21p-54,
    0x1.73462922b2cd5p+0, -0x1.a328e9c394b03p-54,
    0x1.7249faa996a21p+0, 0x1.a8cc1e7480c68p-54,
    0x1.714e0a3c007b1p+0, -0x1.b1d7f7c8b7079p-54,
    0x1.705259aa5ac08p+0, 0x1.5516a5a2e36a2p-56,
    0x1.6f56eac236c0ep+0, 0x1.d9d10c36ebd69p-55,
    0x1.6e5bbf4e3a633p+0, 0x1.a8068fbbb3283p-54,
    0x1.6d60d9160e2adp+0, -0x1.152b4c4a7d85bp-54,
    0x1.6c6639de4b8d8p+0, 0x1.816fdc2befab4p-54,
    0x1.6b6be3686b9e4p+0, -0x1.61bbdc645c6c1p-55,
    0x1.6a71d772b60cbp+0, -0x1.11d212e88c8fdp-54,
    0x1.697817b8307c4p+0, 0x1.f675bbc9fa715p-54,
    0x1.687ea5f08e335p+0, 0x1.767c1b4de9ddcp-54,
    0x1.678583d020237p+0, -0x1.14545679580f2p-59,
    0x1.668cb307c54cbp+0, 0x1.55b872ea367d6p-57,
    0x1.65943544db7cap+0, -0x1.bb9183e9b668dp-55,
    0x1.649c0c313069dp+0, 0x1.59ef5b4e93093p-55,
    0x1.63a43972f32d8p+0, 0x1.807b94f481365p-57,
    0x1.62acbeaca61b8p+0, 0x1.c6ac9f134fa91p-60,
    0x1.61b59d7d10f9fp+0, 0x1.300b7663ff898p-54,
    0x1.60bed77f33993p+0, 0x1.7927fb234db22p-55,
    0x1.5fc86e4a38ccap+0, 0x1.e051069a2279bp-57,
    0x1.5ed2637169c54p+0, -0x1.f4189dc29459ep-54,
    0x1.5ddcb88421ce4p+0, -0x1.c3dfab82a458bp-54,
    0x1.5ce76f0dc26c9p+0, 0x1.e243ad8030ad9p-56,
    0x1.5bf28895a7e17p+0, -0x1.9a85c7a549324p-55,
    0x1.5afe069f1e104p+0, 0x1.8330116e9a3b9p-58,
    0x1.5a09eaa955c8bp+0, 0x1.bafc1b1c040e2p-54,
    0x1.5916362f5a74bp+0, -0x1.cc41bfc837557p-54,
    0x1.5822eaa8082a6p+0, -0x1.8e94d14d9e159p-54,
    0x1.5730098602231p+0, 0x1.e1994906dd0d7p-54,
    0x1.563d9437a9965p+0, -0x1.e03d39f9ca6dbp-54,
    0x1.554b8c2714f8fp+0, -0x1.966b010f0e2e6p-54,
    0x1.5459f2ba07a17p+0, -0x1.4bf62c427385p-54,
    0x1.5368c951e9cfdp+0, -0x1.96f47948a99f1p-54,
    0x1.5278114bc119cp+0, -0x1.deac809116451p-55,
    0x1.5187cc00293abp+0, -0x1.17a43e5bdcacep-55,
    0x1.5097fac34d474p+0, 0x1.2af09cf6830f7p-57,
    0x1.4fa89ee4e144p+0, -0x1.3e56b9b2ed212p-54,
    0x1.4eb9b9b01c1ebp+0, 0x1.c8719d41ef30cp-54,
    0x1.4dcb4c6bb20a6p+0, -0x1.2456cb5538a23p-55,
    0x1.4cdd5859cf3c7p+0, -0x1.8742b2d047b2fp-54,
    0x1.4befdeb8130bap+0, 0x1.e89234905f11p-55,
    0x1.4b02e0bf8b6f7p+0, 0x1.4a15bc22dc1edp-54,
    0x1.4a165fa4b0df3p+0, -0x1.852eacf9a3dafp-55,
    0x1.492a5c9762908p+0, -0x1.92950b71347e1p-55,
    0x1.483ed8c2e3147p+0, -0x1.477ccb02049b2p-55,
    0x1.4753d54dd552p+0, -0x1.d0442d8de5343p-55,
    0x1.4669535a39dd9p+0, -0x1.1cbfe7ebfa652p-54,
    0x1.457f54056cac4p+0, -0x1.ed1768a1af0b5p-56,
    0x1.4495d86823225p+0, 0x1.4d29adbab2a62p-54,
    0x1.43ace1966a7b9p+0, 0x1.6635cc99cadccp-54,
    0x1.42c4709fa68cbp+0, 0x1.ab06745426d49p-55,
    0x1.41dc868e90dccp+0, -0x1.796b6e166b6b5p-54,
    0x1.40f5246938156p+0, -0x1.1c8c17bac6e15p-55,
    0x1.400e4b30ffc91p+0, 0x1.d2d8395bb6a5dp-54,
    0x1.3f27fbe2a08dfp+0, -0x1.a9020dd674f0ep-54,
    0x1.3e423776286bap+0, 0x1.9de4014a268bbp-57,
    0x1.3d5cfedefb9c6p+0, -0x1.81e1a79b537d2p-55,
    0x1.3c78530bd59e2p+0, 0x1.5a3b26ff6d603p-54,
    0x1.3b9434e6ca945p+0, -0x1.2a8b870cc5d0fp-54,
    0x1.3ab0a55548f75p+0, -0x1.16fba82d417a3p-57,
    0x1.39cda5381b92p+0, -0x1.ef5101e3d70e5p-56,
    0x1.38eb356b6bca7p+0, -0x1.9c3634bed9227p-56,
    0x1.380956c6c4359p+0, -0x1.b8e3b85059a48p-55,
    0x1.37280a1d1373dp+0, 0x1.a5f5cb7d9d44bp-57,
    0x1.3647503caf55cp+0, 0x1.17e21d9a42c9ap-55,
    0x1.356729ef5846ep+0, -0x1.bcad3e5349d69p-56,
    0x1.348797fa3cfd8p+0, -0x1.ad6a220ba8092p-55,
    0x1.33a89b1dfe6e4p+0, 0x1.6f3e0bd27d46p-58,
    0x1.32ca3416b401ap+0, 0x1.bff041c0992ep-54,
    0x1.31ec639bf00a4p+0, 0x1.28949316b351ap-55,
    0x1.310f2a60c47a2p+0, 0x1.a487e28ad8b99p-54,
    0x1.30328913c7d61p+0, 0x1.75d64dbd2edcbp-54,
    0x1.2f56805f1a64fp+0, -0x1.4d472d7231f8dp-56,
    0x1.2e7b10e86b99ep+0, 0x1.8ebf87592ba9p-55,
    0x1.2da03b50ffb8p+0, -0x1.29baa2eecf6cep-54,
    0x1.2cc60035b5ad6p+0, 0x1.e70238c184621p-54,
    0x1.2bec602f0d252p+0, 0x1.658e7a1aa32d2p-55,
    0x1.2b135bd12ccd7p+0, -0x1.f350e7cfccc61p-54,
    0x1.2a3af3abe8d18p+0, -0x1.ce4f6ebe54c4ap-56,
    0x1.2963284ac9856p+0, -0x1.fdb272c65148p-54,
    0x1.288bfa3512419p+0, 0x1.8e684e7a2281bp-56,
    0x1.27b569edc86e5p+0, -0x1.ef0fb3ce752bap-54,
    0x1.26df77f3babb5p+0, 0x1.9b4f564efe74dp-54,
    0x1.260a24c188847p+0, 0x1.7f27484a1e91cp-54,
    0x1.253570cda95fdp+0, 0x1.5db888d438feep-55,
    0x1.24615c8a74d59p+0, 0x1.37079795dddeep-54,
    0x1.238de8662a3efp+0, -0x1.d0211d039b5c6p-57,
    0x1.22bb14caf8cb4p+0, -0x1.25b097cff923fp-55,
    0x1.21e8e21f07a9cp+0, 0x1.8d699cf392f14p-54,
    0x1.211750c47e56bp+0, -0x1.793e1fc18d43ep-54,
    0x1.204661198d09ap+0, 0x1.de424cbc1b4p-56,
    0x1.1f76137875452p+0, -0x1.e8c7a9bee6ad8p-54,
    0x1.1ea6683792844p+0, 0x1.062c9883530e4p-55,
    0x1.1dd75fa96306dp+0, -0x1.54ddf6936fc15p-56,
    0x1.1d08fa1c90b8dp+0, 0x1.e93a2104c7ce1p-54,
    0x1.1c3b37dbfa35bp+0, 0x1.099581f2c9557p-56,
    0x1.1b6e192ebbe44p+0, 0x1.b1b466a88828ep-54,
    0x1.1aa19e58392bbp+0, 0x1.e3d5da3263384p-55,
    0x1.19d5c79825becp+0, 0x1.2d12fb94de952p-54,
    0x1.190a952a8efd2p+0, -0x1.dedee3b043181p-55,
    0x1.18400747e568bp+0, 0x1.ad9ad85491df3p-55,
    0x1.17761e25062e7p+0, 0x1.e8d812affc84cp-55,
    0x1.16acd9f344c0bp+0, 0x1.d15ecb22722a9p-57,
    0x1.15e43ae074824p+0, 0x1.66328d507222cp-54,
    0x1.151c4116f2812p+0, 0x1.4ed588e9b614bp-54,
    0x1.1454ecbdaf3f3p+0, 0x1.76284871c24b8p-60,
    0x1.138e3df838882p+0, 0x1.19efe543d2468p-55,
    0x1.12c834e6c3537p+0, 0x1.f3116cf3bc8a4p-54,
    0x1.1202d1a635b12p+0, 0x1.f3f8ad7f946d1p-54,
    0x1.113e145030c02p+0, -0x1.8477c4b50ec7p-54,
    0x1.1079fcfb1aad4p+0, 0x1.6cf729f660e06p-55,
    0x1.0fb68bba28ba5p+0, 0x1.a8a57e535bfbap-54,
    0x1.0ef3c09d694bp+0, 0x1.8fcf88aed2e8p-54,
    0x1.0e319bb1cdf7cp+0, 0x1.593e776068fb8p-55,
    0x1.0d701d0135a5p+0, 0x1.5ee92b599c684p-54,
    0x1.0caf4492769e2p+0, 0x1.b11766cb995e1p-55,
    0x1.0bef126968b2bp+0, 0x1.00ed691d90802p-54,
    0x1.0b2f8686ef55ap+0, -0x1.0987140f4b31dp-55,
    0x1.0a70a0e903bcep+0, -0x1.cb8780636fa56p-55,
    0x1.09b2618abf012p+0, -0x1.9a7f3b711e17cp-54,
    0x1.08f4c864643c4p+0, -0x1.a5bfdbd9f2a2cp-55,
    0x1.0837d56b6aa61p+0, 0x1.03b3df664cad6p-55,
    0x1.077b889287ae3p+0, 0x1.c03645d5a55e8p-54,
    0x1.06bfe1c9b9128p+0, -0x1.4b1f5c53c1346p-54,
    0x1.0604e0fe4ef0fp+0, -0x1.c8ae842ec057ap-54,
    0x1.054a861af5d4bp+0, 0x1.ed65c4940d821p-54,
    0x1.0490d107c0bd6p+0, -0x1.82c10771b6428p-55,
    0x1.03d7c1aa331f1p+0, -0x1.2fcc8f4434244p-54,
    0x1.031f57e54adbep+0, 0x1.338b4259c027p-54,
    0x1.026793998a353p+0, 0x1.7e91f6abcc96ap-55,
    0x1.01b074a501b3fp+0, 0x1.d6f11dd0a37a9p-54,
    0x1.00f9fae35a083p+0, 0x1.77c39b6795d27p-57,
    0x1.0044262dddde3p+0, 0x1.c3bc53e5aaf7ap-55,
    0x1.ff1decb70752fp-1, 0x1.bc347b41aa0e4p-56,
    0x1.fdb4d681eec8ap-1, 0x1.fa9e3521f2994p-55,
    0x1.fc4d09614887dp-1, 0x1.e20b209adb4ddp-56,
    0x1.fae684f57ccp-1, -0x1.46479c173e7afp-55,
    0x1.f98148da989bdp-1, 0x1.c8e3191eed77fp-57,
    0x1.f81d54a8615cbp-1, -0x1.b68328c33a334p-55,
    0x1.f6baa7f2675a5p-1, -0x1.a42252977aadfp-56,
    0x1.f559424818e66p-1, 0x1.bbbb718dfa201p-57,
    0x1.f3f92334d5126p-1, -0x1.2c02a68ea3b79p-55,
    0x1.f29a4a3ffe572p-1, 0x1.e7f41bd0217d3p-56,
    0x1.f13cb6ed0d1dap-1, 0x1.ade3b1b5a1fc5p-56,
    0x1.efe068bba2275p-1, 0x1.24a3b2e61a70bp-55,
    0x1.ee855f2798d62p-1, 0x1.442ab2a553d52p-57,
    0x1.ed2b99a91952dp-1, -0x1.a14c25dd11be5p-55,
    0x1.ebd317b4aa912p-1, -0x1.3ad1cdeb61522p-59,
    0x1.ea7bd8bb44317p-1, -0x1.506e0cffd1159p-56,
    0x1.e925dc2a603e6p-1, -0x1.337228a539e9cp-55,
    0x1.e7d1216c0cc6cp-1, 0x1.609cfb25c3b53p-59,
    0x1.e67da7e6fd52cp-1, 0x1.07de8f533ce9dp-55,
    0x1.e52b6efe9c33cp-1, 0x1.3e486c1959596p-55,
    0x1.e3da76131bae8p-1, -0x1.0315505daaa02p-58,
    0x1.e28abc8186fefp-1, 0x1.e56c9d15eda79p-55,
    0x1.e13c41a3d335bp-1, -0x1.704b512cd1ca7p-56,
    0x1.dfef04d0efedbp-1, -0x1.9f0971d6f161cp-56,
    0x1.dea3055cd7db1p-1, 0x1.1b2e2d79aa4b2p-55,
    0x1.dd584298a131bp-1, -0x1.7ccccd2f634cp-55,
    0x1.dc0ebbd28de33p-1, -0x1.96ee8cd087ea4p-55,
    0x1.dac670561bb4fp-1, 0x1.a2b7f222f65e2p-55,
    0x1.d97f5f6c142cep-1, 0x1.056ca854bfe1bp-56,
    0x1.d839885a9c54cp-1, -0x1.51e352703226cp-60,
    0x1.d6f4ea6544548p-1, 0x1.bbdaa1ebe15e2p-55,
    0x1.d5b184cd16e2cp-1, 0x1.d521d4eea7d44p-56,
    0x1.d46f56d0a88b2p-1, 0x1.4a3acc6eaa5b3p-55,
    0x1.d32e5fac26cafp-1, 0x1.a2d65b20f64efp-55,
    0x1.d1ee9e9967036p-1, -0x1.a0c7ca572f6e4p-55,
    0x1.d0b012cff5412p-1, -0x1.5f07ddbf9ebccp-56,
    0x1.cf72bb8522da1p-1, 0x1.5524fcd32e899p-56,
    0x1.ce3697ec14dfcp-1, 0x1.3715eea946f0cp-56,
    0x1.ccfba735d2677p-1, 0x1.ec599af136b39p-59,
    0x1.cbc1e89152a76p-1, -0x1.1c0cead74734ap-55,
    0x1.ca895b2b8ae93p-1, -0x1.606ceb1a9b85bp-56,
    0x1.c951fe2f7c519p-1, 0x1.83639e9bc47afp-56,
    0x1.c81bd0c6417dp-1, -0x1.32fbd5fe3b97ap-56,
    0x1.c6e6d2171bf18p-1, 0x1.f4ba8d3373e1bp-55,
    0x1.c5b3014781661p-1, -0x1.453f8bab4b8bap-55,
    0x1.c4805d7b28de7p-1, -0x1.94a13f9d5d9c7p-55,
    0x1.c34ee5d4179d2p-1, 0x1.07d2ffbd09a0ep-59,
    0x1.c21e9972adea3p-1, -0x1.805d24c938dc2p-55,
    0x1.c0ef7775b3af5p-1, 0x1.2f2b2a06c04ecp-56,
    0x1.bfc17efa64ea1p-1, -0x1.8da73198ffdb8p-55,
    0x1.be94af1c7df2ep-1, -0x1.6cecccb1a7e28p-55,
    0x1.bd6906f6479aap-1, -0x1.13e7ba3e2ea15p-55,
    0x1.bc3e85a0a31d9p-1, -0x1.99666566f75d4p-55,
    0x1.bb152a3315ec6p-1, 0x1.6de4c2e685509p-57,
    0x1.b9ecf3c3d54bbp-1, 0x1.5bd90137af55ep-58,
    0x1.b8c5e167d1c98p-1, -0x1.19bd9c274172p-58,
    0x1.b79ff232c2898p-1, 0x1.5475d514a2407p-55,
    0x1.b67b253730682p-1, -0x1.934a2d328d7a1p-55,
    0x1.b557798680f41p-1, 0x1.972bb8644ab38p-56,
    0x1.b434ee31013fdp-1, -0x1.0520d0701d877p-55,
    0x1.b3138245f0898p-1, 0x1.afd7865565f19p-56,
    0x1.b1f334d38abb6p-1, -0x1.fdcc9ff8db126p-55,
    0x1.b0d404e712c31p-1, 0x1.7914de2d46ea5p-55,
    0x1.afb5f18cdcc22p-1, -0x1.e2eddfb3cd03cp-55,
    0x1.ae98f9d058158p-1, 0x1.19e8066d89e1cp-57,
    0x1.ad7d1cbc1937p-1, 0x1.1b727147aefd1p-55,
    0x1.ac625959e3769p-1, 0x1.833d7accf55a1p-56,
    0x1.ab48aeb2b28d2p-1, 0x1.e8b57b951019bp-56,
    0x1.aa301bcec408ep-1, 0x1.efd3272c86038p-55,
    0x1.a9189fb5a0933p-1, 0x1.a2d2c96650475p-62,
    0x1.a802396e25105p-1, 0x1.e6204e3e21616p-57,
    0x1.a6ece7fe8b99dp-1, 0x1.bd7948ff2fac9p-56,
    0x1.a5d8aa6c74533p-1, -0x1.87d87309e3262p-62,
    0x1.a4c57fbcee198p-1, 0x1.bb40f29ef2f68p-58,
    0x1.a3b366f47f0e6p-1, -0x1.949024582a29bp-56,
    0x1.a2a25f172cfe4p-1, -0x1.d700509dad6cep-56,
    0x1.a192672885a2bp-1, 0x1.91fb47edf917cp-55,
    0x1.a0837e2ba6c0ep-1, 0x1.e883024e8c65dp-55,
    0x1.9f75a32346246p-1, -0x1.bf20309e6f5fep-55,
    0x1.9e68d511b976bp-1, 0x1.d9eb0c63689ddp-55,
    0x1.9d5d12f8fdf4bp-1, 0x1.3299b2ecbb9dap-55,
    0x1.9c525bdac0006p-1, 0x1.af49ef97cbdbp-55,
    0x1.9b48aeb862918p-1, -0x1.a4e0ff521d326p-55,
    0x1.9a400a9306839p-1, -0x1.d6064eeff375dp-57,
    0x1.99386e6b91c32p-1, -0x1.77104e700d90bp-56,
    0x1.9831d942b6593p-1, 0x1.d882fbd31d36dp-57,
    0x1.972c4a18f9566p-1, -0x1.e65da7905f559p-56,
    0x1.9627bfeeb99d3p-1, -0x1.aa5e488aa6084p-56,
    0x1.952439c4368c9p-1, 0x1.bd7d9b7da6b0ep-55,
    0x1.9421b699968a9p-1, 0x1.98bcd0190f6fdp-56,
    0x1.9320356eed6f5p-1, 0x1.e60a9e271bac5p-55,
    0x1.921fb54442d18p-1, 0x1.1a62633145c07p-55,
    // pi - atan(c)
    0x1.921fb54442d18p+1, 0x1.1a62633145c07p-53,
    0x1.919fb56eed629p+1, 0x1.6338ed0be653p-53,
    0x1.911fb69994f3bp+1, -0x1.3f79e578ebe82p-57,
    0x1.909fb9c42a855p+1, 0x1.e7a966912c854p-54,
    0x1.901fbfee871a6p+1, -0x1.507b9094e55fap-53,
    0x1.8f9fca185fbcap+1, 0x1.1ca4e089b35fdp-53,
    0x1.8f1fd9413986p+1, -0x1.262ed71e71f1dp-54,
    0x1.8e9fee685daeap+1, 0x1.188843f17642ep-54,
    0x1.8e200a8ccda2cp+1, -0x1.5c028d8635ad9p-58,
    0x1.8da02ead37206p+1, -0x1.6efc7c5978c31p-55,
    0x1.8d205bc7e85f1p+1, -0x1.dc3f35d74216bp-55,
    0x1.8ca092dac442cp+1, -0x1.ba4c79be8ddf8p-53,
    0x1.8c20d4e3369bp+1, -0x1.853be0eadbebdp-53,
    0x1.8ba122de28705p+1, -0x1.b4cc81daecd5p-54,
    0x1.8b217dc7f4607p+1, 0x1.c114b80820c0bp-54,
    0x1.8aa1e69c5b0b6p+1, 0x1.f5e9e1becc8cap-54,
    0x1.8a225e5677921p+1, -0x1.820b331ddff7bp-53,
    0x1.89a2e5f0b4283p+1, 0x1.dc1669818fb49p-56,
    0x1.89237e64bebadp+1, 0x1.fe87da4f127c5p-53,
    0x1.88a428ab7dac3p+1, 0x1.da126ed35eda7p-53,
    0x1.8824e5bd04a6bp+1, 0x1.6cfffc1d16c45p-53,
    0x1.87a5b6908988p+1, 0x1.b6602e58ac9a8p-53,
    0x1.87269c1c5965bp+1, -0x1.31f209f0bad86p-53,
    0x1.86a79755cdacp+1, -0x1.063f36092896cp-54,
    0x1.8628a9314159p+1, -0x1.6e3fd45168419p-54,
    0x1.85a9d2a20653fp+1, 0x1.495c12e1a773bp-57,
    0x1.852b149a5ae31p+1, -0x1.12b733dd6f21dp-53,
    0x1.84ac700b5f403p+1, -0x1.ec9df068fe6e1p-53,
    0x1.842de5e50b4dap+1, 0x1.55493738eb275p-54,
    0x1.83af7716246c7p+1, -0x1.29ebd65f5085cp-53,
    0x1.8331248c33745p+1, -0x1.648a396aeb7d8p-54,
    0x1.82b2ef337acf6p+1, 0x1.bb9cbcb6d8882p-53,
    0x1.8234d7f6ecb9dp+1, -0x1.3cd17e5a39792p-54,
    0x1.81b6dfc021a64p+1, 0x1.b44535b4475c7p-53,
    0x1.813907774ec9p+1, 0x1.6fa80c99fe9afp-54,
    0x1.80bb50033cc93p+1, 0x1.03a574a65dd5ep-53,
    0x1.803dba493e9a6p+1, -0x1.3d970d1307176p-54,
    0x1.7fc0472d287e3p+1, -0x1.fd64748c9be2ap-53,
    0x1.7f42f791472f8p+1, 0x1.4de91fae9ab5dp-53,
    0x1.7ec5cc565737ep+1, 0x1.a611d3fc5e29ap-56,
    0x1.7e48c65b7c6f2p+1, -0x1.fbb7d7dba367bp-53,
    0x1.7dcbe67e39a6ep+1, 0x1.886c0f7da018ep-53,
    0x1.7d4f2d9a68827p+1, -0x1.6f218180d061dp-54,
    0x1.7cd29c8a317a8p+1, -0x1.77201fc1428p-53,
    0x1.7c563426040f2p+1, -0x1.5d734738b9b7fp-53,
    0x1.7bd9f5448f271p+1, 0x1.e4cd09e354605p-57,
    0x1.7b5de0bab99dbp+1, -0x1.1c52f793b85d8p-53,
    0x1.7ae1f75b9aff8p+1, 0x1.4a71d5cfd5e74p-54,
    0x1.7a6639f874768p+1, 0x1.217d15ad92ff1p-54,
    0x1.79eaa960a9e5cp+1, -0x1.b592266abab61p-54,
    0x1.796f4661bb356p+1, -0x1.1484cf9e89b34p-53,
    0x1.78f411c73dcf1p+1, 0x1.566c84048a0fap-54,
    0x1.78790c5ad64b6p+1, -0x1.b36c75229d32dp-55,
    0x1.77fe36e4324fep+1, -0x1.52fa90a2bd308p-55,
    0x1.77839229029f1p+1, -0x1.368658b7570a1p-53,
    0x1.77091eecf5598p+1, -0x1.d9704050af6c6p-53,
    0x1.768eddf1b070ep+1, 0x1.329564482f642p-54,
    0x1.7614cff6cc4d2p+1, -0x1.2aa181b2b6317p-54,
    0x1.759af5b9cea31p+1, 0x1.a71051b487358p-53,
    0x1.75214ff6257dfp+1, -0x1.d0c9b87161547p-56,
    0x1.74a7df65227a5p+1, -0x1.040453c7dd322p-54,
    0x1.742ea4bdf633ep+1, 0x1.9d12949bbda96p-53,
    0x1.73b5a0b5abe53p+1, 0x1.c1fbb1111bc91p-53,
    0x1.733cd3ff25397p+1, 0x1.e7361b77691dbp-53,
    0x1.72c43f4b1650ap+1, 0x1.c1b6f4f44e10bp-53,
    0x1.724be34801f5ap+1, 0x1.58611745d4ef3p-57,
    0x1.71d3c0a236062p+1, -0x1.b8b7ddfe544bp-53,
    0x1.715bd803c80c6p+1, 0x1.3fc076d016226p-54,
    0x1.70e42a14920acp+1, -0x1.1fa2b40d3b05dp-57,
    0x1.706cb77a2f782p+1, -0x1.1d2bff8ccb0edp-54,
    0x1.6ff580d7fa6dfp+1, 0x1.106dfb0d52debp-55,
    0x1.6f7e86cf0906fp+1, 0x1.c98fd8307f06cp-53,
    0x1.6f07c9fe2aee9p+1, 0x1.0755bebcbaa47p-53,
    0x1.6e914b01e7208p+1, -0x1.9b87e0abde20dp-54,
    0x1.6e1b0a7479d86p+1, -0x1.d41a79a5c6168p-53,
    0x1.6da508edd2b1p+1, 0x1.445f75e2ae059p-56,
    0x1.6d2f470392f3p+1, -0x1.c4ae0127de469p-53,
    0x1.6cb9c5490c11cp+1, 0x1.920263529932ap-57,
    0x1.6c44844f3e578p+1, 0x1.fed13da2a5adap-53,
    0x1.6bcf84a4d7beep+1, 0x1.3e391211b3fb3p-55,
    0x1.6b5ac6d632f9fp+1, -0x1.9873ef1407997p-54,
    0x1.6ae64b6d56a69p+1, -0x1.7f67d034ef62dp-54,
    0x1.6a7212f1f4af2p+1, -0x1.080d3152536aap-53,
    0x1.69fe1de969d72p+1, -0x1.7c242b9496ab7p-56,
    0x1.698a6cd6bd737p+1, 0x1.1838aea7c49f9p-55,
    0x1.6917003aa14d5p+1, -0x1.12c563730399cp-54,
    0x1.68a3d89371afbp+1, 0x1.b8b02aad6867cp-53,
    0x1.6830f65d359e9p+1, 0x1.4e1ee35a8a91ep-54,
    0x1.67be5a119f36fp+1, 0x1.65c63d8e70078p-56,
    0x1.674c04280c37dp+1, 0x1.3a4ec51859905p-53,
    0x1.66d9f51586b2ep+1, 0x1.f7eb6e123ff7cp-53,
    0x1.66682d4cc5e47p+1, -0x1.843e88ea31377p-53,
    0x1.65f6ad3e2f31cp+1, 0x1.3d1c45709ff9bp-55,
    0x1.65857557d74ep+1, -0x1.a65594ff38441p-53,
    0x1.6514860583839p+1, -0x1.e107bc7b7388fp-53,
    0x1.64a3dfb0ab22bp+1, -0x1.586f71af834b8p-53,
    0x1.643382c07913ap+1, 0x1.a65371fe67254p-54,
    0x1.63c36f99cd8c3p+1, 0x1.566e2738e6959p-55,
    0x1.6353a69f3fe78p+1, 0x1.0eb548adc6ef7p-56,
    0x1.62e42831209fep+1, 0x1.315643ee6d94dp-54,
    0x1.6274f4ad7b699p+1, 0x1.6d295278ef774p-53,
    0x1.62060c70196dep+1, 0x1.aeacacbc9f694p-54,
    0x1.61976fd283a5dp+1, 0x1.5f7522de0f3dp-53,
    0x1.61291f2c0553dp+1, -0x1.6fc74f118b62ep-54,
    0x1.60bb1ad1ae9b4p+1, -0x1.9c77b415a35eep-53,
    0x1.604d63165735bp+1, 0x1.e1c226dddb94fp-54,
    0x1.5fdff84aa144cp+1, -0x1.eb07f7b1358e3p-59,
    0x1.5f72dabcfc3f7p+1, 0x1.80b24df965114p-53,
    0x1.5f060ab9a7fb5p+1, 0x1.cd29a03e9757p-54,
    0x1.5e99888ab7cf7p+1, 0x1.9388bdb0bc7d3p-53,
    0x1.5e2d547815d18p+1, 0x1.4d9d0f03611e9p-55,
    0x1.5dc16ec7862b7p+1, -0x1.c6a01f2a170f2p-55,
    0x1.5d55d7bcaa899p+1, -0x1.4101c49818cf9p-53,
    0x1.5cea8f99059fep+1, 0x1.95a957b1684a7p-53,
    0x1.5c7f969bfec67p+1, -0x1.4a4e467fbbcacp-54,
    0x1.5c14ed02e5abp+1, -0x1.667654849baddp-54,
    0x1.5baa9308f618bp+1, -0x1.1b60ac324ee01p-53,
    0x1.5b4088e75bd39p+1, -0x1.ae960538dc60bp-54,
    0x1.5ad6ced536884p+1, -0x1.8fd0e03796d59p-53,
    0x1.5a6d65079dce6p+1, 0x1.0f142e92925cfp-55,
    0x1.5a044bb1a53dap+1, 0x1.53e600126c58dp-53,
    0x1.599b830460941p+1, 0x1.d09221b7dc3e5p-53,
    0x1.59330b2ee7ed9p+1, 0x1.91f2f6604c907p-54,
    0x1.58cae45e5c0b5p+1, -0x1.9cca8d1b41da2p-55,
    0x1.58630ebdeaaaep+1, 0x1.9d78af72ef479p-54,
    0x1.57fb8a76d2ec3p+1, -0x1.9d6a8d39cb17fp-53,
    0x1.579457b069c53p+1, -0x1.f8c6f793e4e3p-55,
    0x1.572d76901e83ap+1, -0x1.519c1e2903f52p-53,
    0x1.56c6e7397f5aep+1, 0x1.660b64ece6f4bp-53,
    0x1.5660a9ce3dfeap+1, -0x1.f3b2afb588a37p-54,
    0x1.55fabe6e34482p+1, 0x1.23baaf63122acp-53,
    0x1.5595253768e75p+1, 0x1.57978ac921a32p-57,
    0x1.552fde46141d2p+1, -0x1.0768185238a8p-53,
    0x1.54cae9b4a48p+1, -0x1.f1319376bbfd3p-54,
    0x1.5466479bc3c92p+1, -0x1.55b8e1b535fd2p-53,
    0x1.5401f8125ba9ep+1, 0x1.404a7840dbf19p-53,
    0x1.539dfb2d9aa95p+1, 0x1.349bf60d7dea9p-53,
    0x1.533a5100f9086p+1, -0x1.6fe27dd6799b3p-53,
    0x1.52d6f99e3dacdp+1, 0x1.a75a55d32ee3bp-54,
    0x1.5273f51583128p+1, -0x1.e5185fb5fb6aap-55,
    0x1.521143753c415p+1, 0x1.872d88586d16cp-53,
    0x1.51aee4ca39c8dp+1, -0x1.a855860f241a5p-56,
    0x1.514cd91faebf6p+1, 0x1.d0ddf82c7630ap-54,
    0x1.50eb207f35c5fp+1, -0x1.3cf81e7b5e43fp-54,
    0x1.5089baf0d60e4p+1, 0x1.5518f5f00c544p-53,
    0x1.5028a87b0864ap+1, 0x1.c7019ee17a3e3p-54,
    0x1.4fc7e922bc3b4p+1, 0x1.3ca5c74571145p-53,
    0x1.4f677ceb5cb7dp+1, 0x1.f2ee1697126f7p-54,
    0x1.4f0763d6d5c22p+1, -0x1.e4b033b129bf7p-54,
    0x1.4ea79de599139p+1, 0x1.2b3db253404f1p-55,
    0x1.4e482b16a3473p+1, 0x1.a4f517fc6f6ddp-57,
    0x1.4de90b6780e95p+1, -0x1.0039b07fb0aeap-55,
    0x1.4d8a3ed45386ep+1, 0x1.1e09d51131bc4p-56,
    0x1.4d2bc557d6bbdp+1, -0x1.31e1d68dc9f47p-53,
    0x1.4ccd9eeb653fep+1, -0x1.256756f914e11p-54,
    0x1.4c6fcb86fdf2p+1, -0x1.85e7c913db9fbp-57,
    0x1.4c124b2148e13p+1, 0x1.a8d9ef8142b47p-53,
    0x1.4bb51daf9c532p+1, -0x1.f06fb075597afp-55,
    0x1.4b58432601c77p+1, 0x1.64077de1aa7cbp-56,
    0x1.4afbbb773af84p+1, 0x1.f54ae9f688ce2p-53,
    0x1.4a9f8694c6d6bp+1, 0x1.26f6d2c582f3bp-53,
    0x1.4a43a46ee6836p+1, -0x1.132a50bc69fa2p-53,
    0x1.49e814f4a242cp+1, -0x1.0eac7efe16c5p-54,
    0x1.498cd813ce6cep+1, -0x1.5b5294b0e3c2ap-53,
    0x1.4931edb91057ep+1, -0x1.01dfb96df261ep-53,
    0x1.48d755cfe33d8p+1, -0x1.da41f7f93ef01p-56,
    0x1.487d10429d1afp+1, -0x1.e84e823dc0f2fp-54,
    0x1.48231cfa738abp+1, 0x1.c97295abfe49fp-53,
    0x1.47c97bdf8098cp+1, 0x1.dcfa54969a0bep-56,
    0x1.47702cd8c78fbp+1, 0x1.a9bf632a91b7bp-53,
    0x1.47172fcc39bffp+1, -0x1.c0df313057593p-54,
    0x1.46be849ebb3f5p+1, 0x1.58ace745b38a8p-53,
    0x1.46662b3427a26p+1, -0x1.5713174e7d7dcp-53,
    0x1.460e236f56ad6p+1, -0x1.bdcf780b060dbp-53,
    0x1.45b66d3220fe9p+1, -0x1.35d04aed58f02p-53,
    0x1.455f085d64b03p+1, -0x1.3d125830a8e04p-53,
    0x1.4507f4d109f29p+1, 0x1.d65a1e52297c6p-53,
    0x1.44b1326c079e5p+1, -0x1.5e8c233d07e27p-53,
    0x1.445ac10c67bd7p+1, 0x1.24de28215e70ap-53,
    0x1.4404a08f4c0d1p+1, -0x1.77ba159f0aa51p-53,
    0x1.43aed0d0f2752p+1, -0x1.39b9200eae84fp-54,
    0x1.435951acb9786p+1, -0x1.bfab5890ab9a4p-53,
    0x1.430422fd249a7p+1, 0x1.25674b0a73de1p-54,
    0x1.42af449be0bd7p+1, 0x1.9e51aadae4355p-54,
    0x1.425ab661c875bp+1, 0x1.b986993df26d2p-54,
    0x1.42067826e8546p+1, 0x1.0a310e2b6b167p-54,
    0x1.41b289c283288p+1, 0x1.a316378792871p-59,
    0x1.415eeb0b16363p+1, -0x1.41b07119eeb23p-54,
    0x1.410b9bd65d643p+1, -0x1.4d5ff9447698p-54,
    0x1.40b89bf9575f8p+1, 0x1.d3fcbcf70d73p-53,
    0x1.4065eb4849b53p+1, -0x1.a40403666be59p-54,
    0x1.40138996c4e19p+1, -0x1.b114e336fe34bp-54,
    0x1.3fc176b7a856p+1, -0x1.441a3bd3f1083p-58,
    0x1.3f6fb27d2674p+1, -0x1.5221395cc5239p-53,
    0x1.3f1e3cb8c87dfp+1, 0x1.151ad5e784f7dp-54,
    0x1.3ecd153b727dep+1, 0x1.f84fb427366f8p-54,
    0x1.3e7c3bd567217p+1, 0x1.8faad86cefb58p-54,
    0x1.3e2bb0564b8b9p+1, -0x1.20401b4bb289p-53,
    0x1.3ddb728d2b1b8p+1, -0x1.4326f3e3f181bp-58,
    0x1.3d8b82487b29ap+1, -0x1.db00c0fd28fb6p-53,
    0x1.3d3bdf561eb91p+1, -0x1.9eafca1f50f76p-53,
    0x1.3cec89836a1f4p+1, 0x1.b7d5d13308b17p-53,
    0x1.3c9d809d26a0bp+1, 0x1.6827dedb977cap-54,
    0x1.3c4ec46f9602ap+1, -0x1.ac759fee6113fp-55,
    0x1.3c0054c67612ap+1, -0x1.b9d2091d2eecfp-53,
    0x1.3bb2316d04231p+1, -0x1.3db8d7956121p-54,
    0x1.3b645a2e007d2p+1, 0x1.bd9da56c1b6f9p-53,
    0x1.3b16ced3b1c8p+1, 0x1.9b46db636db51p-55,
    0x1.3ac98f27e8652p+1, 0x1.0a5fd4e57fd8ap-53,
    0x1.3a7c9af401c24p+1, 0x1.3be14eadcffd5p-53,
    0x1.3a2ff200eba06p+1, -0x1.afee3c9d690ddp-54,
    0x1.39e3941727501p+1, -0x1.6eaf826868f94p-53,
    0x1.399780fecce35p+1, -0x1.a5cc2f3356adap-54,
    0x1.394bb87f8e549p+1, 0x1.b31696d97aea1p-53,
    0x1.39003a60baa34p+1, 0x1.29c7653262e95p-53,
    0x1.38b5066940e58p+1, -0x1.ce0a0193c7187p-53,
    0x1.386a1c5fb34f7p+1, -0x1.b7c8bcf6e8c82p-53,
    0x1.381f7c0a4a302p+1, 0x1.26d7983ee508ep-53,
    0x1.37d5252ee6e3ep+1, -0x1.5bf08238f4cacp-53,
    0x1.378b179316bbbp+1, -0x1.9fc019767e946p-55,
    0x1.374152fc15db2p+1, 0x1.08c6896ed1a95p-54,
    0x1.36f7d72ed20b2p+1, 0x1.c49d4dbb96e0bp-54,
    0x1.36aea3efed82dp+1, -0x1.d7a159b4007e5p-53,
    0x1.3665b903c1a5cp+1, 0x1.c016a8a52c36ap-53,
    0x1.361d162e61b8bp+1, 0x1.4be8fd7c9b7e6p-53,
    0x1.35d4bb339d8b2p+1, 0x1.865844c69f3cdp-54,
    0x1.358ca7d70417ap+1, -0x1.f241f66593e46p-53,
    0x1.3544dbdbe6198p+1, 0x1.eb766923f49adp-53,
    0x1.34fd570558995p+1, -0x1.eb8a46545060cp-53,
    0x1.34b61916376e2p+1, 0x1.3d9f63fef6fcap-54,
    0x1.346f21d127b68p+1, 0x1.a81b9bd51d3efp-54,
    0x1.342870f89a466p+1, 0x1.bd98e0f2418b8p-53,
    0x1.33e2064ece0c1p+1, -0x1.35b81ef4bb1c9p-53,
    0x1.339be195d26bp+1, -0x1.edb40938773ddp-54,
    0x1.3356028f898d9p+1, -0x1.c7f5940aa7de9p-55,
    0x1.331068fdaaacdp+1, 0x1.ab93367c84f65p-53,
    0x1.32cb14a1c44f3p+1, 0x1.c4e05ab888d5dp-53,
    0x1.3286053d3e7d9p+1, -0x1.ce4aea8388457p-55,
    0x1.32413a915cef2p+1, 0x1.3616725b34efdp-54,
    0x1.31fcb45f412c6p+1, -0x1.a560d2f26265p-53,
    0x1.31b87267eca85p+1, 0x1.49449e13b4ca7p-55,
    0x1.3174746c42d17p+1, -0x1.c9ff8d7bdb3b4p-58,
    0x1.3130ba2d0b19p+1, -0x1.f15c1ba7740cbp-54,
    0x1.30ed436af2f1ep+1, -0x1.e296da8ef8f7cp-53,
    0x1.30aa0fe68fc67p+1, 0x1.d5fa58be83d55p-60,
    0x1.30671f6060e5fp+1, -0x1.31430d6171c31p-56,
    0x1.30247198d168ep+1, -0x1.06fc52816a291p-53,
    0x1.2fe206503a0d2p+1, 0x1.1fc78e20dc9cfp-56,
    0x1.2f9fdd46e309ap+1, 0x1.6fd0cca9a3a8ep-53,
    0x1.2f5df63d05d99p+1, -0x1.a1b0d8355ed1ep-53,
    0x1.2f1c50f2ceff1p+1, -0x1.551a7aa8ad317p-55,
    0x1.2edaed285fbe6p+1, -0x1.af9a8359690a8p-53,
    0x1.2e99ca9dcfd01p+1, -0x1.50352ef163c1ap-54,
    0x1.2e58e9132f0bep+1, 0x1.fc9098780c8c7p-53,
    0x1.2e184848870b6p+1, 0x1.c048cb9bc4ce3p-53,
    0x1.2dd7e7fddcc4ap+1, -0x1.f94c26dd9634bp-53,
    0x1.2d97c7f3321d2p+1, 0x1.a79394c9e8a0ap-54,
    // pi/2 + atan(c)
    0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54,
    0x1.931fb4eeedaf6p+0, 0x1.116a9ef809369p-55,
    0x1.941fb2999e8d3p+0, -0x1.11d3337a22836p-55,
    0x1.951fac447369ep+0, 0x1.677dc302a4bcp-54,
    0x1.961f9fefba3fdp+0, 0x1.f01e4abd9c008p-54,
    0x1.971f8b9c08fb4p+0, 0x1.15dd68806a81ap-54,
    0x1.981f6d4a55689p+0, 0x1.d55802c90ccc7p-56,
    0x1.991f42fc0d175p+0, -0x1.c9611a5da5019p-54,
    0x1.9a1f0ab32d2f1p+0, -0x1.36315b2796c7cp-55,
    0x1.9b1ec2725a33dp+0, 0x1.a959f02368b4fp-60,
    0x1.9c1e683cf7b67p+0, 0x1.ea3623fb92652p-57,
    0x1.9d1dfa173fef2p+0, -0x1.3c3fe2ef12ffcp-54,
    0x1.9e1d76065b3eap+0, -0x1.a661149676e72p-54,
    0x1.9f1cda107793fp+0, 0x1.03f3ab6ebe165p-54,
    0x1.a01c243cdfb3ap+0, 0x1.8e12718bb080ap-54,
    0x1.a11b5294125dcp+0, 0x1.593d47d504b4ap-54,
    0x1.a21a631fd9508p+0, -0x1.acc270306ecf6p-54,
    0x1.a31953eb60243p+0, -0x1.27de70cc92abep-54,
    0x1.a41823034afeep+0, -0x1.5bd11614a76eap-55,
    0x1.a516ce75cd1c2p+0, -0x1.93f6d04bb1ce4p-56,
    0x1.a6155452bf272p+0, 0x1.d49cc5668ee2dp-56,
    0x1.a713b2abb5648p+0, -0x1.d99331d87f3c3p-58,
    0x1.a811e79415a93p+0, 0x1.b30b3d7546f2p-54,
    0x1.a90ff1212d1c9p+0, 0x1.55997e73e7604p-56,
    0x1.aa0dcd6a45c29p+0, 0x1.7acdfbca7305bp-55,
    0x1.ab0b7a88bbccbp+0, -0x1.b408b190c75a6p-55,
    0x1.ac08f69812ae7p+0, 0x1.7495914eaf84fp-54,
    0x1.ad063fb609f44p+0, -0x1.af39eb3463c55p-55,
    0x1.ae035402b1d94p+0, 0x1.f9ddf25ae619fp-54,
    0x1.af0031a07f9bbp+0, 0x1.a2fed652724ccp-54,
    0x1.affcd6b4618bfp+0, 0x1.6762c5fd797d9p-55,
    0x1.b0f94165d2d5cp+0, -0x1.40927ecefe77ap-57,
    0x1.b1f56fdeef00fp+0, 0x1.17f14fdc1574cp-55,
    0x1.b2f1604c8528p+0, -0x1.96341d4bd778cp-58,
    0x1.b3ed10de2ae28p+0, 0x1.df7f1cf9d2a65p-54,
    0x1.b4e87fc64ee22p+0, 0x1.47dc404715959p-54,
    0x1.b5e3ab3a4b3fdp+0, 0x1.197c6d4db0b15p-55,
    0x1.b6de917277784p+0, -0x1.6c1fdaa5edf2ep-55,
    0x1.b7d930aa3a158p+0, 0x1.66a9d46d37ab4p-55,
    0x1.b8d387201a04dp+0, -0x1.1a5d4b6b46492p-54,
    0x1.b9cd9315cf966p+0, -0x1.72d24d69cfdebp-55,
    0x1.bac752d05526cp+0, 0x1.f27854c4887c2p-57,
    0x1.bbc0c497f76fbp+0, 0x1.7c91562943464p-55,
    0x1.bcb9e6b8657fap+0, -0x1.c29896e9a9bebp-54,
    0x1.bdb2b780c0566p+0, -0x1.f5f247fabb4edp-54,
    0x1.beab3543aa267p+0, -0x1.dae4ef5132958p-55,
    0x1.bfa35e5755393p+0, 0x1.87cd18bb41fc4p-54,
    0x1.c09b311592759p+0, -0x1.fb4aac3c04a5fp-54,
    0x1.c192abdbdf879p+0, -0x1.d255ec19c1bddp-54,
    0x1.c289cd0b74a91p+0, 0x1.04b94ffe8bf76p-54,
    0x1.c38093095209dp+0, 0x1.7830c8d0e4a7dp-54,
    0x1.c476fc3e4cd66p+0, 0x1.f8baa58f4731ap-54,
    0x1.c56d07171bdddp+0, 0x1.46eb2128fed5ap-57,
    0x1.c662b20463d4dp+0, -0x1.d6e386b4099e4p-60,
    0x1.c757fb7ac3367p+0, 0x1.bc33db027f558p-54,
    0x1.c84ce1f2ddc1ap+0, -0x1.fbf0ab959fcc1p-55,
    0x1.c94163e96792dp+0, -0x1.e36e3ab45e22ep-54,
    0x1.ca357fdf2fda5p+0, 0x1.e722ad1a1dcaep-56,
    0x1.cb2934592b2e6p+0, 0x1.06862ac2d647cp-62,
    0x1.cc1c7fe07d78bp+0, -0x1.e533427eb34cep-57,
    0x1.cd0f6102837ffp+0, 0x1.4cadf56eb9cdap-56,
    0x1.ce01d650dc0ccp+0, 0x1.502005c55ee8ep-58,
    0x1.cef3de6170aa2p+0, -0x1.a681c47332864p-57,
    0x1.cfe577ce7e01ap+0, -0x1.fd14356c03e89p-56,
    0x1.d0d6a1369bd34p+0, -0x1.a23602a65700cp-57,
    0x1.d1c7593cc4895p+0, -0x1.b7c9f2a9d2b94p-55,
    0x1.d2b79e885c686p+0, -0x1.3f691a6f8628bp-54,
    0x1.d3a76fc5385bdp+0, -0x1.f0994d3c44e11p-54,
    0x1.d496cba3a45f1p+0, -0x1.19c8ffd50ebcp-55,
    0x1.d585b0d869845p+0, 0x1.b14ca48271406p-56,
    0x1.d6741e1cd398bp+0, -0x1.390fd3f2d82e1p-54,
    0x1.d762122eb666ap+0, -0x1.0fe21b34b330cp-56,
    0x1.d84f8bd072976p+0, 0x1.407bac1a5bf86p-54,
    0x1.d93c89c8fa339p+0, 0x1.d55e147f5ec42p-55,
    0x1.da290ae3d4c3ep+0, -0x1.08a3e320a291bp-54,
    0x1.db150df123129p+0, -0x1.01f0b3e4da402p-54,
    0x1.dc0091c5a28eap+0, -0x1.277cd41c72319p-54,
    0x1.dceb953ab0511p+0, -0x1.c63245ad03ca1p-55,
    0x1.ddd6172e4bc58p+0, -0x1.5cf6a362f434p-55,
    0x1.dec0168318f6dp+0, -0x1.4ff55f7508bc5p-54,
    0x1.dfa992206280bp+0, 0x1.cf36314fb1b58p-55,
    0x1.e09288f21b277p+0, 0x1.9d1df39181484p-55,
    0x1.e17af9e8df165p+0, 0x1.5f418c3878169p-54,
    0x1.e262e3f9f4c65p+0, -0x1.473f2e1c244f7p-56,
    0x1.e34a461f4d8dbp+0, -0x1.3cf52dc0110e8p-54,
    0x1.e4311f5785d9fp+0, 0x1.87b2341b536c1p-56,
    0x1.e5176ea5e5152p+0, -0x1.11c95e37fc72p-57,
    0x1.e5fd33125d377p+0, -0x1.fef7b9c6b950ap-54,
    0x1.e6e26ba98a06bp+0, -0x1.0a4a65cfcac09p-54,
    0x1.e7c7177cb004ep+0, 0x1.b5133ec63c415p-55,
    0x1.e8ab35a1bb0ecp+0, -0x1.415f65215d5c7p-55,
    0x1.e98ec5333cabcp+0, -0x1.a85bc497cc4fep-54,
    0x1.ea71c5506a111p+0, -0x1.4f66f9247ebb9p-54,
    0x1.eb54351d19d8ap+0, -0x1.642dac6dbe369p-54,
    0x1.ec3613c1c16d8p+0, -0x1.dd92baea8f59cp-55,
    0x1.ed17606b722f4p+0, -0x1.fff9f30d2827cp-54,
    0x1.edf81a4bd64d4p+0, 0x1.a8d3b7956a1c1p-54,
    0x1.eed840992d5c3p+0, -0x1.5c0fea08a2098p-54,
    0x1.efb7d28e48a59p+0, -0x1.e90c512f40f52p-55,
    0x1.f096cf6a8734dp+0, -0x1.e22f1a5a9c538p-54,
    0x1.f1753671d1a16p+0, 0x1.d3521287c94b6p-56,
    0x1.f25306ec9598cp+0, 0x1.a07a7cd731d81p-54,
    0x1.f3304027c128ep+0, 0x1.2079c7af658e9p-55,
    0x1.f40ce174bdccfp+0, 0x1.7ddcf14ab9486p-55,
    0x1.f4e8ea296b3e2p+0, -0x1.77e96e40e800fp-54,
    0x1.f5c459a01a092p+0, 0x1.6d6502b5f5ac6p-54,
    0x1.f69f2f3785eb1p+0, -0x1.43012d5d4a249p-55,
    0x1.f7796a52cff5ap+0, 0x1.370a36841c7b1p-56,
    0x1.f8530a59787dep+0, 0x1.81fd895539ea5p-54,
    0x1.f92c0eb758d5ap+0, 0x1.40ad7192c2376p-57,
    0x1.fa0476dc9cd19p+0, -0x1.57a75deddf4ep-54,
    0x1.fadc423dbc1dbp+0, 0x1.93b9c946e646dp-57,
    0x1.fbb3705373617p+0, 0x1.d12ab2c402e07p-54,
    0x1.fc8a009abd34cp+0, 0x1.1ea3d1880563dp-57,
    0x1.fd5ff294cae7bp+0, 0x1.32eae0271a182p-55,
    0x1.fe3545c6fd1e9p+0, 0x1.6b3afc30d9de3p-55,
    0x1.ff09f9badc433p+0, 0x1.85e881f86f017p-54,
    0x1.ffde0dfe10cd7p+0, 0x1.fb7a5d995b44p-55,
    0x1.0058c1112db21p+1, -0x1.913715fd01139p-54,
    0x1.00c22adec66bep+1, 0x1.63ce892544097p-53,
    0x1.012b4434befcap+1, 0x1.4eb652ddf11f4p-55,
    0x1.01940ce203a63p+1, -0x1.47f4676f9ced2p-56,
    0x1.01fc84b77c4cbp+1, 0x1.bd34333384b0ep-54,
    0x1.0264ab88082fp+1, -0x1.f139c7ef46e8dp-53,
    0x1.02cc8128798f6p+1, 0x1.b1ae7a20e1f9cp-54,
    0x1.0334056f914e2p+1, -0x1.7603bbf8988edp-54,
    0x1.039b3835fa752p+1, -0x1.da3aad511e26ap-53,
    0x1.0402195645b6bp+1, -0x1.06d04d0d136a4p-53,
    0x1.0468a8ace4df6p+1, 0x1.0620bf7406affp-55,
    0x1.04cee618263bbp+1, -0x1.5e93135b530dap-53,
    0x1.0534d1782ff22p+1, 0x1.07b1cacdacebcp-54,
    0x1.059a6aaefb52fp+1, 0x1.921a1c1d56867p-53,
    0x1.05ffb1a0501d3p+1, -0x1.510452e3deb76p-53,
    0x1.0664a631bfba5p+1, -0x1.5fd3a17ab960cp-53,
    0x1.06c9484aa0713p+1, -0x1.02b38980e1624p-53,
    0x1.072d97d408906p+1, 0x1.9d24722432bc4p-55,
    0x1.079194b8c990fp+1, 0x1.cbde7af1aad85p-55,
    0x1.07f53ee56b31fp+1, -0x1.d113dabf3b885p-54,
    0x1.08589648268d7p+1, 0x1.a7ccd3c0a25dap-54,
    0x1.08bb9ad0e127dp+1, -0x1.df2653489884bp-53,
    0x1.091e4c7127f8fp+1, 0x1.0330638bdc4f5p-56,
    0x1.0980ab1c2a717p+1, 0x1.dc9e458bcd23fp-53,
    0x1.09e2b6c6b57aep+1, 0x1.7e4931675b10bp-54,
    0x1.0a446f672e746p+1, -0x1.b9f05bf8683d6p-53,
    0x1.0aa5d4f58e2cp+1, 0x1.49ea7b677131bp-55,
    0x1.0b06e76b5bd5ap+1, 0x1.88258ab257032p-54,
    0x1.0b67a6c3a7ffp+1, 0x1.abb73611de314p-55,
    0x1.0bc812fb07827p+1, 0x1.5c3912fcbed1dp-54,
    0x1.0c282c0f8e783p+1, -0x1.6614515d827fap-53,
    0x1.0c87f200cb26bp+1, 0x1.5cc42835188cep-53,
    0x1.0ce764cfc0f31p+1, 0x1.8d44434a21a9cp-53,
    0x1.0d46847ee350fp+1, 0x1.e7a200e9d4cc5p-53,
    0x1.0da5511210b36p+1, 0x1.83d25a27c2692p-53,
    0x1.0e03ca8e8d7e8p+1, -0x1.268a94a84d6afp-53,
    0x1.0e61f0fafefa7p+1, -0x1.c5b8bfb98ceedp-53,
    0x1.0ebfc45f66484p+1, 0x1.bff2115b265aap-53,
    0x1.0f1d44c51b591p+1, -0x1.465ab75a13c4fp-61,
    0x1.0f7a7236c7e73p+1, -0x1.dc507f18c100ap-53,
    0x1.0fd74cc06272dp+1, 0x1.7b12a50db3511p-53,
    0x1.1033d46f2942p+1, -0x1.36dd54b280b5dp-55,
    0x1.109009519d639p+1, 0x1.01398408cb59ep-54,
    0x1.10ebeb777db6fp+1, -0x1.45421a79ad654p-53,
    0x1.11477af1c1f79p+1, -0x1.d1162bb70bfcep-53,
    0x1.11a2b7d295cd7p+1, -0x1.fa33ad0a67397p-54,
    0x1.11fda22d53e27p+1, -0x1.568cb1c824fd8p-53,
    0x1.12583a1680fccp+1, 0x1.e2dbd3c9107eap-53,
    0x1.12b27fa3c71f6p+1, -0x1.64452a1736e5ep-53,
    0x1.130c72ebf0af9p+1, -0x1.0ef80710ad4a6p-56,
    0x1.13661406e3a18p+1, 0x1.6bf44a37155f3p-53,
    0x1.13bf630d9caa9p+1, -0x1.15e730548b884p-60,
    0x1.1418601a2a7a6p+1, -0x1.77fcd29debb2cp-53,
    0x1.14710b47a8fafp+1, 0x1.3b9ab610d458bp-55,
    0x1.14c964b23c97fp+1, -0x1.015953e799e19p-53,
    0x1.15216c770d8cfp+1, -0x1.3539e65622a36p-54,
    0x1.157922b4433bcp+1, -0x1.229c2048be6f3p-53,
    0x1.15d08788ff8a2p+1, -0x1.1b5a13056e7f2p-53,
    0x1.16279b155a47bp+1, -0x1.76344c4206ddfp-56,
    0x1.167e5d7a5c9cp+1, -0x1.f3c08ff21ef9cp-54,
    0x1.16d4ced9fc7cdp+1, 0x1.056ad951146p-54,
    0x1.172aef57182d4p+1, -0x1.c164ab2e19749p-54,
    0x1.1780bf1571c53p+1, -0x1.bb8fdb2ec01cep-53,
    0x1.17d63e39aac1fp+1, -0x1.3182254ad78a4p-54,
    0x1.182b6ce93f9fdp+1, 0x1.14dfef44aeb1ap-53,
    0x1.18804b4a837cdp+1, 0x1.b0d57eb8ed0bfp-54,
    0x1.18d4d9849bc49p+1, 0x1.95a09055ded43p-54,
    0x1.192917bf7be5ep+1, 0x1.227b0db433157p-53,
    0x1.197d0623e111cp+1, 0x1.a1073bebca569p-53,
    0x1.19d0a4db4e042p+1, -0x1.b79432a920064p-53,
    0x1.1a23f41006d62p+1, -0x1.b1bc6e93dc136p-53,
    0x1.1a76f3ed0cdacp+1, -0x1.634941692692dp-56,
    0x1.1ac9a49e1a852p+1, -0x1.866a6982e16c9p-53,
    0x1.1b1c064f9f58cp+1, -0x1.7fe1f99a9845p-53,
    0x1.1b6e192ebbe44p+1, 0x1.b1b466a88828ep-53,
    0x1.1bbfdd693dc65p+1, -0x1.064b31d9523bdp-53,
    0x1.1c11532d9bbc5p+1, 0x1.1d0629d62624cp-53,
    0x1.1c627aaaf1bc6p+1, 0x1.56d7756c9ad1dp-54,
    0x1.1cb35410fd18dp+1, 0x1.bf7c5126e18bdp-54,
    0x1.1d03df9018aecp+1, -0x1.382c4fea64d66p-53,
    0x1.1d541d59391ecp+1, 0x1.b1accc69082cbp-53,
    0x1.1da40d9de910bp+1, -0x1.f5aea8e3b99p-55,
    0x1.1df3b09045814p+1, -0x1.7379422d8ccffp-54,
    0x1.1e430662fa1bp+1, -0x1.0423c692010c4p-57,
    0x1.1e920f493d999p+1, 0x1.e6ff4ab839c4bp-54,
    0x1.1ee0cb76ce37bp+1, -0x1.ed4f033a7f1a6p-53,
    0x1.1f2f3b1fee27bp+1, -0x1.3d34c431d0e4dp-54,
    0x1.1f7d5e7960174p+1, -0x1.b98fff6b66ceep-53,
    0x1.1fcb35b863bd2p+1, -0x1.60a10a232ceefp-57,
    0x1.2018c112b2724p+1, 0x1.40c1ddf10d336p-53,
    0x1.206600be7bd52p+1, 0x1.3a677fc8d19p-54,
    0x1.20b2f4f26278p+1, 0x1.aec91870628d6p-55,
    0x1.20ff9de57899fp+1, -0x1.80754ce762d87p-53,
    0x1.214bfbcf3cea4p+1, -0x1.d379d19b5ccc3p-54,
    0x1.21980ee79757p+1, -0x1.8586539c6c089p-53,
    0x1.21e3d766d5e5bp+1, -0x1.706041f2492d3p-58,
    0x1.222f5585a997p+1, 0x1.f730be5e16dd4p-55,
    0x1.227a897d2354dp+1, -0x1.14c4d344a08dep-54,
    0x1.22c57386b0eaep+1, -0x1.41475c7e5d2e8p-54,
    0x1.231013dc1a0a2p+1, 0x1.0177f916072f8p-54,
    0x1.235a6ab77d567p+1, -0x1.f8f7d1fa45293p-54,
    0x1.23a478534d7eap+1, -0x1.f07c64d877ba4p-53,
    0x1.23ee3cea4e5f2p+1, 0x1.233050127fccp-53,
    0x1.2437b8b7922f2p+1, 0x1.8a89dbd83a60ap-54,
    0x1.2480ebf676b78p+1, -0x1.019623042dc22p-54,
    0x1.24c9d6e2a2948p+1, -0x1.88313db439601p-57,
    0x1.251279b802819p+1, 0x1.6eaa5d3534893p-55,
    0x1.255ad4b2c6af2p+1, 0x1.c8cee4cd32048p-54,
    0x1.25a2e80f6022bp+1, -0x1.98a9d3420debfp-55,
    0x1.25eab40a7e20cp+1, -0x1.0f8b51682fe8ap-55,
    0x1.263238e10ba1p+1, -0x1.b38893871bfa8p-55,
    0x1.267976d02ccc2p+1, 0x1.08c3e2ca6d225p-53,
    0x1.26c06e153c83cp+1, 0x1.a70b8dbeb4025p-54,
    0x1.27071eedc9f3ep+1, -0x1.6054c2858ead3p-57,
    0x1.274d8997962e4p+1, -0x1.22b44c415c42cp-53,
    0x1.2793ae5091cf5p+1, -0x1.61926699dbc07p-53,
    0x1.27d98d56daaccp+1, -0x1.e66f06336d67bp-53,
    0x1.281f26e8b98d7p+1, -0x1.ffd0d94e2ad3ep-60,
    0x1.28647b449feb1p+1, -0x1.d4cc5eea03524p-57,
    0x1.28a98aa925bccp+1, -0x1.e4d9b095354ep-53,
    0x1.28ee5555074b2p+1, 0x1.0c885b9c4e28cp-53,
    0x1.2932db87230dfp+1, -0x1.6617308769f4cp-54,
    0x1.29771d7e7791fp+1, 0x1.55426d44fb6e1p-53,
    0x1.29bb1b7a2168dp+1, 0x1.b5e39135c77a8p-53,
    0x1.29fed5b959215p+1, -0x1.5fbe5d625d59p-53,
    0x1.2a424c7b71487p+1, -0x1.d756429c799e7p-55,
    0x1.2a857fffd473dp+1, 0x1.a3e7a0186b99p-53,
    0x1.2ac8708603545p+1, 0x1.cdbbf67616d9p-53,
    0x1.2b0b1e4d92d17p+1, -0x1.517018b4ad365p-53,
    0x1.2b4d89962a2d2p+1, 0x1.839aa305cd0dp-53,
    0x1.2b8fb29f8130ap+1, 0x1.be16410227be5p-56,
    0x1.2bd199a95e60cp+1, -0x1.6d772601711bp-54,
    0x1.2c133ef3953b3p+1, 0x1.fcda337413edp-53,
    0x1.2c54a2be047bfp+1, -0x1.51a3cfb95ca9cp-54,
    0x1.2c95c548946a4p+1, -0x1.b051d3bd657e9p-53,
    0x1.2cd6a6d3352e6p+1, -0x1.53f40eb88faf3p-55,
    0x1.2d17479ddd2eep+1, -0x1.8b536d1dc2d8bp-57,
    0x1.2d57a7e88775bp+1, -0x1.7c81116204aaap-55,
    0x1.2d97c7f3321d2p+1, 0x1.a79394c9e8a0ap-54,
};

namespace {

// a c = p + e exactly, for c of at most 26 significant bits (the points of
// the table have 9) and a c far from the underflow: a's halves times c are
// exact, p and a.hi c lie within a factor 2 of each other (Sterbenz), and the
// remainder a c - p is a double.
inline DD mul_short(double a, double c) noexcept
{
    // p is the product rounded once; the return line recovers what that rounding dropped. For a =
    // 0.3 and c = 77/256 = 0.30078125, p is the double nearest 0.090234375 or so, and the second
    // member holds the tiny rest. At the point c = 0 both members come out as zero, so point 0
    // needs no branch.
    const double p = a * c;
    // Splitting a alone is enough: c is so short that either half of a times c fits in 53 bits
    // without rounding. A c with a full-length significand would break this and would need the
    // general two_prod.
    const DD as = split(a);
    // The order matters. The high partial product is compared with p first, which cancels the
    // leading bits exactly, and the low partial product is added afterwards. Adding the two
    // partial products together first would round back to p and leave a remainder of zero.
    return {p, (as.hi * c - p) + as.lo * c};
}

// (nh + nl) / (dh + dl) = th + tl, for |nl| <= 2^-52 |nh|, |dl| <= 2^-52 |dh|.
// th = nh (1/dh) is within 2^-51.4 of the quotient; th dh = ph + pl exactly,
// and nh - ph is exact (Sterbenz: ph is within a factor 2 of nh), so the
// remainder r = N - th D (N, D the two sums) is formed with three roundings
// of partial sums below 5 * 2^-53 |N|, within 2^-100 |N|; tl = r (1/dh)
// adds 3 * 2^-53 |tl| and the neglected dl (2^-52 |tl|), |tl| <= 5 * 2^-53 |t|:
// |th + tl - N/D| <= 2^-99 |N/D|.
inline DD div_dd(double nh, double nl, double dh, double dl) noexcept
{
    // One reciprocal serves both the quotient and its correction, so the function makes a single
    // division. dh must not be zero; the callers pass 1 + a c, which is at least 1, or a + c with
    // a > 1.
    const double inv = 1.0 / dh;
    // This is a product with a rounded reciprocal, so it can miss the correctly rounded quotient
    // by a little. That does no harm, because the remainder formed below is taken against th as it
    // actually came out. A zero nh gives th = 0 and then a zero correction when nl is zero too.
    const double th = nh * inv;
    const DD q = two_prod(th, dh, split(dh));
    // The leading parts are subtracted first, while they nearly cancel and the difference is
    // exact. The low part of the product, the low part of the numerator and the share of dl
    // follow, being small against what was cancelled. Folding nl into nh earlier would simply lose
    // it to rounding.
    const double r = (((nh - q.hi) - q.lo) + nl) - th * dl;
    // The pair is returned without being renormalised. atan_small accepts that, since it needs tl
    // to be small against th (2^-50 of it) and not to be below half an ulp.
    return {th, r * inv};
}

// atan(t) for t = th + tl, |t| <= tau = 2^-9 (1 + 2^-14), |tl| <= 2^-50 |th|,
// |t| >= 2^-302: yh + yl within 2^-84.4 |t| of
// t - t^3/3 + t^5/5 - t^7/7 + t^9/9.
//  - The cube: th = t1 + t2 with t1 of 17 bits (Veltkamp), |t2| <= 2^-17 |th|,
//    so K = t1^3 is exact (51 bits), and with m' = t2 + tl (exactly
//    t - t1; m = fl(m') within 2^-53 |m'|)
//      -t^3/3 = -K/3 - m' (t1^2 + t1 m' + m'^2/3).
//    -K/3 is a double-double: K * fl(1/3) by Dekker's product, plus K times
//    the remainder of 1/3 (within 2^-106 |K|). The second part c1 (below
//    2^-35 |t|) takes five roundings and m's: within 6 * 2^-53 |c1| < 2^-85.4 |t|.
//  - rest = th^5 (1/5 - u/7 + u^2/9), u = fl(th^2), below tau^4/5 |t| <
//    2^-38.3 |t|: about eight roundings and the coefficients' (2^-50
//    relatively) and th in place of t (5 |tl/t| < 2^-48.6): within 2^-48 of
//    itself, 2^-86.3 |t|.
//  - The sum: th + hi(-K/3) exactly by fast_two_sum, the rest added from the
//    smallest, four roundings of partial sums below 2^-34.8 |t|: 2^-85.8 |t|.
// Total 2^-85.4 + 2^-86.3 + 2^-85.8 < 2^-84.5 |t|; with the series' tail
// (2^-93.4), the quotient's (2^-99) and the denominator's (2^-105) errors,
// E_t < 2^-84.4.
inline DD atan_small(double th, double tl) noexcept
{
    // Algebraically s - (s - th) on the next line is th again; in rounded arithmetic it keeps just
    // the leading bits of th. The two lines must therefore stay as written: a build that may
    // reassociate floating-point expressions would turn t1 into th, and the cube below would stop
    // being exact.
    const double s = th * kAtanSplit17;
    const double t1 = s - (s - th);
    // th - t1 is exact, so the one rounding here comes from adding tl. From this line on the
    // argument is t1 + m: a short head whose powers can be formed exactly and a tail that needs
    // just ordinary precision.
    const double m = (th - t1) + tl;
    // 17 bits squared are 34 and cubed 51, so neither multiplication rounds. Even at the lower
    // limit, |t| near 2^-302, the cube is near 2^-906, well above 2^-1022 where subnormals start
    // and exactness would be lost.
    const double k = t1 * t1 * t1;
    // The cubic term is the largest correction and has to be known beyond double precision, hence
    // a full product pair. For t1 = 2^-9, k is 2^-27 = 7.45e-9 and kp.hi is about 2.48e-9, with
    // kp.lo holding its rounding error.
    const DD kp = two_prod(k, kAtanThird, split(kAtanThird));
    // The part of -K/3 that kp.hi does not carry: the rounding error of the product, and K times
    // what the double nearest 1/3 leaves out. kp.hi itself goes into the sum s0 below, so it must
    // not be counted here as well.
    const double cl = -(kp.lo + k * kAtanThirdLo);
    // What the cube of the tail adds: (t1 + m)^3 - t1^3 = 3 t1^2 m + 3 t1 m^2 + m^3, and a third
    // of that is m (t1^2 + m (t1 + m/3)), the nested form used here. It is small enough against t
    // for plain double arithmetic to hold the error bound.
    const double c1 = -(m * (t1 * t1 + m * (t1 + m * kAtanThird)));
    const double u = th * th;
    // The terms from the fifth power on, nested in u. At t = 2^-9 the first of them is 2^-45 / 5,
    // about 5.7e-15, so its own rounding errors lie far below the accuracy wanted. For a very
    // small th the product underflows to zero, which changes nothing at the scale of th.
    const double rest = (th * u) * (u * (kAtanC5 + u * (kAtanC7 + u * kAtanC9)));
    // fast_two_sum needs its larger operand first. That holds because |t|^2 / 3 is below 2^-19 in
    // this range, so the cubic term cannot come near th in size. With th = 0 both operands are
    // zero and the result is zero.
    const DD s0 = fast_two_sum(th, -kp.hi);
    // The small corrections are gathered before they meet s0.lo, so that their roundings happen at
    // the size of the corrections and not at the size of t. hi is left as fast_two_sum gave it;
    // the caller's assemble does the next exact sum.
    return {s0.hi, s0.lo + (tl + (cl + (c1 + rest)))};
}

// The row k of the table at point i: hi, lo.
inline const double *table_entry(int k, int i) noexcept
{
    // The four rows follow one another, and a point takes two neighbouring doubles, so entry (k,
    // i) starts at 2 (kAtanRow k + i). k must be 0 to 3, and i must be the index that point_of
    // gives. At the last point, c = 1, rows 0 and 1 both hold pi/4 and rows 2 and 3 both hold 3
    // pi/4, so the formulas for |y| <= |x| and |y| > |x| meet there.
    return kAtanTable + 2 * (kAtanRow * k + i);
}

// T + s (yh + yl), s = +-1.
inline DD assemble(const double *T, DD y, bool negate) noexcept
{
    // Negation has to flip both members, as the pair stands for their sum. atan2_of asks for it in
    // rows 1 and 2, which subtract the angle. atan_eval does not, even in row 1, because its t for
    // a > 1 is formed as (a c - 1) / (a + c) and already carries the right sign.
    if (negate) {
        y.hi = -y.hi;
        y.lo = -y.lo;
    }
    // two_sum makes no demand on which operand is larger, and that is needed: at point 0 of row 0
    // the table value is zero, while y.hi is the whole result. A fast_two_sum would rest on a
    // condition that fails there.
    DD r = two_sum(T[0], y.hi);
    // The two low parts are added to each other first and then to the rounding error of the
    // leading sum. Afterwards lo may be slightly larger than half an ulp of hi, so hi on its own
    // must not be taken for the rounded answer; that is the rounding test's task.
    r.lo = r.lo + (T[1] + y.lo);
    return r;
}

// The index of the point nearest r in [0, 1] (ties to even) and the point.
inline int point_of(double r, double *c) noexcept
{
    // Between 2^52 and 2^53 doubles are one unit apart, so adding 1.5 * 2^52 rounds r * kAtanSteps
    // to an integer that then sits in the lowest bits of k. Subtracting the same constant gives
    // that integer back as a double. Reassociating these operations would cancel the constant and
    // remove the rounding. For r = 0.3 the scaled value 76.8 becomes 77.
    const double k = r * kAtanSteps + 0x1.8p52;
    *c = (k - 0x1.8p52) * (1.0 / kAtanSteps);
    // The constant has zeros in its low bits, so the index can be read straight from there. Nine
    // bits are needed because the range includes 256 itself, the point c = 1; eight would turn it
    // into 0. r outside [0, 1] would give an index beyond the row.
    return static_cast<int>(bits_of(k) & 0x1ff);
}

// Whether round_settled settles hi + lo within kAtanErr |hi|.
inline bool settle(const DD &v, double *r) noexcept
{
    // The bound is relative, while the test takes an absolute one, so it is scaled by the
    // magnitude of hi; fabs is needed as v may be negative. When this returns false the callers
    // pass the refusal on, and *r must not be used.
    return round_settled(v.hi, v.lo, kAtanErr * std::fabs(v.hi), r);
}

// Copies the sign bit of s instead of testing s < 0, so a negative zero passes its sign on as
// well. atan2(-0, -1) depends on it: the comparison would see -0 as not negative and give +pi,
// where C asks for -pi.
inline double with_sign_of(double v, double s) noexcept
{
    return std::copysign(v, s);
}

} // namespace

// Evaluates atan(x) as an unrounded pair, leaving the rounding test to the caller. x must already
// be clear of NaN, infinity and the two extreme ranges that cr_atan_fast answers. Example: x = 3
// gives 256 / 3 = 85.33, so i = 85 and c = 0.33203125; then a c = 0.99609375, t = -0.00390625 /
// 3.33203125 = -0.0011723, and the sum 1.2502181 - 0.0011723 gives 1.2490458.
DD atan_eval(double x) noexcept
{
    const double a = std::fabs(x);
    // The test is strict, so a = 1 takes the direct form with i = 256 and c = 1. Its numerator is
    // then zero, and the result is the table's pi/4 pair unchanged.
    const bool big = a > 1.0;
    double c;
    // The reciprocal only chooses the point: single precision is enough
    // (2^-15 in 256 / a) and is what the lane form uses too.
    const double recip = static_cast<double>(1.0f / static_cast<float>(a));
    // For a just above 1 the conversion to float can round to 1, and the reciprocal is then
    // exactly 1, still inside point_of's range. When a <= 1 the reciprocal is computed but not
    // used. For a large a such as 2^53 the index is 0, so c = 0 and t becomes -1/a.
    const int i = point_of(big ? recip : a, &c);
    // This exact product is needed in both branches, in the numerator for a > 1 and in the
    // denominator otherwise. For a = 0.3 the point is 77/256 and the product is about 0.0902344,
    // so t = -0.00078125 / 1.0902344 = -0.00071659.
    const DD pc = mul_short(a, c);
    double nh, nl, dh, dl;
    if (big) {
        // two_sum and not the fast form, because p - 1 can cancel down to less than the product's
        // low part. When a c rounds to exactly 1, p - 1 is zero and pc.lo is the entire numerator;
        // dropping it would lose t altogether.
        const DD n = two_sum(pc.hi - 1.0, pc.lo);
        // a + c generally needs more bits than one double has, and the part that rounds off would
        // spoil the quotient beyond double precision. The sum is therefore kept as a pair, and
        // div_dd corrects for its low half.
        const DD d = two_sum(a, c);
        nh = n.hi;
        nl = n.lo;
        dh = d.hi;
        dl = d.lo;
    } else {
        // Here a and c are both at most 1, so their product cannot exceed 1, and the fast form's
        // rule of the larger operand first is met.
        const DD d = fast_two_sum(1.0, pc.hi);
        // With i = 0 the point is c = 0, and the numerator is a itself; the denominator is then 1,
        // and the whole result comes from the series. As the subtraction is exact in this branch,
        // there is no low part to hand on.
        nh = a - c;
        nl = 0.0;
        dh = d.hi;
        // Both leftovers of the denominator belong here: what rounding 1 + p dropped, and what
        // rounding a c to p dropped. Their own sum is rounded once, far below the precision the
        // quotient needs.
        dl = d.lo + pc.lo;
    }
    // Both branches end in the same four numbers, so a single division and a single series serve
    // either reduction. The branches differ afterwards just in the table row.
    const DD t = div_dd(nh, nl, dh, dl);
    DD r = assemble(table_entry(big ? 1 : 0, i), atan_small(t.hi, t.lo), false);
    // The sign goes on last, to both members of the pair. Up to here the work used |x| alone, so
    // the pairs for x and -x are exact mirror images, and the rounding test gets the same
    // magnitudes for both.
    if (x < 0.0) {
        r.hi = -r.hi;
        r.lo = -r.lo;
    }
    return r;
}

namespace {

// The quotient of the smaller magnitude of y, x over the larger: z = q 2^E,
// q = qh + ql within 2^-103 of the significands' quotient (in (1/2, 2)), and
// whether the pair was swapped (|y| > |x|). exact: q is qh exactly.
struct Quotient {
    // The significand quotient as a pair. ql is the correction to the rounded qh and may have
    // either sign; it is zero when the division came out even.
    double qh, ql;
    // The binary exponent kept apart from q. It is at most 0, because the smaller magnitude is the
    // numerator, and it can fall to -2097 (2^-1074 over a number just below 2^1024). A double
    // could not hold such a ratio, so z is not formed until E has been checked.
    int E;
    bool swapped;
    // Matters where atan2_tiny rounds to a subnormal: with an exact q, a value on the midpoint can
    // be told from one that merely looks so within the error bound.
    bool exact;
};

// qh = mn / md correctly rounded; mn - qh md exactly (Dekker's product, and
// Sterbenz for the difference) up to the last subtraction's rounding.
inline Quotient quotient_of(double y, double x) noexcept
{
    // y and x must be finite and not zero; cr_atan2_fast has dealt with the others before it
    // calls. Working on magnitudes leaves the signs to row_of, for x, and to the final step, for
    // y.
    const double ay = std::fabs(y);
    const double ax = std::fabs(x);
    Quotient q;
    // Equal magnitudes count as not swapped, so |y| = |x| gives z = 1 and uses rows 0 or 2. The
    // ratio therefore stays at or below 1, which is the range point_of accepts.
    q.swapped = ay > ax;
    int en;
    int ed;
    // frexp brings both operands into [1/2, 1), subnormals included, so that the division and its
    // remainder can neither overflow nor lose bits to underflow. Dividing ay by ax directly would
    // do both at the ends of the range.
    const double mn = std::frexp(q.swapped ? ax : ay, &en);
    const double md = std::frexp(q.swapped ? ay : ax, &ed);
    // Example: y = 3, x = 4 gives 0.75 with exponent 2 over 0.5 with exponent 3, so E = -1 and qh
    // = 1.5, which is 0.75. For y = -8, x = 2 the pair is swapped: 0.5 with exponent 2 over 0.5
    // with exponent 4, so E = -2, qh = 1 and z = 0.25.
    q.E = en - ed;
    q.qh = mn / md;
    const DD p = two_prod(q.qh, md, split(md));
    // The leading part of the product is taken off first, since it nearly equals mn and the
    // difference is exact. The remainder of a correctly rounded division fits in one double, so a
    // zero here means that qh is the quotient itself and not merely close to it.
    const double rem = (mn - p.hi) - p.lo;
    // Dividing the remainder by the same divisor gives the next bits of the quotient. An ordinary
    // rounded division is enough, as ql is already about 2^-53 of qh.
    q.ql = rem / md;
    q.exact = rem == 0.0;
    return q;
}

// The quadrant's row of the table: x > 0: atan(z), pi/2 - atan(z); x < 0:
// pi - atan(z), pi/2 + atan(z).
inline int row_of(bool swapped, double x) noexcept
{
    // x must not be zero here. Example: y = 1, x = -2 is not swapped and takes row 2, pi -
    // atan(1/2); y = 2, x = -1 is swapped and takes row 3, pi/2 + atan(1/2). The sign of y plays
    // no part, since the rows cover the upper half plane and the caller mirrors the result.
    return x > 0.0 ? (swapped ? 1 : 0) : (swapped ? 3 : 2);
}

// Evaluates the angle as an unrounded pair from a quotient already formed; q must come from the
// same y and x. Example: y = 3, x = -4 gives z = 0.75, which is the table point 192, so t is zero
// and the result is row 2's entry there, pi - atan(0.75) = 2.498092. Other ratios add or subtract
// the small angle from atan_small.
DD atan2_of(const Quotient &q, double y, double x) noexcept
{
    // With E at least -300, as cr_atan2_fast sees to, both scaled parts remain normal doubles, and
    // ldexp changes the exponent without rounding. For a much smaller E bits of zl, and then of
    // zh, would be lost.
    const double zh = std::ldexp(q.qh, q.E);
    const double zl = std::ldexp(q.ql, q.E);
    double c;
    // Just the leading part of z chooses the point. The low part is too small to matter for the
    // choice, and it enters the numerator and the denominator below.
    const int i = point_of(zh, &c);
    // Here zh - c can be exactly zero while zl is not, for a ratio that rounds onto a table point;
    // zl is then the entire numerator, so the sum must not depend on the order of the operands.
    // For y = 1, x = 3 the point is 85/256, and the numerator is about 0.0013021.
    const DD n = two_sum(zh - c, zl);
    const DD pc = mul_short(zh, c);
    const DD d = fast_two_sum(1.0, pc.hi);
    // The true denominator is 1 + (zh + zl) c, so zl c joins the leftovers of the product and of
    // the sum. For y = 1, x = 3 it is about 1.1106771, and t is 0.0011723.
    const DD t = div_dd(n.hi, n.lo, d.hi, d.lo + (pc.lo + zl * c));
    const int k = row_of(q.swapped, x);
    // Rows 1 and 2 hold pi/2 - atan(c) and pi - atan(c), so the remaining angle is subtracted
    // there; rows 0 and 3 add it. The list of negated rows has to agree with the order of the rows
    // in the table and in row_of.
    DD r = assemble(table_entry(k, i), atan_small(t.hi, t.lo), k == 1 || k == 2);
    // An ordinary comparison is enough because y is not zero here; the zeros of both signs have
    // been answered earlier.
    if (y < 0.0) {
        r.hi = -r.hi;
        r.lo = -r.lo;
    }
    return r;
}

// atan2 for z = q 2^E below 2^-300 (E < -300): atan(z) = z (1 - d), d < 2^-600.
bool atan2_tiny(const Quotient &q, double y, double x, double *r) noexcept
{
    // The row decides how z is used: in row 0 the answer is z itself and needs care with its own
    // scale, while in the others z merely nudges a multiple of pi/2.
    const int k = row_of(q.swapped, x);
    if (k != 0) {
        // pi/2 - z, pi - z, pi/2 + z: z (rounded, perhaps to a subnormal or
        // zero: within 2^-1074 of it) is far below the ulp of the value.
        const double z = std::ldexp(q.qh, q.E);
        // Point 0 of a row is the angle for z = 0: pi/2 in rows 1 and 3, pi in row 2. No reduction
        // or series is needed.
        const double *T = table_entry(k, 0);
        double v;
        // z below 2^-300 is lost when added to the table's low part, which is near 2^-54, so the
        // sum rests on the table pair. The error allowed, 2^-100 of the value, covers that lost z
        // as well as the table's own 2^-106. z keeps its proper sign even so: added in row 3,
        // subtracted in the other two.
        if (!round_settled(T[0], T[1] + (k == 3 ? z : -z), 0x1p-100 * T[0], &v)) {
            return false;
        }
        *r = with_sign_of(v, y);
        return true;
    }
    // The value is q (1 - d) 2^E: q's bound 2^-103, d far below it.
    const double err = 0x1p-102 * q.qh;
    // The limit follows from q > 1/2: at E = -1021 the value still exceeds 2^-1022, the least
    // normal double. One step lower the result could be subnormal, and rounding at q's scale
    // followed by ldexp would round twice.
    if (q.E >= -1021) {
        // Rounded at the scale of q, then scaled exactly (the result is a
        // normal double: q > 1/2).
        double v;
        // The test works on q before scaling, so err is an absolute bound at q's size and not at
        // the size of the result. ldexp then just shifts the exponent of a value that is already
        // rounded.
        if (!round_settled(q.qh, q.ql, err, &v)) {
            return false;
        }
        *r = with_sign_of(std::ldexp(v, q.E), y);
        return true;
    }
    // A subnormal result or zero: w = q 2^s in units of 2^-1074.
    const int s = q.E + 1074;
    // At s = -1 the scaled value lies between 1/4 and 1, so it may still round to either 0 or 1
    // unit and has to go through the full decision below. A smaller s leaves zero as the one
    // possible answer, with the sign of y kept.
    if (s < -1) {
        // w < 2 * 2^-2: below half the least subnormal.
        *r = with_sign_of(0.0, y);
        return true;
    }
    // Counting in units of 2^-1074 turns the rounding to a subnormal into a rounding to an
    // integer, done in numbers of ordinary size. s is at most 52 here, so w stays within 2^53, and
    // scaling qh and ql brings no rounding of its own.
    const DD w = fast_two_sum(std::ldexp(q.qh, s), std::ldexp(q.ql, s));
    // n is the integer below the leading part and may be 0. The decision between n and n + 1 rests
    // on the fraction, corrected by w.lo when the quotient is not exact.
    const double n = std::floor(w.hi);
    const double frac = w.hi - n; // exact
    double units;
    // Example of the tie: y = 3 * 2^-1074, x = 2 gives qh = 1.5, E = -1074 and s = 0, so w = 1.5
    // units. The arctangent is a trace smaller, so one unit is right, whereas rounding the
    // quotient itself to even would give two.
    if (q.exact) {
        // w is exact and the value lies just below it: an exact tie rounds
        // down.
        units = frac > 0.5 ? n + 1.0 : n;
    } else {
        // |w.lo| <= 1/2 ulp(w.hi); the sum's rounding adds 2^-53 at most.
        const double f = frac + w.lo;
        // err is brought to the same units. As q is below 2 and s at most 52, the scaled part is
        // below 2^-49, so a refusal needs a fraction extremely near a midpoint.
        const double e = std::ldexp(err, s) + 0x1p-53;
        // f can be negative: when w.hi was rounded up to an integer, w.lo takes the excess back,
        // and f = -0.2 still means that n is nearest. The lower limit of -1/2 guards the case in
        // which n - 1 might be nearer. Both comparisons leave the margin e on the side of the
        // midpoint.
        if (f + e < 0.5 && f - e > -0.5) {
            units = n;
        } else if (f - e > 0.5 && f + e < 1.5) {
            // Between the midpoints 0.5 and 1.5 the nearest integer is n + 1, for example with f =
            // 0.75. If this carries up to 2^52 units the result is the least normal double, which
            // the scaling below represents just as exactly.
            units = n + 1.0;
        } else {
            // The uncertainty spans a midpoint, so neither neighbour can be proved right. *r is
            // left unwritten on this path, and cr_atan2 turns to the slow routine.
            return false;
        }
    }
    *r = with_sign_of(units * 0x1p-1074, y); // exact: units <= 2^53
    return true;
}

} // namespace

// Gives the unrounded pair for two arguments without special cases or a rounding test. Both must
// be finite and not zero, and their ratio, smaller over larger, must not be so small that E drops
// below -300; cr_atan2_fast makes those checks itself and calls the two inner steps directly.
DD atan2_eval(double y, double x) noexcept
{
    return atan2_of(quotient_of(y, x), y, x);
}

// Returns true with the correctly rounded arctangent in *r, or false when the rounding test cannot
// decide, in which case *r is not an answer. The tests run from the special to the ordinary: NaN,
// tiny, huge, and then the table. atan_eval relies on them; an infinite argument, for one, would
// make it multiply infinity by the point c = 0 and get NaN.
bool cr_atan_fast(double x, double *r) noexcept
{
    const double a = std::fabs(x);
    // NaN is the one value unequal to itself. It must be caught first, since the range tests below
    // are false for it and it would reach the table lookup. Adding x to itself hands back a NaN,
    // quiet even when the input was a signalling one.
    if (a != a) {
        *r = x + x;
        return true;
    }
    // Returning x itself also covers both zeros, with their signs, and the subnormals. At 2^-27
    // the cubic term is already too small to move the rounded result.
    if (a < 0x1p-27) {
        *r = x;
        return true;
    }
    // Infinity falls in here too, so it needs no test of its own. The result is the double nearest
    // pi/2 with the sign of x.
    if (a >= 0x1p54) {
        *r = with_sign_of(kAtanHalfPi, x);
        return true;
    }
    // What is left has 2^-27 <= |x| < 2^54, the range for which atan_eval and its error bound are
    // meant. A refused rounding is returned to the caller as false.
    return settle(atan_eval(x), r);
}

// Answers the special pairs in a fixed order and then evaluates the rest; false means that the
// rounding is undecided and *r holds no answer. The later tests lean on the earlier ones: once
// NaN, zeros and infinities are gone, both arguments are finite and not zero, which quotient_of
// needs because frexp gives no usable exponent for an infinity.
bool cr_atan2_fast(double y, double x, double *r) noexcept
{
    // A NaN in either place wins over the other rules, so this stands before the tests for zero
    // and infinity: atan2(NaN, infinity) is NaN. The sum passes the NaN through whichever argument
    // holds it.
    if (x != x || y != y) {
        *r = x + y;
        return true;
    }
    const double ay = std::fabs(y);
    const double ax = std::fabs(x);
    const double inf = HUGE_VAL;
    // signbit is used instead of x < 0 because a negative zero x must count as the left half
    // plane: atan2(+0, -0) is +pi, and atan2(+0, +0) is +0. Returning y in the other case keeps
    // the sign of its zero.
    if (ay == 0.0) {
        // +-0 for x > 0 and x = +0, +-pi for x < 0 and x = -0.
        *r = std::signbit(x) ? with_sign_of(kAtanPi, y) : y;
        return true;
    }
    // y is not zero any more at this point, so the angle is a right angle whatever the sign of the
    // zero in x. An infinite y with x = 0 ends here too and gets the same value that the next test
    // would give.
    if (ax == 0.0) {
        *r = with_sign_of(kAtanHalfPi, y);
        return true;
    }
    if (ay == inf) {
        // Two infinities are treated as equal in size, which gives the diagonals: pi/4 for a
        // positive x and 3 pi/4 for a negative one. An infinite y over a finite x is a right
        // angle.
        const double v = ax == inf ? (x > 0.0 ? kAtanQuarterPi : kAtanThreeQuarterPi) : kAtanHalfPi;
        *r = with_sign_of(v, y);
        return true;
    }
    // y is finite here, as infinite values have been answered above, so its ratio to x is zero: a
    // zero with y's sign to the right, pi with y's sign to the left.
    if (ax == inf) {
        *r = x > 0.0 ? with_sign_of(0.0, y) : with_sign_of(kAtanPi, y);
        return true;
    }
    // From here on both arguments are finite and not zero. The quotient is formed once and shared
    // by the two paths below, which differ in whether z can be worked on as an ordinary double.
    const Quotient q = quotient_of(y, x);
    // The limit keeps atan_small inside its range: at E = -300, z is above 2^-301 and its cube
    // above 2^-903, so the exact product with 1/3 still has its last bit above 2^-1074. Smaller
    // ratios would lose those bits, and atan2_tiny does without the series.
    if (q.E < -300) {
        return atan2_tiny(q, y, x, r);
    }
    return settle(atan2_of(q, y, x), r);
}

// The fast form settles nearly every argument; the slow one runs just when the rounding test
// refuses. r has no initial value and is read solely after a true return, so a new path in
// cr_atan_fast that returns true must write *r first.
double cr_atan(double x) noexcept
{
    double r;
    return cr_atan_fast(x, &r) ? r : cr_atan_slow(x);
}

// The same two stages for two arguments, with y first as in C. The slow routine receives the
// original y and x, not the quotient, so nothing from the refused attempt carries over into its
// result.
double cr_atan2(double y, double x) noexcept
{
    double r;
    return cr_atan2_fast(y, x, &r) ? r : cr_atan2_slow(y, x);
}

} // namespace detail
} // namespace krevlin
