// SPDX-License-Identifier: BSD-3-Clause
/*
 * Buffer primitives and the MATH and DSP buffer adapters.
 */
#include "DSP_required_interface.h"
#include "MATH_required_interface.h"
#include "MEMM_buffer_operation.h"

#include "alloc_fail.h"
#include "bad_input.h"
#include "test_util.h"

#include <vector>

namespace {

using krevtest::Guarded;
using krevtest::kGuard;

// One table of every refusal: the null destination first, whatever the count
// and the mode; then the count, before the source and the mode; then a copy
// without a source and an unknown mode, even for the largest count. A refused
// call writes nothing (not past the ends either) and reads no element.
TEST(MemmBufferInit, StatusesInTestOrder)
{
    // A false dest or source passes a null pointer in that place; the status is the one for the
    // first test that fails.
    struct Case {
        bool dest;
        bool source;
        int pointNum;
        int sel;
        int status;
        const char *what;
    };
    // These rows spell out one refusal each, with two faults at once where the order matters; the
    // loops below add the full combinations.
    std::vector<Case> cases = {
        {false, true, 3, 0, 1, "null destination, valid mode"},
        {false, false, 0, 7, 1, "null destination comes first"},
        {true, true, 0, 7, 2, "size tested before the mode"},
        {true, true, -1, 0, 2, "negative count"},
        {true, false, 3, 2, 3, "copy without a source"},
        {true, true, 3, 7, 4, "unknown mode"},
        {true, true, 3, -1, 4, "negative mode"},
    };
    // Valid modes and counts are included on purpose: five counts, seven modes and two source
    // settings give 70 rows, all with status 1.
    for (int n : {4, 0, -1, INT_MIN, INT_MAX}) {
        for (int sel : {0, 1, 2, 3, -1, INT_MIN, INT_MAX}) {
            cases.push_back({false, true, n, sel, 1, "null destination"});
            cases.push_back({false, false, n, sel, 1, "null destination and source"});
        }
    }
    // Mode 2 without a source and the unknown modes would give 3 or 4 for a valid count; here the
    // count is judged first, so each row gives 2.
    for (int n : krevtest::kNonPositiveCounts) {
        for (int sel : {0, 1, 2, 3, -1, INT_MIN, INT_MAX}) {
            cases.push_back({true, true, n, sel, 2, "empty count"});
            cases.push_back({true, false, n, sel, 2, "empty count, no source"});
        }
    }
    // INT_MAX is a valid count as far as the tests go, yet the arrays hold four elements, so the
    // mode and source must be judged before the first write.
    for (int n : {4, INT_MAX}) {
        cases.push_back({true, false, n, 2, 3, "copy without a source"});
        for (int sel : {3, -1, 7, INT_MIN, INT_MAX}) {
            cases.push_back({true, true, n, sel, 4, "unknown mode"});
            // Still 4 and not 3: a missing source is a fault only in mode 2, so an unknown mode is
            // reported as such.
            cases.push_back({true, false, n, sel, 4, "unknown mode, no source"});
        }
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << ": pointNum " << c.pointNum << ", sel "
                                        << c.sel);
        Guarded<double> dest(4);
        Guarded<double> source(4, 1.5);
        // Taken before the call so that the source can be shown to be unchanged as well as the
        // destination.
        const auto before = source.snapshot();
        EXPECT_EQ(MEMM_buffer_init(c.dest ? dest.data() : nullptr, 2.0, 3.0,
                                   c.source ? source.data() : nullptr, c.pointNum, c.sel),
                  c.status);
        EXPECT_TRUE(dest.untouched());
        EXPECT_TRUE(source.unchanged_since(before));
    }
}

TEST(MemmBufferInit, ModesWriteExactlyTheirRange)
{
    // Six elements for a count of four: the last two must keep kGuard through the first two fills.
    std::vector<double> buf(6, kGuard);
    // The step 9.0 must have no effect in mode 0, and a null source is accepted because only mode
    // 2 reads it.
    EXPECT_EQ(MEMM_buffer_init(buf.data(), 2.5, 9.0, nullptr, 4, 0), 0);
    EXPECT_EQ(buf, (std::vector<double>{2.5, 2.5, 2.5, 2.5, kGuard, kGuard}));

    // The same buffer is filled again without being reset, so each old 2.5 must be overwritten by
    // 1.0 + 0.5 * i.
    EXPECT_EQ(MEMM_buffer_init(buf.data(), 1.0, 0.5, nullptr, 4, 1), 0);
    EXPECT_EQ(buf, (std::vector<double>{1.0, 1.5, 2.0, 2.5, kGuard, kGuard}));

    double src[5] = {-1.0, 0.0, 3.25, 1e300, -0.0};
    // Init and step are 7.0, a value absent from the source, so either one leaking into a copy
    // would show.
    EXPECT_EQ(MEMM_buffer_init(buf.data(), 7.0, 7.0, src, 5, 2), 0);
    for (int i = 0; i < 5; ++i) {
        // Compared by bits because -0.0 == 0.0 holds, and a copy that lost the sign of the last
        // element would otherwise pass.
        EXPECT_SAME_BITS(buf[i], src[i]);
    }
    EXPECT_EQ(buf[5], kGuard);
}

TEST(MemmBufferInit, RampFormsEachElementFromItsIndex)
{
    std::vector<double> buf(1000);
    ASSERT_EQ(MEMM_buffer_init(buf.data(), 3.0, 0.1, nullptr, 1000, 1), 0);
    double running = 3.0;
    for (int i = 1; i < 1000; ++i) {
        // Each of these 999 additions rounds, and the errors build up, whereas init + step * i
        // rounds only in one product and one sum, whatever the index.
        running += 0.1;
    }
    EXPECT_SAME_BITS(buf[999], 3.0 + 0.1 * 999.0);
    EXPECT_NE(buf[999], running) << "a running sum drifts; the ramp must not";
    for (int i = 0; i < 1000; ++i) {
        EXPECT_SAME_BITS(buf[static_cast<std::size_t>(i)], 3.0 + 0.1 * i);
    }
}

TEST(MemmBuffer, CreateIsZeroFilledAndDeleteReturnsNull)
{
    krevtest::AllocScope scope;
    auto *p = static_cast<double *>(MEMM_buffer_create(5, sizeof(double)));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 5; ++i) {
        // The comparison by bits asks for +0.0, the all-zero pattern that calloc leaves.
        EXPECT_SAME_BITS(p[i], 0.0);
    }
    EXPECT_EQ(MEMM_buffer_delete(p), nullptr);
    EXPECT_EQ(MEMM_buffer_delete(nullptr), nullptr);
    EXPECT_EQ(krevtest::alloc_live(), 0);
}

TEST(MemmBuffer, CreateRefusesASizeBeyondTheAddressSpace)
{
    // 4294967295 elements of 4294967295 bytes: calloc must refuse, never wrap.
    EXPECT_EQ(MEMM_buffer_create(0xFFFFFFFFu, 0xFFFFFFFFu), nullptr);
}

// The adapters of every module behave alike; the tests run over each family.
struct Adapters {
    const char *module;
    int (*create)(double **, int);
    int (*del)(double **);
    int (*copy)(double *, double *, int);
};

// Each row puts one module's functions in the order of the fields above, so adding a module here
// runs it through the shared adapter tests.
const Adapters kAdapters[] = {
    {"MATH", MATH_buffer_create, MATH_buffer_delete, MATH_buffer_copy},
    {"DSP", DSP_buffer_create, DSP_buffer_delete, DSP_buffer_copy},
};

TEST(BufferAdapters, CreateAndDelete)
{
    for (const Adapters &a : kAdapters) {
        krevtest::AllocScope scope;
        double sentinel = 1.0;
        // A valid address that did not come from the heap: after the refused calls it must still
        // be here, and it must never be passed to del.
        double *buf = &sentinel;
        EXPECT_EQ(a.create(&buf, 0), 1) << a.module;
        EXPECT_EQ(a.create(&buf, -5), 1) << a.module;
        EXPECT_EQ(buf, &sentinel) << a.module << ": a refused create leaves *buf";
        // Must be read before the successful create below, which does allocate.
        EXPECT_EQ(krevtest::alloc_calls(), 0) << a.module;

        ASSERT_EQ(a.create(&buf, 3), 0) << a.module;
        for (int i = 0; i < 3; ++i) {
            EXPECT_SAME_BITS(buf[i], 0.0);
        }
        // The adapter takes the address of the pointer so that it can set it to null; that is what
        // lets the second call see that nothing is left and return 1.
        EXPECT_EQ(a.del(&buf), 0) << a.module;
        EXPECT_EQ(buf, nullptr) << a.module;
        EXPECT_EQ(a.del(&buf), 1) << a.module << ": second delete reports, releases nothing";
        EXPECT_EQ(krevtest::alloc_live(), 0) << a.module;
    }
}

TEST(BufferAdapters, CreateThatCannotAllocateLeavesNullAndReturns2)
{
    for (const Adapters &a : kAdapters) {
        krevtest::AllocScope scope;
        double sentinel = 1.0;
        double *buf = &sentinel;
        // Makes the first allocation of this scope fail, so the count 4 is accepted and the
        // failure comes from the heap.
        krevtest::alloc_fail_at(1);
        EXPECT_EQ(a.create(&buf, 4), 2) << a.module;
        // Unlike a refused count, which leaves *buf alone, a failed allocation replaces the old
        // pointer with null, so a caller must not keep its only reference to a live block there.
        EXPECT_EQ(buf, nullptr) << a.module;
        EXPECT_EQ(a.del(&buf), 1) << a.module;
        EXPECT_EQ(krevtest::alloc_live(), 0) << a.module;
    }
}

// The refusals of the copy adapters are one table, in test_bad_input.cpp
// (BadInputBuffer.AdapterCopyRefusesInTestOrder).
TEST(BufferAdapters, CopyWritesExactlyTheCount)
{
    for (const Adapters &a : kAdapters) {
        double src[3] = {1.0, -2.0, 3.5};
        // One element longer than the count, so a copy that ran too far would overwrite the last
        // guard.
        double dst[4] = {kGuard, kGuard, kGuard, kGuard};
        EXPECT_EQ(a.copy(dst, src, 3), 0) << a.module;
        EXPECT_EQ(dst[0], 1.0);
        EXPECT_EQ(dst[1], -2.0);
        EXPECT_EQ(dst[2], 3.5);
        EXPECT_EQ(dst[3], kGuard) << a.module;
    }
}

TEST(BufferAdapters, LinearRamp)
{
    double buf[5] = {kGuard, kGuard, kGuard, kGuard, kGuard};
    EXPECT_EQ(MATH_buffer_init_linear(nullptr, 0.0, 1.0, 3), 1);
    EXPECT_EQ(MATH_buffer_init_linear(buf, 0.0, 1.0, 0), 2);
    EXPECT_EQ(MATH_buffer_init_linear(buf, 0.0, 1.0, -3), 2);
    // Checked after the two refused counts and before the valid call, while the guard should still
    // be in place.
    EXPECT_EQ(buf[0], kGuard);
    // The values -1.0 + 0.25 * i are exact in binary, so plain equality is enough for the elements
    // below.
    EXPECT_EQ(MATH_buffer_init_linear(buf, -1.0, 0.25, 4), 0);
    EXPECT_EQ(buf[0], -1.0);
    EXPECT_EQ(buf[1], -0.75);
    EXPECT_EQ(buf[2], -0.5);
    EXPECT_EQ(buf[3], -0.25);
    EXPECT_EQ(buf[4], kGuard);
}

} // namespace
