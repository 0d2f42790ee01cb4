// SPDX-License-Identifier: BSD-3-Clause
/*
 * The ring of doubles: make, wrap, fill, clear, push, reshape, print, delete.
 */
#include "MEMM_circular_buf_operation.h"

#include "MEMM_buffer_operation.h"

#include "alloc_fail.h"
#include "test_util.h"

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

namespace {

using krevtest::kGuard;

// Copies the slots in storage order, not oldest first, so the result stays as it was when the ring
// is pushed to later. The ring must have an array and a count that is not negative.
std::vector<double> slots(const MEMM_DATA_CIRCULAR_BUF &r)
{
    return std::vector<double>(r.data, r.data + r.pointNum);
}

// An array of n slots with one guard element on each side, for rings over a
// caller's array: a write outside the ring shows in the guards.
struct Guarded {
    // The vector is filled whole, ends included, so the two ends are set to kGuard again
    // afterwards; without that, any fill other than the default would make guards_intact fail at
    // once.
    explicit Guarded(int n, double fill = kGuard)
        : store(static_cast<std::size_t>(n) + 2, fill)
    {
        store.front() = kGuard;
        store.back() = kGuard;
    }
    // Skips the front guard, so index 0 is the first slot and index n is the back guard. The
    // pointer belongs to store: it must not be released and ends with this object.
    double *slots() { return store.data() + 1; }
    // Sees a write one element before or after the slots, provided the value written differs from
    // kGuard.
    bool guards_intact() const { return store.front() == kGuard && store.back() == kGuard; }
    std::vector<double> store;
};

TEST(CircularBuffer, PushWrapReshapeAndPushAgain)
{
    krevtest::AllocScope scope;
    MEMM_DATA_CIRCULAR_BUF ring{};
    ASSERT_EQ(MEMM_circular_buffer_create_new(&ring, 3), 0);
    EXPECT_EQ(ring.pointNum, 3);
    EXPECT_EQ(ring.currentId, 0);
    EXPECT_EQ(slots(ring), (std::vector<double>{0.0, 0.0, 0.0}));

    // After v pushes currentId is v mod 3, so pushing 1 to 4 gives 1, 2, 0, 1. It names the slot
    // that the next push writes.
    const int expectedId[] = {1, 2, 0, 1};
    for (int v = 1; v <= 4; ++v) {
        EXPECT_EQ(MEMM_circular_buffer_push(&ring, v), 0);
        EXPECT_EQ(ring.currentId, expectedId[v - 1]) << "after pushing " << v;
    }
    // The fourth push has wrapped and replaced the 1 in slot 0, which leaves the oldest value, 2,
    // at currentId 1.
    EXPECT_EQ(slots(ring), (std::vector<double>{4, 2, 3}));

    EXPECT_EQ(MEMM_circular_buffer_reshape(&ring), 0);
    // Reading from slot 1 round to slot 0 gives 2, 3, 4, now stored from the front.
    EXPECT_EQ(slots(ring), (std::vector<double>{2, 3, 4}));
    EXPECT_EQ(ring.currentId, 0);

    EXPECT_EQ(MEMM_circular_buffer_push(&ring, 5), 0);
    // With currentId back at 0, the next push replaces the oldest value, which the reshape put
    // there.
    EXPECT_EQ(slots(ring), (std::vector<double>{5, 3, 4}));
    EXPECT_EQ(ring.currentId, 1);

    EXPECT_EQ(MEMM_circular_buffer_delete_new(&ring), 0);
    EXPECT_EQ(krevtest::alloc_live(), 0);
}

TEST(CircularBuffer, ReshapeReadsOldestFirstAfterAnyNumberOfPushes)
{
    // Against a model queue of the last pointNum values: after k pushes and a
    // reshape the slots hold the model (older unwritten zeros first), and the
    // next push overwrites the oldest.
    for (int n : {1, 2, 3, 7, 8, 9, 16, 33}) {
        // Runs from an unused ring through a partly filled one to more than three full turns, so
        // every value of currentId occurs, each with and without unwritten slots where n allows
        // it.
        for (int pushes = 0; pushes <= 3 * n + 1; ++pushes) {
            krevtest::AllocScope scope;
            MEMM_DATA_CIRCULAR_BUF ring{};
            ASSERT_EQ(MEMM_circular_buffer_create_new(&ring, n), 0);
            // Starts with n zeros because a new ring is zero-filled; each push then drops the
            // front and appends, which keeps the length at n.
            std::deque<double> model(static_cast<std::size_t>(n), 0.0);
            for (int k = 0; k < pushes; ++k) {
                // Never zero, so a pushed value cannot be mistaken for a slot that was not
                // written.
                const double v = 0.5 + k;
                ASSERT_EQ(MEMM_circular_buffer_push(&ring, v), 0);
                model.pop_front();
                model.push_back(v);
            }
            EXPECT_EQ(ring.currentId, pushes % n);
            // The ring's own array was allocated in this scope, so only the difference counts the
            // work of the reshape.
            const long callsBefore = krevtest::alloc_calls();
            EXPECT_EQ(MEMM_circular_buffer_reshape(&ring), 0);
            // When currentId is 0 the order is already right. Otherwise the ring splits at
            // currentId into two parts, with one work array for each: for n 3 and 4 pushes, the
            // parts are slots 1 to 2 and slot 0.
            EXPECT_EQ(krevtest::alloc_calls() - callsBefore, pushes % n == 0 ? 0 : 2)
                << "a ring already in order allocates nothing";
            EXPECT_EQ(ring.currentId, 0);
            EXPECT_EQ(slots(ring), std::vector<double>(model.begin(), model.end()))
                << "n " << n << ", " << pushes << " pushes";

            // This push goes to slot 0, which holds the oldest value only if the reshape also
            // reset currentId; the second reshape then has to bring the new value to the back.
            ASSERT_EQ(MEMM_circular_buffer_push(&ring, -1.0), 0);
            model.pop_front();
            model.push_back(-1.0);
            ASSERT_EQ(MEMM_circular_buffer_reshape(&ring), 0);
            EXPECT_EQ(slots(ring), std::vector<double>(model.begin(), model.end()))
                << "n " << n << ", " << pushes << " pushes and one more";

            EXPECT_EQ(MEMM_circular_buffer_delete_new(&ring), 0);
            EXPECT_EQ(krevtest::alloc_live(), 0);
        }
    }
}

TEST(CircularBuffer, ReshapeRotatesEverySplitOfACallersArray)
{
    // slot i after the reshape = slot (id + i) mod n before it, for every id;
    // nothing outside the ring is touched.
    for (int n : {2, 3, 5, 8, 17}) {
        for (int id = 0; id < n; ++id) {
            krevtest::AllocScope scope;
            Guarded g(n);
            std::vector<double> before(static_cast<std::size_t>(n));
            for (int i = 0; i < n; ++i) {
                // Stores the same value in the array and in the reference copy; the values differ
                // from slot to slot, so each can be followed to its new place.
                before[static_cast<std::size_t>(i)] = g.slots()[i] = 10.0 * i + 0.25;
            }
            MEMM_DATA_CIRCULAR_BUF ring{};
            ASSERT_EQ(MEMM_circular_buffer_create_ext(&ring, n, g.slots()), 0);
            // Set by hand because create_ext starts at 0; this reaches each split point without
            // any pushes.
            ring.currentId = id;
            EXPECT_EQ(MEMM_circular_buffer_reshape(&ring), 0);
            EXPECT_EQ(ring.currentId, 0);
            EXPECT_EQ(ring.data, g.slots()) << "the ring keeps its array";
            for (int i = 0; i < n; ++i) {
                // For n 5 and id 2, slots 0 to 4 receive the old slots 2, 3, 4, 0, 1.
                EXPECT_EQ(g.slots()[i], before[static_cast<std::size_t>((id + i) % n)])
                    << "n " << n << ", id " << id << ", slot " << i;
            }
            EXPECT_TRUE(g.guards_intact());
            EXPECT_EQ(krevtest::alloc_live(), 0);
        }
    }
}

TEST(CircularBuffer, ReshapeOfARingNeverFilledMovesTheUnwrittenSlotsToTheFront)
{
    krevtest::AllocScope scope;
    MEMM_DATA_CIRCULAR_BUF ring{};
    ASSERT_EQ(MEMM_circular_buffer_create_new(&ring, 5), 0);
    ASSERT_EQ(MEMM_circular_buffer_push(&ring, 1.0), 0);
    ASSERT_EQ(MEMM_circular_buffer_push(&ring, 2.0), 0);
    EXPECT_EQ(MEMM_circular_buffer_reshape(&ring), 0);
    // Before the reshape the slots are 1, 2, 0, 0, 0 with currentId 2. Reading on from slot 2 puts
    // the three zeros first, because the ring does not record how many slots were ever written.
    EXPECT_EQ(slots(ring), (std::vector<double>{0, 0, 0, 1, 2}));
    EXPECT_EQ(ring.currentId, 0);
    ASSERT_EQ(MEMM_circular_buffer_push(&ring, 3.0), 0);
    // The push replaces an unwritten zero, so neither of the real values 1 and 2 is lost.
    EXPECT_EQ(slots(ring), (std::vector<double>{3, 0, 0, 1, 2}));
    EXPECT_EQ(MEMM_circular_buffer_delete_new(&ring), 0);
    EXPECT_EQ(krevtest::alloc_live(), 0);
}

TEST(CircularBuffer, ReshapeWhoseWorkArrayCannotBeMadeLeavesTheRingUntouched)
{
    const std::vector<double> content{1, 2, 3, 4, 5, 6, 7};
    // The body runs once per case: k 0 is the run in which nothing fails, and any other k is the
    // allocation made to fail. The value returned is compared below with the number of allocations
    // in one reshape.
    const long n = krevtest::for_each_alloc_failure([&](long k) {
        // Built anew in each run, since a successful reshape changes the array and the next run
        // must start from the same content.
        Guarded g(7);
        for (int i = 0; i < 7; ++i) {
            g.slots()[i] = content[static_cast<std::size_t>(i)];
        }
        MEMM_DATA_CIRCULAR_BUF ring{};
        ASSERT_EQ(MEMM_circular_buffer_create_ext(&ring, 7, g.slots()), 0);
        // Splits the seven slots into four (values 4 to 7) and three (values 1 to 3), so that the
        // parts differ in length.
        ring.currentId = 3;
        const int status = MEMM_circular_buffer_reshape(&ring);
        if (k == 0) {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(slots(ring), (std::vector<double>{4, 5, 6, 7, 1, 2, 3}));
            EXPECT_EQ(ring.currentId, 0);
        } else {
            EXPECT_EQ(status, 3) << "allocation " << k << " failing";
            // This holds for the second allocation as well as the first, so both work arrays must
            // be in hand before any slot is overwritten; moving one part early would lose data on
            // failure.
            EXPECT_EQ(slots(ring), content) << "allocation " << k << " failing";
            EXPECT_EQ(ring.currentId, 3) << "allocation " << k << " failing";
        }
        EXPECT_EQ(ring.pointNum, 7);
        EXPECT_EQ(ring.data, g.slots());
        EXPECT_TRUE(g.guards_intact());
        // When the second allocation fails, the first work array must still be released.
        EXPECT_EQ(krevtest::alloc_live(), 0) << "allocation " << k << " failing";
    });
    EXPECT_EQ(n, 2) << "one work array for each part of the ring";
}

TEST(CircularBuffer, ClearZeroesEverySlotAndKeepsCurrentId)
{
    krevtest::AllocScope scope;
    MEMM_DATA_CIRCULAR_BUF ring{};
    ASSERT_EQ(MEMM_circular_buffer_create_new(&ring, 5), 0);
    // Three pushes into five slots leave currentId at 3, a value that a reset to 0 or a wrap would
    // change.
    for (double v : {-1.5, 2.0, 7.25}) {
        ASSERT_EQ(MEMM_circular_buffer_push(&ring, v), 0);
    }
    EXPECT_EQ(MEMM_circular_buffer_clear(&ring), 0);
    // Clear wipes the values but not the position, so the next push would go to slot 3; init is
    // the call that also restarts at slot 0.
    EXPECT_EQ(ring.currentId, 3);
    EXPECT_EQ(ring.pointNum, 5);
    for (double v : slots(ring)) {
        EXPECT_SAME_BITS(v, 0.0);
    }
    // Needed before the record is used again: create_ext overwrites the data pointer without
    // releasing the old array.
    EXPECT_EQ(MEMM_circular_buffer_delete_new(&ring), 0);

    // Over a caller's array: exactly the ring's slots, -0.0 becomes +0.0.
    Guarded g(4, -0.0);
    ASSERT_EQ(MEMM_circular_buffer_create_ext(&ring, 4, g.slots()), 0);
    ring.currentId = 2;
    EXPECT_EQ(MEMM_circular_buffer_clear(&ring), 0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_SAME_BITS(g.slots()[i], 0.0);
    }
    EXPECT_EQ(ring.currentId, 2);
    EXPECT_TRUE(g.guards_intact());
    // The second ring gets no delete_new, because its array lies inside a vector and must not be
    // passed to a release call.
    EXPECT_EQ(krevtest::alloc_live(), 0);
}

TEST(CircularBuffer, InitFillsInEachModeAndResetsCurrentIdEvenWhenItFails)
{
    // The numbers are unlike both the ramp and the old slot contents, so a copy cannot be confused
    // with another mode.
    double source[4] = {9.0, -8.5, 7.0, 1e300};
    struct Case {
        bool nullData;
        int pointNum;
        double *sourceBuf;
        int sel;
        int status;
        std::vector<double> after; // the slots afterwards (empty: as before)
        const char *what;
    } cases[] = {
        {false, 4, nullptr, 0, 0, {2.5, 2.5, 2.5, 2.5}, "constant"},
        {false, 4, nullptr, 1, 0, {2.5, 2.5 - 0.75, 2.5 - 1.5, 2.5 - 2.25}, "ramp"},
        {false, 4, source, 2, 0, {9.0, -8.5, 7.0, 1e300}, "copy"},
        {true, 4, source, 0, 1, {}, "null data"},
        {false, 0, source, 0, 2, {}, "no slots"},
        {false, -3, source, 7, 2, {}, "count tested before the mode"},
        {false, 4, nullptr, 2, 3, {}, "copy without a source"},
        {false, 4, source, 5, 4, {}, "unknown mode"},
    };
    for (const Case &c : cases) {
        Guarded g(4);
        for (int i = 0; i < 4; ++i) {
            g.slots()[i] = 100.0 + i;
        }
        const std::vector<double> before(g.slots(), g.slots() + 4);
        // Built directly, since create_ext would refuse a null array or a count below 1. currentId
        // starts at 3 to make the reset visible in every row.
        MEMM_DATA_CIRCULAR_BUF ring{c.pointNum, 3, c.nullData ? nullptr : g.slots()};
        // With init 2.5 and step -0.75 the ramp is 2.5, 1.75, 1.0, 0.25, all exact in binary, so
        // the vectors can be compared with plain equality.
        EXPECT_EQ(MEMM_circular_buffer_init(&ring, 2.5, -0.75, c.sourceBuf, c.sel), c.status)
            << c.what;
        EXPECT_EQ(ring.currentId, 0) << c.what;
        EXPECT_EQ(ring.pointNum, c.pointNum) << c.what;
        const std::vector<double> now(g.slots(), g.slots() + 4);
        // In the rows that fail, all four slots must be as before, including the row with a null
        // array, where g is not attached to the ring.
        EXPECT_EQ(now, c.after.empty() ? before : c.after) << c.what;
        EXPECT_TRUE(g.guards_intact()) << c.what;
    }
    EXPECT_EQ(MEMM_circular_buffer_init(nullptr, 0.0, 0.0, nullptr, 0), 1);
}

TEST(CircularBuffer, CreateExtWrapsWithoutCopyingAndRefusesLeaveTheRecordUnchanged)
{
    krevtest::AllocScope scope;
    double mine[3] = {1.0, 2.0, 3.0};
    double other[2] = {kGuard, kGuard};
    struct Case {
        int pointNum;
        double *data;
        int status;
        const char *what;
    } refusals[] = {
        {3, nullptr, 3, "null data"},
        {0, mine, 2, "no slots"},
        {0, nullptr, 2, "the count is tested before the array"},
        {-1, mine, 2, "negative count"},
    };
    for (const Case &c : refusals) {
        // Starts as a valid ring over another array, so a refused call that wrote even one field
        // would be caught.
        MEMM_DATA_CIRCULAR_BUF ring{2, 1, other};
        EXPECT_EQ(MEMM_circular_buffer_create_ext(&ring, c.pointNum, c.data), c.status) << c.what;
        EXPECT_EQ(ring.pointNum, 2) << c.what;
        EXPECT_EQ(ring.currentId, 1) << c.what;
        EXPECT_EQ(ring.data, other) << c.what;
    }
    EXPECT_EQ(MEMM_circular_buffer_create_ext(nullptr, 3, mine), 1);

    MEMM_DATA_CIRCULAR_BUF ring{2, 1, other};
    // A successful call replaces all three fields. The earlier array is neither released nor
    // written, so a caller that owns heap memory there must release it first.
    EXPECT_EQ(MEMM_circular_buffer_create_ext(&ring, 3, mine), 0);
    EXPECT_EQ(ring.pointNum, 3);
    EXPECT_EQ(ring.currentId, 0);
    EXPECT_EQ(ring.data, mine) << "the caller's array itself, not a copy";
    EXPECT_EQ(mine[0], 1.0);
    EXPECT_EQ(mine[1], 2.0);
    EXPECT_EQ(mine[2], 3.0);
    // The new ring starts at slot 0, so this overwrites mine[0] at once, although it already held
    // data.
    EXPECT_EQ(MEMM_circular_buffer_push(&ring, 4.0), 0);
    EXPECT_EQ(mine[0], 4.0) << "pushes write into the caller's array";
    // Wrapping an array costs no memory, and neither do the refusals above.
    EXPECT_EQ(krevtest::alloc_calls(), 0);
}

TEST(CircularBuffer, CreateNewRefusalsAndAllocationFailure)
{
    krevtest::AllocScope scope;
    double old[1] = {kGuard};
    for (int pointNum : {0, -7}) {
        MEMM_DATA_CIRCULAR_BUF ring{5, 2, old};
        EXPECT_EQ(MEMM_circular_buffer_create_new(&ring, pointNum), 2);
        // A refused count leaves the old record whole, in contrast to the allocation failure
        // below.
        EXPECT_EQ(ring.pointNum, 5);
        EXPECT_EQ(ring.currentId, 2);
        EXPECT_EQ(ring.data, old);
    }
    EXPECT_EQ(MEMM_circular_buffer_create_new(nullptr, 4), 1);
    // Must be read before the failure loop, whose runs do allocate.
    EXPECT_EQ(krevtest::alloc_calls(), 0);

    const long n = krevtest::for_each_alloc_failure([&](long k) {
        // The previous data is a stack array: overwritten, never released.
        MEMM_DATA_CIRCULAR_BUF ring{5, 2, old};
        const int status = MEMM_circular_buffer_create_new(&ring, 4);
        // Checked for success and failure alike: count and currentId are set even when the array
        // cannot be made, so a valid pointNum alone does not mean the ring is usable.
        EXPECT_EQ(ring.pointNum, 4);
        EXPECT_EQ(ring.currentId, 0);
        if (k == 0) {
            ASSERT_EQ(status, 0);
            ASSERT_NE(ring.data, nullptr);
            for (double v : slots(ring)) {
                EXPECT_SAME_BITS(v, 0.0);
            }
            // Releases the array made in this run, so that the balance checked at the end is zero
            // on both paths.
            EXPECT_EQ(MEMM_circular_buffer_delete_new(&ring), 0);
        } else {
            EXPECT_EQ(status, 3);
            // The old pointer is not kept on failure, so a caller whose ring still owned a block
            // would lose it; delete_new has to come first.
            EXPECT_EQ(ring.data, nullptr);
            // A ring left without an array refuses everything until made again.
            EXPECT_EQ(MEMM_circular_buffer_push(&ring, 1.0), 1);
            EXPECT_EQ(MEMM_circular_buffer_clear(&ring), 1);
            EXPECT_EQ(MEMM_circular_buffer_reshape(&ring), 1);
            EXPECT_EQ(MEMM_circular_buffer_init(&ring, 1.0, 0.0, nullptr, 0), 1);
            EXPECT_EQ(MEMM_circular_buffer_delete_new(&ring), 1);
            EXPECT_EQ(ring.pointNum, 4);
        }
        EXPECT_EQ(krevtest::alloc_live(), 0);
    });
    // Only the array itself is allocated; the record belongs to the caller.
    EXPECT_EQ(n, 1);
    EXPECT_EQ(old[0], kGuard);
}

TEST(CircularBuffer, DeleteEmptiesTheRecordOnceOnly)
{
    krevtest::AllocScope scope;
    MEMM_DATA_CIRCULAR_BUF ring{};
    ASSERT_EQ(MEMM_circular_buffer_create_new(&ring, 6), 0);
    ASSERT_EQ(MEMM_circular_buffer_push(&ring, 1.0), 0);
    EXPECT_EQ(MEMM_circular_buffer_delete_new(&ring), 0);
    // The record is emptied along with the release, and the null data pointer is what makes the
    // second call return 1 instead of releasing the block twice.
    EXPECT_EQ(ring.pointNum, 0);
    EXPECT_EQ(ring.currentId, 0);
    EXPECT_EQ(ring.data, nullptr);
    EXPECT_EQ(krevtest::alloc_live(), 0);
    EXPECT_EQ(MEMM_circular_buffer_delete_new(&ring), 1) << "a second delete releases nothing";
    EXPECT_EQ(MEMM_circular_buffer_delete_new(nullptr), 1);

    // A ring over a block of MEMM_buffer_create may hand it over to delete.
    auto *block = static_cast<double *>(MEMM_buffer_create(3, sizeof(double)));
    ASSERT_NE(block, nullptr);
    // The ring borrows the block, and delete_new releases whatever array the record holds, so
    // ownership passes with that call and block must not be used or deleted afterwards.
    ASSERT_EQ(MEMM_circular_buffer_create_ext(&ring, 3, block), 0);
    EXPECT_EQ(MEMM_circular_buffer_delete_new(&ring), 0);
    EXPECT_EQ(krevtest::alloc_live(), 0);
}

TEST(CircularBuffer, NullRecordOrNullDataIsRefusedAndNeverRead)
{
    // The currentId is a valid slot of a ring of four, so only the missing array can be the reason
    // for a refusal.
    MEMM_DATA_CIRCULAR_BUF noData{4, 2, nullptr};
    EXPECT_EQ(MEMM_circular_buffer_push(&noData, 1.0), 1);
    EXPECT_EQ(MEMM_circular_buffer_clear(&noData), 1);
    EXPECT_EQ(MEMM_circular_buffer_reshape(&noData), 1);
    EXPECT_EQ(MEMM_circular_buffer_delete_new(&noData), 1);
    EXPECT_EQ(noData.pointNum, 4);
    EXPECT_EQ(noData.currentId, 2) << "only init resets currentId of a record without array";
    // Reports the same status 1 as the others but still changes the record, so it has to come
    // after the checks of the unchanged fields.
    EXPECT_EQ(MEMM_circular_buffer_init(&noData, 1.0, 0.0, nullptr, 0), 1);
    EXPECT_EQ(noData.currentId, 0);

    EXPECT_EQ(MEMM_circular_buffer_push(nullptr, 1.0), 1);
    EXPECT_EQ(MEMM_circular_buffer_clear(nullptr), 1);
    EXPECT_EQ(MEMM_circular_buffer_reshape(nullptr), 1);

    EXPECT_EQ(krevtest::capture_stdout([&] { MEMM_circular_buffer_print(&noData); }), "");
    EXPECT_EQ(krevtest::capture_stdout([] { MEMM_circular_buffer_print(nullptr); }), "");
}

TEST(CircularBuffer, APushOrReshapeOutsideTheSlotsIsRefused)
{
    // A record whose currentId lies outside its slots (set by the caller) or
    // that has no slots: the slot to write does not exist.
    struct Case {
        int pointNum;
        int currentId;
        const char *what;
    } cases[] = {
        {4, 4, "currentId at pointNum"},
        {4, 9, "currentId beyond pointNum"},
        {4, -1, "negative currentId"},
        {0, 0, "no slots"},
        {-2, 0, "negative count"},
    };
    for (const Case &c : cases) {
        krevtest::AllocScope scope;
        Guarded g(4);
        for (int i = 0; i < 4; ++i) {
            // Each slot holds its own index, so the check after the calls can find both a stray
            // write of 42 and a rotation.
            g.slots()[i] = i;
        }
        // Filled in by hand, because create_ext would set currentId to 0 and refuse the counts
        // below 1.
        MEMM_DATA_CIRCULAR_BUF ring{c.pointNum, c.currentId, g.slots()};
        // For currentId 9 the slot would lie even past the back guard, so the guards could not
        // show such a write; the status and the bound test before the access are what count.
        EXPECT_EQ(MEMM_circular_buffer_push(&ring, 42.0), 2) << c.what;
        EXPECT_EQ(MEMM_circular_buffer_reshape(&ring), 2) << c.what;
        EXPECT_EQ(ring.currentId, c.currentId) << c.what;
        EXPECT_EQ(ring.pointNum, c.pointNum) << c.what;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(g.slots()[i], i) << c.what;
        }
        EXPECT_TRUE(g.guards_intact()) << c.what;
        // The bounds are judged before the reshape makes its work arrays, so a bad record costs no
        // memory.
        EXPECT_EQ(krevtest::alloc_calls(), 0) << c.what;
    }
}

TEST(CircularBuffer, APushOnARingOfOneAlwaysWritesItsOnlySlot)
{
    Guarded g(1);
    MEMM_DATA_CIRCULAR_BUF ring{};
    ASSERT_EQ(MEMM_circular_buffer_create_ext(&ring, 1, g.slots()), 0);
    for (double v : {1.0, -2.0, 3.5}) {
        EXPECT_EQ(MEMM_circular_buffer_push(&ring, v), 0);
        // The next slot is (0 + 1) mod 1 = 0, so the index never leaves the only slot and each
        // push replaces the value before it.
        EXPECT_EQ(ring.currentId, 0);
        EXPECT_EQ(g.slots()[0], v);
    }
    // currentId is 0 here, so there is nothing to rotate and the last value stays.
    EXPECT_EQ(MEMM_circular_buffer_reshape(&ring), 0);
    EXPECT_EQ(g.slots()[0], 3.5);
    EXPECT_TRUE(g.guards_intact());
}

TEST(CircularBuffer, PrintWritesTheSlotsInStorageOrder)
{
    double two[2] = {1.5, -2.0};
    MEMM_DATA_CIRCULAR_BUF ring{2, 1, two};
    // Slot 0 comes first although currentId is 1: the output follows storage, not age. Each value
    // has six decimals and a trailing space, the last one included.
    EXPECT_EQ(krevtest::capture_stdout([&] { MEMM_circular_buffer_print(&ring); }),
              "The circular buffer current ID: 1\n1.500000 -2.000000 \n");

    // Chosen for the fixed six decimals: 1e-7 is too small to show and prints as 0.000000, -0.0
    // keeps its sign, and 1234567.125 is exact in binary, so no stray digits appear.
    double five[5] = {0.0, -0.0, 1234567.125, 1e-7, -0.25};
    ring = MEMM_DATA_CIRCULAR_BUF{5, 4, five};
    EXPECT_EQ(krevtest::capture_stdout([&] { MEMM_circular_buffer_print(&ring); }),
              "The circular buffer current ID: 4\n"
              "0.000000 -0.000000 1234567.125000 0.000000 -0.250000 \n");

    // A caller's record with no slots: the header line and an empty line.
    ring = MEMM_DATA_CIRCULAR_BUF{0, 0, five};
    // The data pointer is valid and five values lie behind it, but pointNum 0 alone decides that
    // none is printed.
    EXPECT_EQ(krevtest::capture_stdout([&] { MEMM_circular_buffer_print(&ring); }),
              "The circular buffer current ID: 0\n\n");
}

} // namespace
