// SPDX-License-Identifier: BSD-3-Clause
/*
 * Bad input to the buffer primitives and to every module's buffer adapters
 * (MEMM_buffer_*, MATH_buffer_*, DSP_buffer_*, Orvik_common_buffer_*).
 */
#include "DSP_required_interface.h"
#include "MATH_required_interface.h"
#include "MEMM_buffer_operation.h"
#include "Orvik_required_interface.h"

#include "alloc_fail.h"
#include "bad_input.h"
#include "test_util.h"

#include <vector>

namespace {

using krevtest::Guarded;
using krevtest::kInf;
using krevtest::kNaN;

// The fill modes that MEMM_buffer_init accepts: 0 writes init to each element, 1 writes the ramp,
// 2 copies the source.
constexpr int kModes[] = {0, 1, 2};

// The refusals of MEMM_buffer_init are one table with their statuses, in
// test_buffer_operation.cpp (MemmBufferInit.StatusesInTestOrder).

TEST(BadInputBuffer, InitWithNonFiniteValuesWritesExactlyItsRange)
{
    // The finite 1e308 is here for overflow: with init and step both 1e308, element 1 of the ramp
    // is already 2e308, beyond the largest double, so infinity is the expected value.
    const double values[] = {kNaN, kInf, -kInf, 0.0, -0.0, 1e308};
    for (double init : values) {
        for (double step : values) {
            for (int sel : kModes) {
                SCOPED_TRACE(testing::Message() << "init " << init << ", step " << step
                                                << ", sel " << sel);
                Guarded<double> dest(5);
                // The source is filled with init itself, so the constant mode 0 and the copy mode
                // 2 share one expected value and only mode 1 needs a formula.
                Guarded<double> source(5, init);
                ASSERT_EQ(MEMM_buffer_init(dest.data(), init, step, source.data(), 5, sel), 0);
                EXPECT_TRUE(dest.guards_intact());
                for (int i = 0; i < 5; ++i) {
                    // The ramp is init + step * i from the element's own index,
                    // so an infinite step gives inf * 0 = NaN at element 0.
                    const double expected = sel == 1 ? init + step * static_cast<double>(i) : init;
                    // Many expected values here are NaN, which compares unequal even to itself, so
                    // an ordinary equality check could not be used.
                    EXPECT_SAME_VALUE(dest[static_cast<std::size_t>(i)], expected) << "element " << i;
                }
            }
        }
    }
}

TEST(BadInputBuffer, CreateOfAnEmptyOrImpossibleBlock)
{
    krevtest::AllocScope scope;
    // An empty request gives what calloc gives; a block, if any, is released.
    for (unsigned n : {0u, 8u}) {
        for (unsigned size : {0u, 8u}) {
            // Skips only the pair 8 and 8, the one request that is not empty; the other three
            // pairs each have a zero factor.
            if (n != 0 && size != 0) {
                continue;
            }
            void *p = MEMM_buffer_create(n, size);
            // The C standard lets calloc return either null or a releasable pointer for an empty
            // request, so the test does not check p itself, only that delete takes both and
            // returns null.
            EXPECT_EQ(MEMM_buffer_delete(p), nullptr);
        }
    }
    // A size beyond the address space is refused, not wrapped.
    EXPECT_EQ(MEMM_buffer_create(0xFFFFFFFFu, 0xFFFFFFFFu), nullptr);
    // The true product is 2^62 bytes. Formed in 32 bits it would wrap to 0, and the request above
    // would wrap to 1, so a wrapped size could pass as a tiny block.
    EXPECT_EQ(MEMM_buffer_create(0x80000000u, 0x80000000u), nullptr);
    EXPECT_EQ(MEMM_buffer_delete(nullptr), nullptr);
    EXPECT_EQ(krevtest::alloc_live(), 0);
}

// Every module's adapters behave alike; the linear ramp exists in MATH and
// in the RF layer only.
struct Family {
    const char *module;
    int (*create)(double **, int);
    int (*del)(double **);
    int (*copy)(double *, double *, int);
    // Null for a family without a ramp; the ramp test has to check this before calling through it.
    int (*ramp)(double *, double, double, int);
};

const Family kFamilies[] = {
    {"MATH", MATH_buffer_create, MATH_buffer_delete, MATH_buffer_copy, MATH_buffer_init_linear},
    {"DSP", DSP_buffer_create, DSP_buffer_delete, DSP_buffer_copy, nullptr},
    {"Orvik", Orvik_common_buffer_create, Orvik_common_buffer_delete, Orvik_common_buffer_copy,
     Orvik_common_buffer_init_linear},
};

TEST(BadInputBuffer, AdapterCreateAndDelete)
{
    for (const Family &f : kFamilies) {
        SCOPED_TRACE(f.module);
        krevtest::AllocScope scope;
        for (int n : krevtest::kNonPositiveCounts) {
            double sentinel = 0.0;
            // Pointing buf at a stack variable gives it a known non-null value, so a refused
            // create that cleared or replaced the pointer would show.
            double *buf = &sentinel;
            EXPECT_EQ(f.create(&buf, n), 1) << n;
            EXPECT_EQ(buf, &sentinel) << "*buf is left as it was";
        }
        // Read after the loop, so it covers every refused count of this family at once.
        EXPECT_EQ(krevtest::alloc_calls(), 0) << "nothing is asked of the heap";
        double *none = nullptr;
        EXPECT_EQ(f.del(&none), 1) << "a null pointer is not released";
        EXPECT_EQ(none, nullptr);
    }
}

TEST(BadInputBuffer, AdapterCopyRefusesInTestOrder)
{
    struct Case {
        bool dest;
        bool source;
        int pointNum;
        int status;
    };
    std::vector<Case> cases;
    // Counts that are valid, empty and extreme all give 1 here, which shows that the null test
    // does not depend on the count.
    for (int n : {3, 4, 0, -1, INT_MIN, INT_MAX}) {
        cases.push_back({false, true, n, 1});
        cases.push_back({true, false, n, 1}); // the null test before the count
        cases.push_back({false, false, n, 1});
    }
    // With both pointers present the count is the only fault left, hence status 2.
    for (int n : krevtest::kNonPositiveCounts) {
        cases.push_back({true, true, n, 2});
    }
    for (const Family &f : kFamilies) {
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << f.module << ": dest " << c.dest << ", source "
                                            << c.source << ", pointNum " << c.pointNum);
            // The arrays hold four elements while some rows pass INT_MAX, so a refusal must come
            // before any element is touched.
            Guarded<double> dest(4);
            Guarded<double> source(4, 2.5);
            EXPECT_EQ(f.copy(c.dest ? dest.data() : nullptr, c.source ? source.data() : nullptr,
                             c.pointNum),
                      c.status);
            EXPECT_TRUE(dest.untouched());
        }
    }
}

TEST(BadInputBuffer, AdapterRampRefusesAndTakesNonFiniteSettings)
{
    for (const Family &f : kFamilies) {
        if (f.ramp == nullptr) {
            continue;
        }
        SCOPED_TRACE(f.module);
        // For 0 and the negative counts this also fixes the order: status 1 for the null pointer
        // wins over status 2 for the count.
        for (int n : {4, 0, -1, INT_MIN, INT_MAX}) {
            EXPECT_EQ(f.ramp(nullptr, 0.0, 1.0, n), 1) << n;
        }
        for (int n : krevtest::kNonPositiveCounts) {
            Guarded<double> dest(4);
            EXPECT_EQ(f.ramp(dest.data(), 0.0, 1.0, n), 2) << n;
            EXPECT_TRUE(dest.untouched());
        }
        for (double init : krevtest::kNonFinite) {
            // The finite step 1.0 tests a non-finite init on its own. When both are +inf, element
            // 0 is inf + inf * 0 = NaN, while elements 1 and 2 are inf.
            for (double step : {kNaN, kInf, -kInf, 1.0}) {
                Guarded<double> dest(3);
                ASSERT_EQ(f.ramp(dest.data(), init, step, 3), 0);
                EXPECT_TRUE(dest.guards_intact());
                for (int i = 0; i < 3; ++i) {
                    EXPECT_SAME_VALUE(dest[static_cast<std::size_t>(i)],
                                     init + step * static_cast<double>(i));
                }
            }
        }
    }
}

} // namespace
