// SPDX-License-Identifier: BSD-3-Clause
/*
 * Bad input to the ring of doubles (MEMM_circular_buffer_*): null records and
 * arrays, counts that cannot be a ring, slot indices outside the ring, unknown
 * fill modes and non-finite values.
 */
#include "MEMM_circular_buf_operation.h"

#include "alloc_fail.h"
#include "bad_input.h"
#include "test_util.h"

#include <string>
#include <vector>

namespace {

using krevtest::Guarded;
using krevtest::kInf;
using krevtest::kNaN;
using Ring = MEMM_DATA_CIRCULAR_BUF;

// A ring over a guarded array of 4 slots, the record as the caller left it.
struct Fixture {
    // The array has four slots whatever pointNum a test chooses; the ring only borrows it, so the
    // fixture must outlive any use of the ring.
    Guarded<double> slots{4, 0.0};
    Ring ring{};
    // Neither argument is checked, and the record is filled in directly rather than through
    // MEMM_circular_buffer_create_ext, because the tests need counts and indices that function
    // would refuse or reset.
    Fixture(int pointNum, int currentId)
    {
        for (std::size_t i = 0; i < 4; ++i) {
            // The slots become 1, 2, 3, 4: distinct and non-zero, so a moved slot shows as well as
            // a cleared one.
            slots[i] = 1.0 + static_cast<double>(i);
        }
        ring = Ring{pointNum, currentId, slots.data()};
    }
};

TEST(BadInputRing, CreateRefusesAndLeavesTheRecord)
{
    krevtest::AllocScope scope;
    double data[2] = {1, 2};
    EXPECT_EQ(MEMM_circular_buffer_create_new(nullptr, 4), 1);
    EXPECT_EQ(MEMM_circular_buffer_create_ext(nullptr, 2, data), 1);
    // Three faults at once, and the null record is the one reported.
    EXPECT_EQ(MEMM_circular_buffer_create_ext(nullptr, 0, nullptr), 1);
    for (int n : krevtest::kNonPositiveCounts) {
        // A record with contents that create would not produce, so a partial write to any field
        // changes the bytes compared below.
        Ring r{-9, 7, data};
        const Ring before = r;
        EXPECT_EQ(MEMM_circular_buffer_create_new(&r, n), 2) << n;
        EXPECT_TRUE(krevtest::same_bytes(r, before));
        EXPECT_EQ(MEMM_circular_buffer_create_ext(&r, n, data), 2) << n;
        EXPECT_EQ(MEMM_circular_buffer_create_ext(&r, n, nullptr), 2) << "the count first";
        EXPECT_TRUE(krevtest::same_bytes(r, before));
    }
    Ring r{-9, 7, data};
    const Ring before = r;
    EXPECT_EQ(MEMM_circular_buffer_create_ext(&r, 2, nullptr), 3);
    // A null array is refused whatever the count, so even INT_MAX leads to no access.
    EXPECT_EQ(MEMM_circular_buffer_create_ext(&r, INT_MAX, nullptr), 3);
    EXPECT_TRUE(krevtest::same_bytes(r, before));
    // Covers create_new as well: it must judge the record and the count before it asks for memory.
    EXPECT_EQ(krevtest::alloc_calls(), 0);
}

TEST(BadInputRing, NullRecordOrArray)
{
    // The count and currentId are valid for a ring, so the null array alone causes the refusals.
    Ring noData{4, 1, nullptr};
    const Ring before = noData;
    EXPECT_EQ(MEMM_circular_buffer_delete_new(nullptr), 1);
    EXPECT_EQ(MEMM_circular_buffer_delete_new(&noData), 1);
    EXPECT_EQ(MEMM_circular_buffer_clear(nullptr), 1);
    EXPECT_EQ(MEMM_circular_buffer_clear(&noData), 1);
    EXPECT_EQ(MEMM_circular_buffer_push(nullptr, 1.0), 1);
    EXPECT_EQ(MEMM_circular_buffer_push(&noData, 1.0), 1);
    EXPECT_EQ(MEMM_circular_buffer_reshape(nullptr), 1);
    EXPECT_EQ(MEMM_circular_buffer_reshape(&noData), 1);
    // Must come before the init call below, which is expected to change currentId.
    EXPECT_TRUE(krevtest::same_bytes(noData, before));
    EXPECT_EQ(MEMM_circular_buffer_init(nullptr, 0.0, 0.0, nullptr, 0), 1);
    // init restarts the ring at slot 0 before the fill reports the null array.
    EXPECT_EQ(MEMM_circular_buffer_init(&noData, 0.0, 0.0, nullptr, 0), 1);
    EXPECT_EQ(noData.currentId, 0);
    EXPECT_EQ(noData.data, nullptr);
    EXPECT_EQ(krevtest::capture_stdout([] { MEMM_circular_buffer_print(nullptr); }), "");
    // Printing returns no status, so empty output is the sign that the record was refused.
    EXPECT_EQ(krevtest::capture_stdout([&] { MEMM_circular_buffer_print(&noData); }), "");
}

TEST(BadInputRing, InitRefusesInTestOrderAndResetsTheSlot)
{
    struct Case {
        int pointNum;
        bool source;
        int sel;
        int status;
    };
    std::vector<Case> cases;
    for (int n : krevtest::kNonPositiveCounts) {
        // With a valid count and no source these modes would give 0, 3 and 4; the count is judged
        // first, so all three give 2.
        for (int sel : {0, 2, 7}) {
            cases.push_back({n, false, sel, 2});
        }
    }
    cases.push_back({4, false, 2, 3});
    for (int sel : {3, -1, INT_MIN, INT_MAX}) {
        cases.push_back({4, true, sel, 4});
        // The source is missing here too, but only mode 2 needs one, so the answer is 4 and not 3.
        cases.push_back({4, false, sel, 4});
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "pointNum " << c.pointNum << ", sel " << c.sel);
        // Starts at slot 3 so that the reset to 0 can be seen after a failed fill.
        Fixture f(c.pointNum, 3);
        const auto before = f.slots.snapshot();
        double source[4] = {9, 9, 9, 9};
        EXPECT_EQ(MEMM_circular_buffer_init(&f.ring, 0.5, 0.5, c.source ? source : nullptr, c.sel),
                  c.status);
        EXPECT_TRUE(f.slots.unchanged_since(before)) << "no slot is written";
        EXPECT_EQ(f.ring.currentId, 0) << "currentId is reset even when the fill fails";
        EXPECT_EQ(f.ring.pointNum, c.pointNum);
    }
}

TEST(BadInputRing, SlotIndicesOutsideTheRing)
{
    // Records a caller may hand over: a count that is no ring, a currentId
    // that is no slot. Push and reshape refuse them with 2 and touch nothing;
    // clear writes the pointNum slots there are (none for a count below 1).
    struct Case {
        int pointNum;
        int currentId;
    } cases[] = {{4, -1}, {4, 4}, {4, INT_MAX}, {4, INT_MIN}, {0, 0},
                 {-1, 0}, {INT_MIN, 0}, {0, -1}, {-3, -5}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "pointNum " << c.pointNum << ", currentId "
                                        << c.currentId);
        krevtest::AllocScope scope;
        Fixture f(c.pointNum, c.currentId);
        const auto before = f.slots.snapshot();
        // NaN differs from each value in the array, so a stray write could not go unnoticed.
        EXPECT_EQ(MEMM_circular_buffer_push(&f.ring, kNaN), 2);
        EXPECT_EQ(MEMM_circular_buffer_reshape(&f.ring), 2);
        EXPECT_TRUE(f.slots.unchanged_since(before));
        // A refused call must not repair the index either: the caller finds the record as it was
        // handed over.
        EXPECT_EQ(f.ring.currentId, c.currentId);
        EXPECT_EQ(f.ring.pointNum, c.pointNum);
        EXPECT_EQ(krevtest::alloc_calls(), 0) << "no work array for a refused reshape";
        // Only the records without slots go on to clear and print; for pointNum 4, clear would
        // rightly zero the array and the comparison would fail.
        if (c.pointNum < 1) {
            EXPECT_EQ(MEMM_circular_buffer_clear(&f.ring), 0);
            EXPECT_TRUE(f.slots.unchanged_since(before)) << "nothing to clear";
            const std::string text =
                krevtest::capture_stdout([&] { MEMM_circular_buffer_print(&f.ring); });
            // Print shows currentId as it stands, even a negative one, since with no slots it is
            // never used as an index.
            EXPECT_EQ(text, "The circular buffer current ID: " + std::to_string(c.currentId) +
                                "\n\n")
                << "the header and an empty line of slots";
        }
    }
}

TEST(BadInputRing, NonFiniteValuesAreStoredAndPrinted)
{
    Fixture f(4, 0);
    // Four pushes into four slots wrap currentId back to 0, so each value sits in the slot of its
    // own position in this list.
    for (double v : {kNaN, kInf, -kInf, -0.0}) {
        ASSERT_EQ(MEMM_circular_buffer_push(&f.ring, v), 0);
    }
    EXPECT_EQ(f.ring.currentId, 0);
    EXPECT_TRUE(std::isnan(f.slots[0]));
    EXPECT_EQ(f.slots[1], kInf);
    EXPECT_EQ(f.slots[2], -kInf);
    EXPECT_SAME_BITS(f.slots[3], -0.0);
    EXPECT_TRUE(f.slots.guards_intact());
    const std::string text = krevtest::capture_stdout([&] { MEMM_circular_buffer_print(&f.ring); });
    // The search starts at the second slot because the printed form of NaN, such as its sign,
    // differs between C libraries.
    EXPECT_NE(text.find("inf -inf -0.000000 \n"), std::string::npos) << text;

    // A fill with non-finite settings writes every slot and nothing beyond.
    ASSERT_EQ(MEMM_circular_buffer_init(&f.ring, kInf, -kInf, nullptr, 1), 0);
    // Mode 1 gives NaN in each slot: (-inf) * 0 is NaN already, and from slot 1 on the sum is inf
    // + (-inf).
    EXPECT_TRUE(std::isnan(f.slots[0])) << "inf + (-inf) * 0";
    EXPECT_TRUE(std::isnan(f.slots[3])) << "inf + (-inf) * 3";
    EXPECT_TRUE(f.slots.guards_intact());
}

} // namespace
