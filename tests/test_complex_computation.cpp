/*
 * Complex vectors: records, conversions, arithmetic, phase angle and print.
 */
#include "MATH_complex_computation.h"
#include "MATH_required_interface.h"

#include "alloc_fail.h"
#include "test_util.h"

#include <cfloat>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using krevtest::kGuard;
using cd = std::complex<double>;

// Expected phase on the imaginary axis, compared bit for bit, so the decimal must stay exactly as
// written. Replacing it with M_PI / 2 gives a different double and the axis cases would fail.
constexpr double kHalfPiConst = 1.570796326794897;
constexpr double kPiConst = 3.141592653589793;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kEps = DBL_EPSILON;

// A complex vector over two arrays with a guard element before and after
// the points, so that a write outside [0, n) is seen.
class Vec {
public:
    // The initializers use n_ + 2, which works because n_ is declared before re_ and im_ and so is
    // set first. The count comes from re alone, so im must have at least as many elements.
    Vec(const std::vector<double> &re, const std::vector<double> &im, MATH_ENUM_COMPLEX_MODE mode)
        : n_(re.size()), re_(n_ + 2, kGuard), im_(n_ + 2, kGuard)
    {
        // Point i sits at index i + 1 of the storage, leaving index 0 and index n_ + 1 as guards.
        // With three points the vectors have five elements and the points fill indexes 1 to 3.
        for (std::size_t i = 0; i < n_; ++i) {
            re_[i + 1] = re[i];
            im_[i + 1] = im[i];
        }
        rec.pointNum = static_cast<int32_t>(n_);
        rec.mode = mode;
        // The record gets the address of the first point, past the leading guard. It does not own
        // the arrays; they live as long as this object and must not be released through
        // MATH_complex_delete_new.
        rec.real_amp = re_.data() + 1;
        rec.imag_pha = im_.data() + 1;
    }
    // n points, every value kGuard (an output), with a header that no
    // operation would write.
    explicit Vec(std::size_t n) : Vec(std::vector<double>(n, kGuard), std::vector<double>(n, kGuard), MODE_AP)
    {
        // The arrays really hold n points, but the header claims 999. An operation that succeeds
        // without setting the count is therefore caught by the pointNum checks, and an operation
        // that refuses can be shown to have left the header alone.
        rec.pointNum = 999;
    }
    // A copied rec would still point into the source object's vectors, so the copy would check one
    // set of arrays while the operation wrote another.
    Vec(const Vec &) = delete;
    Vec &operator=(const Vec &) = delete;

    // The accessors read the backing vectors and not rec, so they keep working after a test
    // changes the record's count or mode or nulls a pointer in a copy of it. The index is not
    // checked against n_.
    double re(std::size_t i) const { return re_[i + 1]; }
    double im(std::size_t i) const { return im_[i + 1]; }
    cd at(std::size_t i) const { return {re(i), im(i)}; }
    std::size_t size() const { return n_; }

    ::testing::AssertionResult guards() const
    {
        if (re_.front() != kGuard || re_.back() != kGuard || im_.front() != kGuard ||
            im_.back() != kGuard) {
            return ::testing::AssertionFailure() << "a guard element was overwritten";
        }
        return ::testing::AssertionSuccess();
    }
    // All values bit-for-bit as given.
    ::testing::AssertionResult holds(const std::vector<double> &re, const std::vector<double> &im) const
    {
        // The loop covers n_ stored points whatever rec.pointNum says, so points can be checked
        // while the header says 0 or a negative count. memcmp tells -0.0 from 0.0 and accepts a
        // NaN with the same bits, which == would not. Both expected vectors need at least n_
        // values.
        for (std::size_t i = 0; i < n_; ++i) {
            if (std::memcmp(&re_[i + 1], &re[i], sizeof(double)) != 0 ||
                std::memcmp(&im_[i + 1], &im[i], sizeof(double)) != 0) {
                return ::testing::AssertionFailure()
                       << "point " << i << " is (" << re_[i + 1] << ", " << im_[i + 1]
                       << "), expected (" << re[i] << ", " << im[i] << ")";
            }
        }
        // A successful match also requires intact guards, so callers of holds need no separate
        // guards() check.
        return guards();
    }

    // Public so that tests can pass its address to the functions and set the count or mode by
    // hand. Doing so changes only the header, not the storage behind it.
    MATH_DATA_COMPLEX rec{};

private:
    std::size_t n_;
    std::vector<double> re_;
    std::vector<double> im_;
};

// Compares the header alone: two records are the same when they point at the same arrays, whatever
// values those arrays hold. Checks that the points are untouched go through Vec::holds.
bool same_record(const MATH_DATA_COMPLEX &a, const MATH_DATA_COMPLEX &b)
{
    return a.pointNum == b.pointNum && a.mode == b.mode && a.real_amp == b.real_amp &&
           a.imag_pha == b.imag_pha;
}

// |z - ref| <= k * eps * |ref| for the complex point as a whole: a component
// may be far smaller than the other after cancellation.
::testing::AssertionResult near_point(cd z, cd ref, double k)
{
    // The distance is measured in the complex plane. For ref (3, 4) and k = 4 the limit is 4 *
    // 2.2e-16 * 5, about 4.4e-15, for both parts together. A NaN in z makes err NaN, the
    // comparison is then false and the point is reported as a failure.
    const double err = std::abs(z - ref);
    if (err <= k * kEps * std::abs(ref)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << std::scientific << "got (" << z.real() << ", "
                                         << z.imag() << "), expected (" << ref.real() << ", "
                                         << ref.imag() << "), error " << err / std::abs(ref)
                                         << " relative";
}

// ------------------------------------------------------------------ phase

TEST(MathNormPhase, AxesAndSignedZerosExactly)
{
    // On the negative real axis the expected angle is -pi for either sign of a zero Q, where
    // std::atan2 gives +pi for (+0, -1). Code that swaps in atan2 would fail these rows. A Q of
    // 1e-300 gives +pi because the true angle differs from pi by far less than one ulp.
    struct Case {
        double i, q, expected;
        const char *what;
    } cases[] = {
        {0.0, 0.0, 0.0, "origin"},
        {-0.0, 0.0, 0.0, "negative zero I is zero"},
        {0.0, -0.0, 0.0, "negative zero Q is zero"},
        {-0.0, -0.0, 0.0, "both negative zeros"},
        {0.0, 1.0, kHalfPiConst, "positive imaginary axis"},
        {-0.0, 1e300, kHalfPiConst, "positive imaginary axis, -0 I"},
        {0.0, 4.9e-324, kHalfPiConst, "positive imaginary axis, subnormal Q"},
        {0.0, -1.0, -kHalfPiConst, "negative imaginary axis"},
        {-0.0, -2.5, -kHalfPiConst, "negative imaginary axis, -0 I"},
        {1.0, 0.0, 0.0, "positive real axis"},
        {1.0, -0.0, -0.0, "positive real axis, -0 Q: atan(-0) keeps the sign"},
        {1e-300, 0.0, 0.0, "positive real axis, tiny I"},
        {-1.0, 0.0, -kPiConst, "negative real axis gives -pi"},
        {-1.0, -0.0, -kPiConst, "negative real axis, -0 Q"},
        {-1e300, 0.0, -kPiConst, "negative real axis, huge I"},
        {-1.0, 1e-300, kPiConst, "+pi only by rounding, from a tiny positive Q"},
        {-1.0, -1e-300, -kPiConst, "just below the negative real axis"},
    };
    for (const Case &c : cases) {
        // The comparison is on bits because the sign of zero is part of the result: (1, -0) must
        // give -0, while (-0, -0) must give +0. EXPECT_EQ would accept either zero in both rows.
        EXPECT_SAME_BITS(MATH_norm_phase(c.i, c.q), c.expected) << c.what;
    }
    // The imaginary-axis constant is the decimal as written, 2 ulp above
    // the double nearest pi/2; pi is the double nearest pi.
    EXPECT_EQ(krevtest::ulp_distance(kHalfPiConst, M_PI / 2), 2u);
    EXPECT_SAME_BITS(kPiConst, M_PI);
}

TEST(MathNormPhase, QuadrantsAgainstAtan2)
{
    // None of these points lies on an axis, so the expected angles are the usual atan2 ones. For
    // (-1, -sqrt(3)) the ratio has the angle pi/3, and the third quadrant turns it into pi/3 - pi
    // = -2 pi/3.
    struct Case {
        double i, q, expected;
    } cases[] = {
        {1.0, 1.0, M_PI / 4},
        {-1.0, 1.0, 3 * M_PI / 4},
        {-1.0, -1.0, -3 * M_PI / 4},
        {1.0, -1.0, -M_PI / 4},
        {1.0, std::sqrt(3.0), M_PI / 3},
        {-1.0, -std::sqrt(3.0), -2 * M_PI / 3},
    };
    for (const Case &c : cases) {
        EXPECT_ULP(MATH_norm_phase(c.i, c.q), c.expected, 2) << c.i << ", " << c.q;
    }
    // Every quadrant, magnitudes over many decades: the same angle as
    // atan2 to a few ulp, always within [-pi, pi].
    const auto mant = krevtest::random_doubles(4000, -1.0, 1.0, 11);
    const auto expo = krevtest::random_doubles(4000, -30.0, 30.0, 12);
    // Two neighbouring values form one point, so 4000 values give 2000 points. The test on k + 1
    // keeps the second index inside the vector.
    for (std::size_t k = 0; k + 1 < mant.size(); k += 2) {
        const double i = mant[k] * std::pow(10.0, expo[k]);
        const double q = mant[k + 1] * std::pow(10.0, expo[k + 1]);
        const double phase = MATH_norm_phase(i, q);
        EXPECT_ULP(phase, std::atan2(q, i), 4) << i << ", " << q;
        EXPECT_LE(std::fabs(phase), kPiConst);
    }
}

TEST(MathNormPhase, NaNAndInfinities)
{
    struct Case {
        double i, q;
    } nans[] = {{kNaN, 0.0}, {0.0, kNaN}, {-0.0, kNaN}, {kNaN, kNaN}, {1.0, kNaN},
                {-1.0, kNaN}, {kNaN, 1.0}, {kNaN, -1.0}, {kInf, kInf}, {-kInf, -kInf}};
    for (const Case &c : nans) {
        EXPECT_TRUE(std::isnan(MATH_norm_phase(c.i, c.q))) << c.i << ", " << c.q;
    }
    EXPECT_SAME_BITS(MATH_norm_phase(kInf, 1.0), 0.0);
    EXPECT_SAME_BITS(MATH_norm_phase(kInf, -1.0), -0.0);
    EXPECT_SAME_BITS(MATH_norm_phase(-kInf, 1.0), kPiConst);
    EXPECT_SAME_BITS(MATH_norm_phase(-kInf, -1.0), -kPiConst);
    EXPECT_SAME_BITS(MATH_norm_phase(0.0, kInf), kHalfPiConst);
    EXPECT_SAME_BITS(MATH_norm_phase(1.0, kInf), M_PI / 2) << "atan(inf), not the axis constant";
}

// ------------------------------------------------------- create and delete

TEST(MathComplexCreate, NewRefusalsLeaveTheRecordUntouched)
{
    krevtest::AllocScope scope;
    double a = 1.0;
    double b = 2.0;
    // The two pointers hold different addresses and the count is one no call below asks for, so a
    // change to any field, even a swap of the pointers, shows up in same_record.
    const MATH_DATA_COMPLEX before{77, MODE_AP, &a, &b};
    MATH_DATA_COMPLEX rec = before;
    EXPECT_EQ(MATH_complex_create_new(nullptr, 4, MODE_IQ), 1);
    EXPECT_EQ(MATH_complex_create_new(nullptr, 0, MODE_IQ), 1) << "null record tested first";
    EXPECT_EQ(MATH_complex_create_new(&rec, 0, MODE_IQ), 2);
    EXPECT_EQ(MATH_complex_create_new(&rec, -5, MODE_IQ), 2);
    EXPECT_TRUE(same_record(rec, before));
    // The refusals must come before anything is allocated; an early allocation would be counted
    // here even if it were released again.
    EXPECT_EQ(krevtest::alloc_calls(), 0);
}

TEST(MathComplexCreate, NewMakesZeroPointsAndDeleteReleasesThem)
{
    krevtest::AllocScope scope;
    double a = 1.0;
    double b = 2.0;
    // The record starts out pointing at local variables. MATH_complex_create_new must overwrite
    // such old pointers without releasing them, so a caller who reuses a live record has to delete
    // it first or lose its arrays.
    MATH_DATA_COMPLEX rec{3, MODE_IQ, &a, &b};
    ASSERT_EQ(MATH_complex_create_new(&rec, 9, MODE_AP), 0);
    EXPECT_EQ(rec.pointNum, 9);
    EXPECT_EQ(rec.mode, MODE_AP);
    ASSERT_NE(rec.real_amp, nullptr);
    ASSERT_NE(rec.imag_pha, nullptr);
    EXPECT_NE(rec.real_amp, rec.imag_pha);
    for (int i = 0; i < 9; ++i) {
        EXPECT_SAME_BITS(rec.real_amp[i], 0.0);
        EXPECT_SAME_BITS(rec.imag_pha[i], 0.0);
    }
    // One live block for each of the two arrays; the later drop to 0 shows that the delete
    // released both.
    EXPECT_EQ(krevtest::alloc_live(), 2);

    EXPECT_EQ(MATH_complex_delete_new(&rec), 0);
    // Clearing both pointers and the count is what makes a repeated delete harmless: the second
    // call finds nothing to release and returns 2 where it would otherwise release the same blocks
    // again.
    EXPECT_EQ(rec.real_amp, nullptr);
    EXPECT_EQ(rec.imag_pha, nullptr);
    EXPECT_EQ(rec.pointNum, 0);
    EXPECT_EQ(rec.mode, MODE_AP) << "delete keeps the mode";
    EXPECT_EQ(krevtest::alloc_live(), 0);

    EXPECT_EQ(MATH_complex_delete_new(&rec), 2) << "second delete reports, releases nothing";
    EXPECT_EQ(MATH_complex_delete_new(nullptr), 1);

    // A deleted record may be made anew.
    ASSERT_EQ(MATH_complex_create_new(&rec, 1, MODE_IQ), 0);
    EXPECT_EQ(MATH_complex_delete_new(&rec), 0);
    EXPECT_EQ(krevtest::alloc_live(), 0);
}

TEST(MathComplexCreate, EveryAllocationFailureOfNew)
{
    double a = 1.0;
    double b = 2.0;
    const MATH_DATA_COMPLEX before{77, MODE_AP, &a, &b};
    // The callback runs with k = 0 for the pass in which creation succeeds and with k = 1, 2 for
    // the passes in which that allocation fails. Each pass starts from a fresh copy of the record,
    // because a successful creation changes it.
    const long total = krevtest::for_each_alloc_failure([&](long k) {
        MATH_DATA_COMPLEX rec = before;
        const int status = MATH_complex_create_new(&rec, 16, MODE_IQ);
        if (k == 0) {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(MATH_complex_delete_new(&rec), 0);
        } else {
            EXPECT_EQ(status, 3) << "allocation " << k << " failed";
            // When the second allocation fails the first array already exists. It has to be
            // released and must not have been stored in the record, so the pointers may be
            // assigned only once both allocations have succeeded.
            EXPECT_TRUE(same_record(rec, before)) << "allocation " << k << " failed";
        }
        EXPECT_EQ(krevtest::alloc_live(), 0) << "allocation " << k << " failed: leak";
    });
    // Two allocations, one for each array. A change that allocates more or less often, for example
    // one block split in two, must update this number.
    EXPECT_EQ(total, 2);
}

TEST(MathComplexDelete, OneArrayAbsentStillReleasesTheOther)
{
    // Pass 0 removes the real/amplitude array and pass 1 the imaginary/phase array. Status 2
    // therefore does not mean that nothing was done: the remaining array is still released and the
    // record cleared.
    for (int absent = 0; absent < 2; ++absent) {
        krevtest::AllocScope scope;
        MATH_DATA_COMPLEX rec{};
        ASSERT_EQ(MATH_complex_create_new(&rec, 5, MODE_AP), 0);
        ASSERT_EQ(MATH_buffer_delete(absent == 0 ? &rec.real_amp : &rec.imag_pha), 0);
        EXPECT_EQ(MATH_complex_delete_new(&rec), 2) << "absent " << absent;
        EXPECT_EQ(rec.real_amp, nullptr);
        EXPECT_EQ(rec.imag_pha, nullptr);
        EXPECT_EQ(rec.pointNum, 0);
        EXPECT_EQ(rec.mode, MODE_AP);
        EXPECT_EQ(krevtest::alloc_live(), 0) << "absent " << absent;
    }
}

TEST(MathComplexDelete, OneBlockBehindBothFieldsIsReleasedOnce)
{
    krevtest::AllocScope scope;
    double *block = nullptr;
    ASSERT_EQ(MATH_buffer_create(&block, 4), 0);
    MATH_DATA_COMPLEX rec{};
    // Both fields hold the same address. MATH_complex_delete_new has to compare them before
    // releasing, since releasing each field in turn would free the block twice.
    ASSERT_EQ(MATH_complex_create_ext(&rec, block, block, 4, MODE_IQ), 0);
    EXPECT_EQ(MATH_complex_delete_new(&rec), 0);
    EXPECT_EQ(rec.real_amp, nullptr);
    EXPECT_EQ(rec.imag_pha, nullptr);
    EXPECT_EQ(krevtest::alloc_live(), 0);
}

TEST(MathComplexCreate, ExtStatusesAndWrapping)
{
    krevtest::AllocScope scope;
    double re[3] = {1, 2, 3};
    double im[3] = {4, 5, 6};
    double x = 0.0;
    const MATH_DATA_COMPLEX before{42, MODE_AP, &x, &x};
    MATH_DATA_COMPLEX rec = before;
    // All rows use the same record, which must stay as it was after each refusal. The fourth row
    // breaks two rules at once, a null array and a zero count, and status 1 shows which one is
    // tested first.
    struct Case {
        MATH_DATA_COMPLEX *data;
        double *re, *im;
        int pointNum, status;
        const char *what;
    } cases[] = {
        {nullptr, re, im, 3, 1, "null record"},
        {&rec, nullptr, im, 3, 1, "null real/amplitude array"},
        {&rec, re, nullptr, 3, 1, "null imaginary/phase array"},
        {&rec, nullptr, im, 0, 1, "null array tested before the count"},
        {&rec, re, im, 0, 2, "zero count"},
        {&rec, re, im, -1, 2, "negative count"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(MATH_complex_create_ext(c.data, c.re, c.im, c.pointNum, MODE_IQ), c.status)
            << c.what;
        EXPECT_TRUE(same_record(rec, before)) << c.what;
    }
    // The record now refers to arrays on the stack. It must not be passed to
    // MATH_complex_delete_new, which releases whatever the fields point at, so the test ends
    // without a delete.
    ASSERT_EQ(MATH_complex_create_ext(&rec, re, im, 3, MODE_IQ), 0);
    EXPECT_EQ(rec.pointNum, 3);
    EXPECT_EQ(rec.mode, MODE_IQ);
    EXPECT_EQ(rec.real_amp, re) << "wrapped, not copied";
    EXPECT_EQ(rec.imag_pha, im);
    EXPECT_EQ(re[1], 2.0);
    EXPECT_EQ(krevtest::alloc_calls(), 0);
}

// ------------------------------------------------------------ set_element

TEST(MathComplexSetElement, Statuses)
{
    Vec v({1, 2, 3}, {4, 5, 6}, MODE_IQ);
    EXPECT_EQ(MATH_complex_set_element(nullptr, 0, MODE_IQ, 9, 9), 1);
    EXPECT_EQ(MATH_complex_set_element(&v.rec, -1, MODE_IQ, 9, 9), 2);
    EXPECT_EQ(MATH_complex_set_element(&v.rec, 3, MODE_IQ, 9, 9), 2) << "id equal to pointNum";
    EXPECT_EQ(MATH_complex_set_element(&v.rec, 1 << 30, MODE_AP, 9, 9), 2);
    // The copy shares v's arrays and lacks only one pointer. If the call stored the other half of
    // the point before refusing, the write would land in v and show up in the holds check below.
    MATH_DATA_COMPLEX noArray = v.rec;
    noArray.imag_pha = nullptr;
    EXPECT_EQ(MATH_complex_set_element(&noArray, 0, MODE_IQ, 9, 9), 1);
    EXPECT_EQ(MATH_complex_set_element(&noArray, 7, MODE_IQ, 9, 9), 1) << "null before range";
    noArray = v.rec;
    noArray.real_amp = nullptr;
    EXPECT_EQ(MATH_complex_set_element(&noArray, 0, MODE_IQ, 9, 9), 1);
    EXPECT_TRUE(v.holds({1, 2, 3}, {4, 5, 6}));
    EXPECT_EQ(v.rec.mode, MODE_IQ);
}

TEST(MathComplexSetElement, ConvertsIntoTheRecordsForm)
{
    // The given pair is in givenMode and the stored pair in recordMode. When they agree the values
    // pass through untouched, so a phase of 7 stays 7. When they differ the point is converted:
    // I/Q (3, 4) is stored as amplitude 5 and phase atan2(4, 3). The negative amplitude row spells
    // out the products because std::polar requires an amplitude that is not negative.
    struct Case {
        MATH_ENUM_COMPLEX_MODE recordMode, givenMode;
        double in1, in2, out1, out2;
        const char *what;
    } cases[] = {
        {MODE_IQ, MODE_IQ, 3.0, -4.0, 3.0, -4.0, "same form: stored unchanged"},
        {MODE_IQ, MODE_IQ, -0.0, kInf, -0.0, kInf, "same form: even -0 and inf"},
        {MODE_AP, MODE_AP, 2.0, 7.0, 2.0, 7.0, "same form: phase not wrapped"},
        {MODE_AP, MODE_IQ, 3.0, 4.0, 5.0, std::atan2(4.0, 3.0), "I/Q into A/P"},
        {MODE_AP, MODE_IQ, -1.0, 0.0, 1.0, -kPiConst, "negative real axis"},
        {MODE_AP, MODE_IQ, 0.0, -2.0, 2.0, -kHalfPiConst, "negative imaginary axis"},
        {MODE_AP, MODE_IQ, 0.0, 0.0, 0.0, 0.0, "origin"},
        {MODE_IQ, MODE_AP, 2.0, M_PI / 3, std::polar(2.0, M_PI / 3).real(),
         std::polar(2.0, M_PI / 3).imag(), "A/P into I/Q"},
        {MODE_IQ, MODE_AP, 1.0, 7.0, std::cos(7.0), std::sin(7.0), "phase beyond pi"},
        {MODE_IQ, MODE_AP, -2.0, 0.5, -2.0 * std::cos(0.5), -2.0 * std::sin(0.5),
         "negative amplitude"},
    };
    for (const Case &c : cases) {
        Vec v({10, 11, 12}, {20, 21, 22}, c.recordMode);
        ASSERT_EQ(MATH_complex_set_element(&v.rec, 1, c.givenMode, c.in1, c.in2), 0) << c.what;
        EXPECT_SAME_BITS(v.re(1), c.out1) << c.what;
        EXPECT_ULP(v.im(1), c.out2, 1) << c.what;
        EXPECT_EQ(v.rec.mode, c.recordMode) << c.what << ": the record's form never changes";
        // The middle point is compared with itself here, having been checked above. What this line
        // adds is that the points on either side and the guards kept their values.
        EXPECT_TRUE(v.holds({10, v.re(1), 12}, {20, v.im(1), 22})) << c.what;
    }
}

// ------------------------------------------------------------ conversions

// Points in every quadrant, on the axes and over many decades.
std::vector<cd> test_points(std::size_t n, std::uint32_t seed)
{
    // Several tests rely on these positions: index 0 is (3, 4) with amplitude 5, index 1 lies on
    // the negative real axis and index 2 is the origin. The result holds n + 6 points, so loops
    // run over pts.size() and new fixed points belong after the existing ones.
    std::vector<cd> pts = {{3, 4}, {-1, 0}, {0, 0}, {0, -2}, {-0.5, 0.25}, {1e-3, -7e2}};
    const auto mant = krevtest::random_doubles(2 * n, -1.0, 1.0, seed);
    const auto expo = krevtest::random_doubles(2 * n, -8.0, 8.0, seed + 1);
    for (std::size_t k = 0; k < n; ++k) {
        // Both parts of a point are scaled by the same power of ten, which keeps them of
        // comparable size while the amplitude ranges over many decades. Mantissas 0.5 and -0.25
        // with exponent 3 give (500, -250).
        pts.emplace_back(mant[2 * k] * std::pow(10.0, expo[2 * k]),
                         mant[2 * k + 1] * std::pow(10.0, expo[2 * k]));
    }
    return pts;
}

// Together with imags this splits the points into the two arrays that the Vec constructor takes,
// keeping their order so that index i means the same point in both.
std::vector<double> reals(const std::vector<cd> &p)
{
    std::vector<double> v;
    for (const cd &z : p) {
        v.push_back(z.real());
    }
    return v;
}

std::vector<double> imags(const std::vector<cd> &p)
{
    std::vector<double> v;
    for (const cd &z : p) {
        v.push_back(z.imag());
    }
    return v;
}

TEST(MathComplexConvert, NullStatusesChangeNothing)
{
    for (auto fn : {MATH_complex_polar, MATH_complex_orthogonal}) {
        Vec v({1, 2}, {3, 4}, MODE_IQ);
        // The record is put in the form the function converts from. In the other form the call
        // would have nothing to convert, and an unchanged mode would prove nothing.
        v.rec.mode = fn == MATH_complex_polar ? MODE_IQ : MODE_AP;
        const MATH_ENUM_COMPLEX_MODE mode = v.rec.mode;
        EXPECT_EQ(fn(nullptr), 1);
        MATH_DATA_COMPLEX r = v.rec;
        r.real_amp = nullptr;
        EXPECT_EQ(fn(&r), 1);
        EXPECT_EQ(r.mode, mode);
        r = v.rec;
        r.imag_pha = nullptr;
        EXPECT_EQ(fn(&r), 1);
        EXPECT_EQ(r.mode, mode);
        EXPECT_TRUE(v.holds({1, 2}, {3, 4}));
    }
}

TEST(MathComplexConvert, AlreadyInTheFormChangesNothing)
{
    // A real conversion would alter these values: an amplitude of -1 and a phase of 9 are not what
    // converting a point to A/P produces. Their survival shows that a record already in the form
    // is neither recomputed nor normalized.
    Vec ap({-1, 2}, {9, -9}, MODE_AP);
    EXPECT_EQ(MATH_complex_polar(&ap.rec), 0);
    EXPECT_EQ(ap.rec.mode, MODE_AP);
    EXPECT_TRUE(ap.holds({-1, 2}, {9, -9}));
    Vec iq({-1, 2}, {9, -9}, MODE_IQ);
    EXPECT_EQ(MATH_complex_orthogonal(&iq.rec), 0);
    EXPECT_EQ(iq.rec.mode, MODE_IQ);
    EXPECT_TRUE(iq.holds({-1, 2}, {9, -9}));
}

TEST(MathComplexConvert, EmptyRecordSwitchesItsModeOnly)
{
    // The count is signed, and a negative one is handled like zero. The mode still has to switch,
    // because callers that ask for a form read it back from the record afterwards.
    for (int32_t n : {0, -3}) {
        Vec v(2);
        v.rec.pointNum = n;
        v.rec.mode = MODE_AP;
        EXPECT_EQ(MATH_complex_orthogonal(&v.rec), 0);
        EXPECT_EQ(v.rec.mode, MODE_IQ);
        EXPECT_EQ(MATH_complex_polar(&v.rec), 0);
        EXPECT_EQ(v.rec.mode, MODE_AP);
        EXPECT_EQ(v.rec.pointNum, n);
        EXPECT_TRUE(v.holds({kGuard, kGuard}, {kGuard, kGuard}));
    }
}

TEST(MathComplexConvert, PolarAgainstStdComplex)
{
    const auto pts = test_points(500, 21);
    Vec v(reals(pts), imags(pts), MODE_IQ);
    ASSERT_EQ(MATH_complex_polar(&v.rec), 0);
    EXPECT_EQ(v.rec.mode, MODE_AP);
    EXPECT_TRUE(v.guards());
    for (std::size_t i = 0; i < pts.size(); ++i) {
        EXPECT_ULP(v.re(i), std::abs(pts[i]), 2) << pts[i];
        // std::arg gives +pi for a negative real number with a +0 imaginary part, but the library
        // gives -pi, so this point needs its own expectation.
        if (pts[i].imag() == 0.0 && pts[i].real() < 0.0) {
            EXPECT_SAME_BITS(v.im(i), -kPiConst) << "negative real axis";
        } else {
            // The tolerance also covers the fixed point (0, -2): the library returns its own axis
            // constant there, 2 ulp away from the value of std::arg.
            EXPECT_ULP(v.im(i), std::arg(pts[i]), 4) << pts[i];
        }
    }
    EXPECT_SAME_BITS(v.re(0), 5.0);
    EXPECT_SAME_BITS(v.re(1), 1.0);
    EXPECT_SAME_BITS(v.im(1), -kPiConst);
    EXPECT_SAME_BITS(v.re(2), 0.0);
    EXPECT_SAME_BITS(v.im(2), 0.0);
}

TEST(MathComplexConvert, OrthogonalIsAcosPAsinP)
{
    // Amplitudes start at 0 because std::polar is defined only for amplitudes that are not
    // negative. Phases reach 10 in either direction, beyond pi, and are used as they stand.
    const auto amp = krevtest::random_doubles(300, 0.0, 1e3, 31);
    const auto pha = krevtest::random_doubles(300, -10.0, 10.0, 32);
    Vec v(amp, pha, MODE_AP);
    ASSERT_EQ(MATH_complex_orthogonal(&v.rec), 0);
    EXPECT_EQ(v.rec.mode, MODE_IQ);
    EXPECT_TRUE(v.guards());
    for (std::size_t i = 0; i < amp.size(); ++i) {
        const cd ref = std::polar(amp[i], pha[i]);
        // Equality of bits holds as long as each part is the amplitude times the cosine or sine of
        // the unreduced phase. Wrapping the phase first would shift the last bits.
        EXPECT_SAME_BITS(v.re(i), ref.real());
        EXPECT_SAME_BITS(v.im(i), ref.imag());
    }
}

TEST(MathComplexConvert, PolarThenOrthogonalReturnsThePoints)
{
    const auto pts = test_points(500, 41);
    Vec v(reals(pts), imags(pts), MODE_IQ);
    ASSERT_EQ(MATH_complex_polar(&v.rec), 0);
    ASSERT_EQ(MATH_complex_orthogonal(&v.rec), 0);
    for (std::size_t i = 0; i < pts.size(); ++i) {
        // At the origin the relative tolerance of near_point shrinks to zero and its failure text
        // would divide by zero, so the point is compared directly.
        if (pts[i] == cd(0, 0)) {
            EXPECT_EQ(v.at(i), cd(0, 0));
        } else {
            EXPECT_TRUE(near_point(v.at(i), pts[i], 4)) << "point " << i;
        }
    }
    // (-1, 0) went through amplitude 1 and phase -pi.
    EXPECT_EQ(v.re(1), -1.0);
    // The double nearest pi is not pi itself, so its sine is about 1.2e-16 and not 0. The
    // imaginary part therefore returns as a tiny value, while the cosine rounds to exactly -1.
    EXPECT_LE(std::fabs(v.im(1)), 2 * kEps);
}

// ------------------------------------------------------- scale and conj

TEST(MathComplexScaleConj, BothModesInPlaceAndIntoAResult)
{
    // The same numbers serve as I/Q and as A/P, so some amplitudes are negative. The zero point
    // matters for conj: its second value must become -0.0, which the bit comparison in holds
    // checks.
    const std::vector<double> re = {1.5, -2.0, 0.0, 1e300, -3.25};
    const std::vector<double> im = {-0.5, 4.0, 0.0, -7.0, 2.0};
    struct Case {
        const char *what;
        MATH_ENUM_COMPLEX_MODE mode;
        bool conj;
        double factor;
    } cases[] = {
        {"scale I/Q by 2.5", MODE_IQ, false, 2.5},
        {"scale I/Q by -1", MODE_IQ, false, -1.0},
        {"scale A/P by -2: negative amplitudes, phases kept", MODE_AP, false, -2.0},
        {"scale A/P by 0.1", MODE_AP, false, 0.1},
        {"conj I/Q", MODE_IQ, true, 0.0},
        {"conj A/P: phases negated", MODE_AP, true, 0.0},
    };
    for (const Case &c : cases) {
        std::vector<double> er(re.size());
        std::vector<double> ei(re.size());
        for (std::size_t i = 0; i < re.size(); ++i) {
            // Expected values by case: conj negates the second array in either form, scaling I/Q
            // multiplies both arrays, and scaling A/P multiplies the amplitudes only. With factor
            // -2 the A/P point (1.5, -0.5) becomes (-3, -0.5); the half turn is carried by the
            // negative amplitude.
            if (c.conj) {
                const cd z = std::conj(cd(re[i], im[i]));
                er[i] = z.real();
                ei[i] = z.imag();
            } else if (c.mode == MODE_IQ) {
                const cd z = cd(re[i], im[i]) * c.factor;
                er[i] = z.real();
                ei[i] = z.imag();
            } else {
                er[i] = re[i] * c.factor;
                ei[i] = im[i];
            }
        }
        // Gives both operations one signature so that the three blocks below apply to either. A
        // null out means the result replaces the input.
        auto run = [&](MATH_DATA_COMPLEX *in, MATH_DATA_COMPLEX *out) {
            return c.conj ? MATH_complex_conj(in, out) : MATH_complex_scale(in, c.factor, out);
        };
        {
            Vec in(re, im, c.mode);
            Vec out(re.size());
            ASSERT_EQ(run(&in.rec, &out.rec), 0) << c.what;
            EXPECT_TRUE(in.holds(re, im)) << c.what << ": input unchanged";
            EXPECT_EQ(in.rec.mode, c.mode);
            EXPECT_EQ(out.rec.pointNum, static_cast<int32_t>(re.size())) << c.what;
            EXPECT_EQ(out.rec.mode, c.mode) << c.what;
            EXPECT_TRUE(out.holds(er, ei)) << c.what;
        }
        {
            Vec in(re, im, c.mode);
            ASSERT_EQ(run(&in.rec, nullptr), 0) << c.what;
            EXPECT_TRUE(in.holds(er, ei)) << c.what << ": in place";
            EXPECT_EQ(in.rec.mode, c.mode);
        }
        {
            Vec in(re, im, c.mode);
            // A separate header over the same arrays. Comparing record addresses would not reveal
            // this overlap, so each point must come out right when its input is overwritten by its
            // result.
            MATH_DATA_COMPLEX out{0, MODE_IQ, in.rec.real_amp, in.rec.imag_pha};
            ASSERT_EQ(run(&in.rec, &out), 0) << c.what;
            EXPECT_TRUE(in.holds(er, ei)) << c.what << ": result over the input's arrays";
        }
    }
}

TEST(MathComplexScaleConj, EmptyInputWritesTheResultHeaderOnly)
{
    for (int32_t n : {0, -4}) {
        Vec in(2);
        in.rec.pointNum = n;
        in.rec.mode = MODE_AP;
        Vec out(2);
        out.rec.mode = MODE_IQ;
        EXPECT_EQ(MATH_complex_scale(&in.rec, 3.0, &out.rec), 0);
        EXPECT_EQ(out.rec.pointNum, n);
        EXPECT_EQ(out.rec.mode, MODE_AP);
        // The first call has already written the right header, so the count and mode are spoiled
        // again. Otherwise the conj checks would pass even if conj wrote nothing.
        out.rec.pointNum = 999;
        out.rec.mode = MODE_IQ;
        EXPECT_EQ(MATH_complex_conj(&in.rec, &out.rec), 0);
        EXPECT_EQ(out.rec.pointNum, n);
        EXPECT_EQ(out.rec.mode, MODE_AP);
        EXPECT_TRUE(out.holds({kGuard, kGuard}, {kGuard, kGuard}));
        EXPECT_TRUE(in.holds({kGuard, kGuard}, {kGuard, kGuard}));
    }
}

TEST(MathComplexScaleConj, NullStatusesChangeNothing)
{
    Vec in({1, 2}, {3, 4}, MODE_IQ);
    Vec out(2);
    const MATH_DATA_COMPLEX outBefore = out.rec;
    // The incomplete records are copies of the headers and share the arrays of in and out. A store
    // through the pointer that is left would be seen by the holds checks at the end.
    MATH_DATA_COMPLEX noRe = in.rec;
    noRe.real_amp = nullptr;
    MATH_DATA_COMPLEX noIm = in.rec;
    noIm.imag_pha = nullptr;
    MATH_DATA_COMPLEX outNoRe = out.rec;
    outNoRe.real_amp = nullptr;
    MATH_DATA_COMPLEX outNoIm = out.rec;
    outNoIm.imag_pha = nullptr;
    struct Case {
        MATH_DATA_COMPLEX *in, *out;
        const char *what;
    } cases[] = {
        {nullptr, &out.rec, "null input"},
        {&noRe, &out.rec, "input without real/amplitude array"},
        {&noIm, &out.rec, "input without imaginary/phase array"},
        {&in.rec, &outNoRe, "result without real/amplitude array"},
        {&in.rec, &outNoIm, "result without imaginary/phase array"},
    };
    for (const Case &c : cases) {
        // The result record differs between rows, so its state is saved for each one. The table
        // may not contain a null result, because it is dereferenced here.
        const MATH_DATA_COMPLEX resultBefore = *c.out;
        EXPECT_EQ(MATH_complex_scale(c.in, 2.0, c.out), 1) << c.what;
        EXPECT_EQ(MATH_complex_conj(c.in, c.out), 1) << c.what;
        EXPECT_TRUE(same_record(*c.out, resultBefore)) << c.what;
    }
    EXPECT_TRUE(same_record(out.rec, outBefore));
    EXPECT_TRUE(in.holds({1, 2}, {3, 4}));
    EXPECT_TRUE(out.holds({kGuard, kGuard}, {kGuard, kGuard}));
}

// ------------------------------------------------- two-operand operations

using BinaryFn = int (*)(MATH_DATA_COMPLEX *, MATH_DATA_COMPLEX *, MATH_DATA_COMPLEX *);

// One row ties a library function to its std::complex reference, so each two-operand test can loop
// over the four operations. The references are lambdas without captures, which is what lets them
// convert to plain function pointers.
struct BinaryOp {
    const char *name;
    BinaryFn fn;
    cd (*ref)(cd, cd);
    bool exact; // the same formula as std::complex: bit-identical
};

// Only the division is compared with a tolerance, as its result need not follow the same rounding
// steps as std::complex. The other three must match to the last bit, so reordering or fusing their
// arithmetic can break these tests.
const BinaryOp kOps[] = {
    {"add", MATH_complex_add, [](cd x, cd y) { return x + y; }, true},
    {"sub", MATH_complex_sub, [](cd x, cd y) { return x - y; }, true},
    {"mul", MATH_complex_mul, [](cd x, cd y) { return x * y; }, true},
    {"div", MATH_complex_div, [](cd x, cd y) { return x / y; }, false},
};

::testing::AssertionResult matches(const BinaryOp &op, cd got, cd x, cd y)
{
    const cd ref = op.ref(x, y);
    if (op.exact) {
        // Compares both parts at once, including the sign of a zero, which == on complex numbers
        // would ignore.
        if (std::memcmp(&got, &ref, sizeof got) == 0) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << op.name << ": got " << got << ", expected "
                                             << ref << " for " << x << ", " << y;
    }
    return near_point(got, ref, 8) << " (" << op.name << " of " << x << " by " << y << ")";
}

std::vector<double> randoms(std::size_t n, std::uint32_t seed)
{
    return krevtest::random_doubles(n, -100.0, 100.0, seed);
}

TEST(MathComplexBinary, ElementWiseAgainstStdComplex)
{
    for (const BinaryOp &op : kOps) {
        // The counts include 1, exact multiples of 8 and the neighbours of 8. A loop that handles
        // several points at a time and then a remainder is thus run with no remainder, with one
        // and with a remainder alone.
        for (std::size_t n : {1u, 2u, 3u, 7u, 8u, 9u, 16u, 33u}) {
            // The four seeds start 100 apart and n is at most 33, so no two arrays share a seed.
            const auto r1 = randoms(n, 100 + static_cast<std::uint32_t>(n));
            const auto i1 = randoms(n, 200 + static_cast<std::uint32_t>(n));
            const auto r2 = randoms(n, 300 + static_cast<std::uint32_t>(n));
            const auto i2 = randoms(n, 400 + static_cast<std::uint32_t>(n));
            Vec x(r1, i1, MODE_IQ);
            Vec y(r2, i2, MODE_IQ);
            Vec out(n);
            ASSERT_EQ(op.fn(&x.rec, &y.rec, &out.rec), 0) << op.name << " n=" << n;
            EXPECT_EQ(out.rec.pointNum, static_cast<int32_t>(n));
            EXPECT_EQ(out.rec.mode, MODE_IQ);
            EXPECT_TRUE(out.guards()) << op.name << " n=" << n;
            EXPECT_TRUE(x.holds(r1, i1)) << op.name << ": operands are only read";
            EXPECT_TRUE(y.holds(r2, i2)) << op.name;
            for (std::size_t i = 0; i < n; ++i) {
                EXPECT_TRUE(matches(op, out.at(i), x.at(i), y.at(i))) << "n=" << n << " i=" << i;
            }
        }
    }
}

TEST(MathComplexBinary, OnePointSecondOperandIsBroadcast)
{
    const std::vector<double> r1 = {1, -2, 3.5, 0, 1e-3};
    const std::vector<double> i1 = {0.5, 4, -1, 0, 7};
    const cd y0(-1.25, 0.75);
    for (const BinaryOp &op : kOps) {
        Vec x(r1, i1, MODE_IQ);
        Vec y({y0.real()}, {y0.imag()}, MODE_IQ);
        Vec out(5);
        ASSERT_EQ(op.fn(&x.rec, &y.rec, &out.rec), 0) << op.name;
        // The result takes its count from the first operand, not from the single point of the
        // second.
        EXPECT_EQ(out.rec.pointNum, 5);
        EXPECT_TRUE(out.guards());
        EXPECT_TRUE(y.holds({y0.real()}, {y0.imag()})) << op.name << ": only point 0 is read";
        for (std::size_t i = 0; i < 5; ++i) {
            EXPECT_TRUE(matches(op, out.at(i), cd(r1[i], i1[i]), y0)) << "i=" << i;
        }
        // In place into the first operand.
        ASSERT_EQ(op.fn(&x.rec, &y.rec, nullptr), 0) << op.name;
        // The first call only read x, so the second call started from the same operands and must
        // give the same points, now stored in x. out has already been checked against the
        // reference.
        for (std::size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(x.at(i), out.at(i)) << op.name << " in place, i=" << i;
        }
        EXPECT_TRUE(x.guards());
    }
}

TEST(MathComplexBinary, OnePointFirstOperandIsNotBroadcast)
{
    for (const BinaryOp &op : kOps) {
        // Only the second operand may be a single point. With one point against five the counts
        // simply differ and the call returns 2.
        Vec x({2}, {3}, MODE_IQ);
        Vec y({1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}, MODE_IQ);
        Vec out(5);
        EXPECT_EQ(op.fn(&x.rec, &y.rec, &out.rec), 2) << op.name;
        EXPECT_EQ(out.rec.pointNum, 1) << op.name << ": header written before the count check";
        EXPECT_EQ(out.rec.mode, MODE_IQ);
        EXPECT_TRUE(out.holds(std::vector<double>(5, kGuard), std::vector<double>(5, kGuard)));
        EXPECT_TRUE(x.holds({2}, {3}));
    }
}

TEST(MathComplexBinary, CountCheckComesAfterTheConversions)
{
    // Four points against three: neither equal nor a single second point, so the count check must
    // fail. Both operands are in A/P to make a conversion visible.
    const std::vector<double> a1 = {1, 2, 0.5, 3}, p1 = {0.1, -2, 3, 1};
    const std::vector<double> a2 = {2, 1, 4}, p2 = {-0.3, 0.7, 2.5};
    auto polar_re = [](const std::vector<double> &a, const std::vector<double> &p) {
        std::vector<double> v;
        for (std::size_t i = 0; i < a.size(); ++i) {
            v.push_back(std::polar(a[i], p[i]).real());
        }
        return v;
    };
    auto polar_im = [](const std::vector<double> &a, const std::vector<double> &p) {
        std::vector<double> v;
        for (std::size_t i = 0; i < a.size(); ++i) {
            v.push_back(std::polar(a[i], p[i]).imag());
        }
        return v;
    };
    for (const BinaryOp &op : kOps) {
        Vec x(a1, p1, MODE_AP);
        Vec y(a2, p2, MODE_AP);
        Vec out(4);
        // The order fixed here is null checks, conversion of both operands, result header, count
        // check, points. Status 2 therefore has side effects: the operands stay in I/Q and the
        // result already carries a count of 4 although no point was computed.
        EXPECT_EQ(op.fn(&x.rec, &y.rec, &out.rec), 2) << op.name;
        EXPECT_EQ(x.rec.mode, MODE_IQ) << op.name << ": first operand converted";
        EXPECT_EQ(y.rec.mode, MODE_IQ) << op.name << ": second operand converted";
        EXPECT_TRUE(x.holds(polar_re(a1, p1), polar_im(a1, p1))) << op.name;
        EXPECT_TRUE(y.holds(polar_re(a2, p2), polar_im(a2, p2))) << op.name;
        EXPECT_EQ(out.rec.pointNum, 4) << op.name << ": result header written";
        EXPECT_EQ(out.rec.mode, MODE_IQ) << op.name;
        EXPECT_TRUE(out.holds(std::vector<double>(4, kGuard), std::vector<double>(4, kGuard)))
            << op.name << ": no point computed";

        // In place: the first operand is converted and keeps its count.
        Vec x2(a1, p1, MODE_AP);
        Vec y2(a2, p2, MODE_AP);
        EXPECT_EQ(op.fn(&x2.rec, &y2.rec, nullptr), 2) << op.name;
        EXPECT_EQ(x2.rec.pointNum, 4);
        EXPECT_EQ(x2.rec.mode, MODE_IQ);
        EXPECT_EQ(y2.rec.mode, MODE_IQ);
        EXPECT_TRUE(x2.holds(polar_re(a1, p1), polar_im(a1, p1))) << op.name;
    }
}

TEST(MathComplexBinary, AmplitudePhaseOperandsGiveAnIQResult)
{
    const std::vector<double> a1 = {1, 2, 0.5}, p1 = {0.1, -2, 3};
    const std::vector<double> a2 = {2, 1, 4}, p2 = {-0.3, 0.7, -3.1};
    // Operands given in A/P are converted where they are, not in a temporary, so the caller finds
    // them in I/Q after a successful call as well. The result started in A/P, which makes its
    // switch to I/Q visible.
    for (const BinaryOp &op : kOps) {
        Vec x(a1, p1, MODE_AP);
        Vec y(a2, p2, MODE_AP);
        Vec out(3);
        ASSERT_EQ(op.fn(&x.rec, &y.rec, &out.rec), 0) << op.name;
        EXPECT_EQ(x.rec.mode, MODE_IQ);
        EXPECT_EQ(y.rec.mode, MODE_IQ);
        EXPECT_EQ(out.rec.mode, MODE_IQ);
        for (std::size_t i = 0; i < 3; ++i) {
            const cd xi = std::polar(a1[i], p1[i]);
            const cd yi = std::polar(a2[i], p2[i]);
            EXPECT_EQ(x.at(i), xi);
            EXPECT_EQ(y.at(i), yi);
            EXPECT_TRUE(matches(op, out.at(i), xi, yi)) << "i=" << i;
        }
    }
}

TEST(MathComplexBinary, NullStatusesChangeNothing)
{
    for (const BinaryOp &op : kOps) {
        Vec x({1, 2}, {0.5, 1}, MODE_AP);
        Vec y({3, 4}, {-1, 2}, MODE_AP);
        Vec out(2);
        const MATH_DATA_COMPLEX outBefore = out.rec;
        // Returns a copy of the header with one array pointer nulled: the real array for which =
        // 0, the imaginary one otherwise. The arrays themselves are still shared with the
        // original.
        auto without = [](const MATH_DATA_COMPLEX &r, int which) {
            MATH_DATA_COMPLEX c = r;
            (which == 0 ? c.real_amp : c.imag_pha) = nullptr;
            return c;
        };
        MATH_DATA_COMPLEX x0 = without(x.rec, 0), x1 = without(x.rec, 1);
        MATH_DATA_COMPLEX y0 = without(y.rec, 0), y1 = without(y.rec, 1);
        MATH_DATA_COMPLEX o0 = without(out.rec, 0), o1 = without(out.rec, 1);
        struct Case {
            MATH_DATA_COMPLEX *x, *y, *out;
            const char *what;
        } cases[] = {
            {nullptr, &y.rec, &out.rec, "null first operand"},
            {&x0, &y.rec, &out.rec, "first operand without real array"},
            {&x1, &y.rec, &out.rec, "first operand without imaginary array"},
            {&x.rec, nullptr, &out.rec, "null second operand"},
            {&x.rec, &y0, &out.rec, "second operand without real array"},
            {&x.rec, &y1, &out.rec, "second operand without imaginary array"},
            {&x.rec, &y.rec, &o0, "result without real array"},
            {&x.rec, &y.rec, &o1, "result without imaginary array"},
        };
        for (const Case &c : cases) {
            const MATH_DATA_COMPLEX resultBefore = *c.out;
            EXPECT_EQ(op.fn(c.x, c.y, c.out), 1) << op.name << ": " << c.what;
            EXPECT_TRUE(same_record(*c.out, resultBefore)) << op.name << ": " << c.what;
        }
        // The operands are in A/P, so a conversion done before the result had been checked would
        // have changed both the mode and the points.
        EXPECT_EQ(x.rec.mode, MODE_AP) << op.name << ": no conversion before the null test";
        EXPECT_EQ(y.rec.mode, MODE_AP) << op.name;
        EXPECT_TRUE(x.holds({1, 2}, {0.5, 1}));
        EXPECT_TRUE(y.holds({3, 4}, {-1, 2}));
        EXPECT_TRUE(same_record(out.rec, outBefore));
        EXPECT_TRUE(out.holds({kGuard, kGuard}, {kGuard, kGuard}));
    }
}

TEST(MathComplexBinary, EmptyFirstOperandWritesTheHeaderOnly)
{
    // n is the first operand's count and m the second's. Each pair passes the count check, being
    // equal or having m = 1, so the status is 0 and the count is copied to the result even when it
    // is -2.
    struct Case {
        int32_t n, m;
    } cases[] = {{0, 0}, {0, 1}, {-2, -2}, {-2, 1}};
    for (const BinaryOp &op : kOps) {
        for (const Case &c : cases) {
            Vec x(2);
            x.rec.pointNum = c.n;
            x.rec.mode = MODE_IQ;
            Vec y(2);
            y.rec.pointNum = c.m;
            y.rec.mode = MODE_IQ;
            Vec out(2);
            EXPECT_EQ(op.fn(&x.rec, &y.rec, &out.rec), 0) << op.name << " " << c.n << "/" << c.m;
            EXPECT_EQ(out.rec.pointNum, c.n);
            EXPECT_EQ(out.rec.mode, MODE_IQ);
            EXPECT_TRUE(out.holds({kGuard, kGuard}, {kGuard, kGuard}));
        }
    }
}

TEST(MathComplexBinary, ResultMayShareTheOperandsArrays)
{
    const std::size_t n = 9;
    const auto r1 = randoms(n, 51), i1 = randoms(n, 52), r2 = randoms(n, 53), i2 = randoms(n, 54);
    for (const BinaryOp &op : kOps) {
        Vec x(r1, i1, MODE_IQ);
        Vec y(r2, i2, MODE_IQ);
        // The expected values come from a run where the result has its own arrays. The blocks
        // below repeat the operation with overlapping arrays and must reproduce these bits, each
        // on fresh copies because the call overwrites an operand.
        Vec ref(n);
        ASSERT_EQ(op.fn(&x.rec, &y.rec, &ref.rec), 0);
        std::vector<double> er, ei;
        for (std::size_t i = 0; i < n; ++i) {
            er.push_back(ref.re(i));
            ei.push_back(ref.im(i));
        }
        {
            Vec a(r1, i1, MODE_IQ), b(r2, i2, MODE_IQ);
            ASSERT_EQ(op.fn(&a.rec, &b.rec, nullptr), 0);
            EXPECT_TRUE(a.holds(er, ei)) << op.name << ": result null, into the first operand";
        }
        {
            Vec a(r1, i1, MODE_IQ), b(r2, i2, MODE_IQ);
            ASSERT_EQ(op.fn(&a.rec, &b.rec, &a.rec), 0);
            EXPECT_TRUE(a.holds(er, ei)) << op.name << ": result record is the first operand";
        }
        {
            Vec a(r1, i1, MODE_IQ), b(r2, i2, MODE_IQ);
            // The header is deliberately unlike the operands', with count 0 and mode A/P. The
            // points can be right only if the call takes its count from the first operand and not
            // from the result record.
            MATH_DATA_COMPLEX out{0, MODE_AP, a.rec.real_amp, a.rec.imag_pha};
            ASSERT_EQ(op.fn(&a.rec, &b.rec, &out), 0);
            EXPECT_TRUE(a.holds(er, ei)) << op.name << ": result over the first's arrays";
        }
        {
            Vec a(r1, i1, MODE_IQ), b(r2, i2, MODE_IQ);
            MATH_DATA_COMPLEX out{0, MODE_AP, b.rec.real_amp, b.rec.imag_pha};
            ASSERT_EQ(op.fn(&a.rec, &b.rec, &out), 0);
            EXPECT_TRUE(b.holds(er, ei)) << op.name << ": result over the second's arrays";
        }
        {
            // Crossed: the real parts land in the first operand's imaginary
            // array and the other way round; every value of a point must be
            // read before either of its results is stored.
            Vec a(r1, i1, MODE_IQ), b(r2, i2, MODE_IQ);
            MATH_DATA_COMPLEX out{0, MODE_AP, a.rec.imag_pha, a.rec.real_amp};
            ASSERT_EQ(op.fn(&a.rec, &b.rec, &out), 0);
            // The expected arrays are swapped because the first operand's real array received the
            // imaginary parts. Storing a real part too early would destroy the imaginary input of
            // the same point.
            EXPECT_TRUE(a.holds(ei, er)) << op.name << ": crossed arrays";
        }
        {
            Vec a(r1, i1, MODE_IQ);
            ASSERT_EQ(op.fn(&a.rec, &a.rec, nullptr), 0) << op.name;
            for (std::size_t i = 0; i < n; ++i) {
                // The reference is built from the saved inputs, since the record itself now holds
                // the result. Here each store changes both operands at once.
                const cd z(r1[i], i1[i]);
                EXPECT_TRUE(matches(op, a.at(i), z, z)) << "one record as both operands, i=" << i;
            }
        }
    }
}

TEST(MathComplexBinary, MultiplyByTheImaginaryUnitTurnsByAQuarter)
{
    Vec x({1, -2, 0.5}, {3, 4, -6}, MODE_IQ);
    Vec j({0}, {1}, MODE_IQ);
    ASSERT_EQ(MATH_complex_mul(&x.rec, &j.rec, nullptr), 0);
    // (a + bi) * i = -b + ai, so (1, 3) becomes (-3, 1) and (-2, 4) becomes (-4, -2). The single
    // point j is broadcast over all three.
    EXPECT_TRUE(x.holds({-3, -4, 6}, {1, -2, 0.5}));
}

TEST(MathComplexDiv, ByAZeroPointGivesAZeroPoint)
{
    // Points 0 and 1 are ordinary quotients, points 2 and 3 have a zero divisor, and point 4 has
    // an infinite imaginary numerator. The zero test looks at the divisor alone, so even the NaN
    // in point 3 gives way to (0, 0).
    const std::vector<double> r1 = {1, -2, 3, kNaN, 5};
    const std::vector<double> i1 = {2, 0.5, -4, 1, kInf};
    const std::vector<double> r2 = {0.5, 3, 0.0, -0.0, 2};
    const std::vector<double> i2 = {-1, 0.25, 0.0, -0.0, 1};
    Vec x(r1, i1, MODE_IQ);
    Vec y(r2, i2, MODE_IQ);
    Vec out(5);
    ASSERT_EQ(MATH_complex_div(&x.rec, &y.rec, &out.rec), 0);
    EXPECT_TRUE(near_point(out.at(0), cd(1, 2) / cd(0.5, -1), 8));
    EXPECT_TRUE(near_point(out.at(1), cd(-2, 0.5) / cd(3, 0.25), 8));
    EXPECT_SAME_BITS(out.re(2), 0.0);
    EXPECT_SAME_BITS(out.im(2), 0.0);
    EXPECT_SAME_BITS(out.re(3), 0.0) << "(-0, -0) is a zero point; even a NaN numerator";
    EXPECT_SAME_BITS(out.im(3), 0.0);
    EXPECT_TRUE(std::isinf(out.re(4))) << "an infinite numerator is divided normally";
    EXPECT_TRUE(out.guards());

    // A broadcast zero point zeroes every point.
    Vec x2(r1, i1, MODE_IQ);
    // The two parts are zeros of opposite sign and still count as a zero point. Each result must
    // be +0 in both parts, also for the NaN and infinite numerators.
    Vec zero({0.0}, {-0.0}, MODE_IQ);
    ASSERT_EQ(MATH_complex_div(&x2.rec, &zero.rec, nullptr), 0);
    EXPECT_TRUE(x2.holds(std::vector<double>(5, 0.0), std::vector<double>(5, 0.0)));
}

TEST(MathComplexDiv, TinyAndHugeDivisorsGiveTheTrueQuotient)
{
    // a*a + b*b underflows or overflows for these; the quotient itself is a
    // normal double. Reference in long double, whose range holds a*a + b*b.
    const std::vector<cd> divisors = {{1e-200, 2e-200}, {3e-170, 0.0}, {0.0, -5e-320},
                                      {-4e-310, 1e-309}, {1e200, -1e200}, {1e300, 1e300},
                                      {0.0, 1.7e308}, {1e-160, 1e-160}};
    // Each numerator belongs to the divisor at the same index. The first pair divides to 1e10, yet
    // the squares of its divisor are near 1e-400, which a double rounds to 0. A naive formula
    // would therefore take it for a division by zero.
    const std::vector<cd> numerators = {{1e-190, 2e-190}, {-3e-160, 1e-161}, {1e-300, 1e-300},
                                        {1e-300, -2e-300}, {5e210, 1e210}, {1e300, -1e300},
                                        {1e300, 1e300}, {1.0, -1.0}};
    Vec x(reals(numerators), imags(numerators), MODE_IQ);
    Vec y(reals(divisors), imags(divisors), MODE_IQ);
    Vec out(divisors.size());
    ASSERT_EQ(MATH_complex_div(&x.rec, &y.rec, &out.rec), 0);
    for (std::size_t i = 0; i < divisors.size(); ++i) {
        using cld = std::complex<long double>;
        // The parts are widened before the division, so the reference does not suffer the
        // underflow or overflow under test. It is rounded to double only once it is finished.
        const cld q = cld(numerators[i].real(), numerators[i].imag()) /
                      cld(divisors[i].real(), divisors[i].imag());
        const cd ref(static_cast<double>(q.real()), static_cast<double>(q.imag()));
        // A part may vanish altogether: (1e300, -1e300) / (1e300, 1e300) is -i, with real part 0.
        // A relative error taken part by part would have no scale there, so the point is judged as
        // a whole.
        EXPECT_TRUE(near_point(out.at(i), ref, 8)) << "divisor " << divisors[i];
    }
}

// ------------------------------------------------------------------ print

TEST(MathComplexPrint, ExactText)
{
    Vec iq({1, 3}, {2, 4}, MODE_IQ);
    EXPECT_EQ(krevtest::capture_stdout([&] { MATH_complex_print(&iq.rec); }),
              "Complex Vector: point number = 2, mode = I/Q\n"
              "data0 = (1.000000, 2.000000)\n"
              "data1 = (3.000000, 4.000000)\n"
              "\n");
    // The values appear with six decimals and without conversion: an A/P record prints amplitude
    // and phase as stored. A large amplitude is written out in full, and -4e-7 rounds to zero but
    // keeps its minus sign.
    Vec ap({-0.5, 1e10, 2.25}, {-3.141592653589793, 0, -4e-7}, MODE_AP);
    EXPECT_EQ(krevtest::capture_stdout([&] { MATH_complex_print(&ap.rec); }),
              "Complex Vector: point number = 3, mode = A/P\n"
              "data0 = (-0.500000, -3.141593)\n"
              "data1 = (10000000000.000000, 0.000000)\n"
              "data2 = (2.250000, -0.000000)\n"
              "\n");
    // With a count of 0 the header line and the closing blank line still appear, although both
    // array pointers are null.
    MATH_DATA_COMPLEX empty{0, MODE_IQ, nullptr, nullptr};
    EXPECT_EQ(krevtest::capture_stdout([&] { MATH_complex_print(&empty); }),
              "Complex Vector: point number = 0, mode = I/Q\n\n");
}

TEST(MathComplexPrint, NothingForARecordWithoutData)
{
    EXPECT_EQ(krevtest::capture_stdout([] { MATH_complex_print(nullptr); }), "");
    double re[2] = {1, 2};
    // Here the count promises two points but one array is absent. Nothing may be printed, not even
    // the header line, unlike the empty record with null arrays above.
    MATH_DATA_COMPLEX noIm{2, MODE_IQ, re, nullptr};
    EXPECT_EQ(krevtest::capture_stdout([&] { MATH_complex_print(&noIm); }), "");
}

} // namespace
