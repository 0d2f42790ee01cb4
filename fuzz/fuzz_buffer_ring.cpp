// SPDX-License-Identifier: BSD-3-Clause
/*
 * fuzz_buffer_ring.cpp - the buffer primitives, every module's buffer adapters
 * and the ring of doubles, driven by a sequence of operations.
 */
#include "fuzz_support.h"

#include "DSP_required_interface.h"
#include "MATH_required_interface.h"
#include "MEMM_buffer_operation.h"
#include "MEMM_circular_buf_operation.h"
#include "Orvik_required_interface.h"

#include <algorithm>
#include <memory>
#include <set>

using kfuzz::Array;
using kfuzz::Input;
using kfuzz::maybe_null;
using kfuzz::same_bits;
using kfuzz::same_value;

namespace {

// Turns the fuzzer's bytes into calls on the buffer functions and checks each status, and the
// memory the call may have touched, against rules restated here. The adapter and memm_ drivers
// work on fresh memory and carry nothing over to the next step. ring_step instead works on one
// RingState that lives for the whole input, so the ring arrives in each state through the
// operations before it. That state also keeps the true length of each block, which lets the checks
// read slots even after a step has altered the record's count by hand.
constexpr int kMaxCount = 300;

// Reads at most the first 4096 bytes, so a huge block that was granted is not walked in full. A
// block of kMaxCount doubles takes 2400 bytes and is checked completely. Zero bytes give true
// without reading p.
bool zero_filled(const void *p, size_t bytes)
{
    const unsigned char *b = static_cast<const unsigned char *>(p);
    for (size_t i = 0; i < std::min<size_t>(bytes, 4096); ++i) {
        if (b[i] != 0) return false;
    }
    return true;
}

/** A count for an adapter's create: tested there, so any int goes. */
int create_count(Input &in)
{
    switch (in.pick(4)) {
    case 0: return in.any_int();
    case 1: return in.bad_count();
    default: return in.range(1, kMaxCount);
    }
}

// The pointer starts at a local sentinel so that a refused count, which must leave it alone, can
// be told from a failed allocation, which must set it to null. A positive count may end in status
// 0 or 2, because create_count can ask for more memory than there is.
void adapter_create_delete(Input &in, int (*create)(double **, int), int (*del)(double **))
{
    double sentinel = 0.0;
    double *p = &sentinel;
    const int n = create_count(in);
    const int st = create(&p, n);
    if (n <= 0) {
        KF_CHECK(st == 1 && p == &sentinel);
        return;
    }
    KF_CHECK(st == 0 || st == 2);
    if (st == 2) {
        KF_CHECK(p == nullptr);
        KF_CHECK(del(&p) == 1);
        return;
    }
    KF_CHECK(p != nullptr && zero_filled(p, static_cast<size_t>(n) * sizeof(double)));
    if (n <= kMaxCount && n > 0) p[n - 1] = 1.0; // the whole block is ours to write
    KF_CHECK(del(&p) == 0 && p == nullptr);
    // The first delete must have nulled the caller's pointer; that is why a repeated delete
    // reports 1 instead of freeing the block twice.
    KF_CHECK(del(&p) == 1 && p == nullptr);
}

void adapter_copy(Input &in, int (*copy)(double *, double *, int))
{
    const int n = in.count(kMaxCount);
    // With a count that is not positive the arrays still get 0 to 4 elements, so there is
    // something to compare with the snapshot after the refusal.
    const size_t len = n > 0 ? static_cast<size_t>(n) : static_cast<size_t>(in.range(0, 4));
    Array<double> dest(len), src(len);
    in.fill(dest);
    in.fill(src);
    const auto before = dest.snapshot();
    double *d = maybe_null(in, dest.get());
    double *s = maybe_null(in, src.get());
    const int st = copy(d, s, n);
    // Null outranks a bad count: a null pointer together with n = 0 must give 1, not 2.
    if (d == nullptr || s == nullptr) {
        KF_CHECK(st == 1 && dest.same_as(before));
    } else if (n <= 0) {
        KF_CHECK(st == 2 && dest.same_as(before));
    } else {
        KF_CHECK(st == 0 && dest.same_as(src.snapshot()));
    }
}

void adapter_init_linear(Input &in, int (*init)(double *, double, double, int))
{
    const int n = in.count(kMaxCount);
    const size_t len = n > 0 ? static_cast<size_t>(n) : static_cast<size_t>(in.range(0, 4));
    Array<double> dest(len);
    in.fill(dest);
    const auto before = dest.snapshot();
    const double a = in.real(), s = in.real();
    double *d = maybe_null(in, dest.get());
    const int st = init(d, a, s, n);
    if (d == nullptr) {
        KF_CHECK(st == 1 && dest.same_as(before));
    } else if (n <= 0) {
        KF_CHECK(st == 2 && dest.same_as(before));
    } else {
        KF_CHECK(st == 0);
        // The expected value multiplies the step by the index instead of adding steps up, since
        // the two can round differently: from a = 0 with s = 0.1, element 10 is 1.0 by
        // multiplication but 0.9999999999999999 by ten additions.
        for (int i = 0; i < n; ++i) KF_CHECK(same_value(dest[i], a + s * static_cast<double>(i)));
    }
}

void memm_create(Input &in)
{
    unsigned int n;
    switch (in.pick(4)) {
    case 0: n = static_cast<unsigned int>(in.any_int()); break;
    case 1: n = in.u32(); break;
    default: n = static_cast<unsigned int>(in.range(0, kMaxCount)); break;
    }
    unsigned int size;
    switch (in.pick(4)) {
    case 0: size = 0; break;
    case 1: size = in.u32(); break;
    default: size = 8; break;
    }
    void *p = MEMM_buffer_create(n, size);
    // Widened before multiplying: n = 536870912 with size 8 is 4294967296 bytes, which would wrap
    // to 0 in 32 bits.
    const unsigned long long bytes = static_cast<unsigned long long>(n) * size;
    if (p != nullptr) {
        KF_CHECK(zero_filled(p, static_cast<size_t>(bytes)));
        // A product of 0 is left out because bytes - 1 would wrap round to a huge index.
        if (bytes > 0 && bytes <= 4096) static_cast<unsigned char *>(p)[bytes - 1] = 1;
    }
    // Also runs when the creation gave null, so deleting null is exercised too; the result must be
    // null in both cases.
    KF_CHECK(MEMM_buffer_delete(p) == nullptr);
}

void memm_init(Input &in)
{
    const int n = in.count(kMaxCount);
    const size_t len = n > 0 ? static_cast<size_t>(n) : static_cast<size_t>(in.range(0, 4));
    Array<double> dest(len), src(len);
    in.fill(dest);
    in.fill(src);
    const auto before = dest.snapshot();
    const double a = in.real(), s = in.real();
    const int sel = in.pick(3) == 0 ? in.any_int() : in.range(0, 3);
    double *d = maybe_null(in, dest.get());
    double *sp = maybe_null(in, src.get());
    const int st = MEMM_buffer_init(d, a, s, sp, n, sel);
    // The tests run in order of precedence, so the first fault decides the status. A null source
    // matters only for sel 2: with sel 0 or 1 it must still succeed, while sel 3 gives 4 whether
    // or not the source is null.
    int expected = 0;
    if (d == nullptr) expected = 1;
    else if (n < 1) expected = 2;
    else if (sel == 2 && sp == nullptr) expected = 3;
    else if (sel < 0 || sel > 2) expected = 4;
    KF_CHECK(st == expected);
    if (st != 0) {
        KF_CHECK(dest.same_as(before));
        return;
    }
    for (int i = 0; i < n; ++i) {
        // sel 0 fills with a constant, 1 with a ramp and 2 from the source. Constants and copies
        // involve no arithmetic and must match bit for bit.
        const double want = sel == 0 ? a : sel == 1 ? a + s * static_cast<double>(i) : src[static_cast<size_t>(i)];
        KF_CHECK(sel == 1 ? same_value(dest[i], want) : same_bits(dest[i], want));
    }
}

// ---------------------------------------------------------------------------
// The ring: one record driven through any sequence of operations. Every block
// that may become a ring's array comes from MEMM_buffer_create and is kept in
// `blocks` (with its length) until the ring's delete releases it or the input
// ends, so that create_new overwriting a record never leaks.

struct RingState {
    MEMM_DATA_CIRCULAR_BUF ring{0, 0, nullptr};
    std::vector<std::pair<double *, int>> blocks; // block, its length
    ~RingState()
    {
        // Frees from the list and not through ring.data, which may point to one of these same
        // blocks. A block that delete_new has released must already be off the list, or it would
        // be freed twice here.
        for (auto &b : blocks) MEMM_buffer_delete(b.first);
    }
    // Gives the allocated length, which can exceed the record's pointNum after a hand edit, or -1
    // for a pointer not in the list, such as null.
    int capacity_of(const double *p) const
    {
        for (const auto &b : blocks) {
            if (b.first == p) return b.second;
        }
        return -1;
    }
    // Must follow each release by the ring. The allocator may hand the same address out again, and
    // a stale entry would then make capacity_of report the old length.
    void forget(const double *p)
    {
        blocks.erase(std::remove_if(blocks.begin(), blocks.end(),
                                    [p](const std::pair<double *, int> &b) { return b.first == p; }),
                     blocks.end());
    }
};

/** The record is a ring in use whose slots all exist. */
bool in_use(const MEMM_DATA_CIRCULAR_BUF &r)
{
    return r.data != nullptr && r.pointNum >= 1 && r.currentId >= 0 && r.currentId < r.pointNum;
}

void ring_step(Input &in, RingState &s)
{
    MEMM_DATA_CIRCULAR_BUF &r = s.ring;
    MEMM_DATA_CIRCULAR_BUF *rp = maybe_null(in, &r);
    // This copy holds the old fields but shares the data pointer; the slot values need their own
    // copy below, because a call may change them in place.
    const MEMM_DATA_CIRCULAR_BUF saved = r;
    const int cap = s.capacity_of(r.data);
    const std::vector<double> slots =
        cap > 0 ? std::vector<double>(r.data, r.data + cap) : std::vector<double>();
    // Reads through the current r.data, so it is valid only after calls that leave the ring on the
    // same block. memcmp compares bits, so an unchanged NaN counts as equal.
    auto slots_same = [&]() {
        return cap <= 0 || std::memcmp(r.data, slots.data(), slots.size() * sizeof(double)) == 0;
    };

    switch (in.pick(10)) {
    case 0: { // create_new
        int n;
        switch (in.pick(5)) {
        case 0: n = in.bad_count(); break;
        case 1: n = in.pick(2) ? INT_MAX : (1 << 27); break; // cannot be had
        default: n = in.range(1, kMaxCount); break;
        }
        const int st = MEMM_circular_buffer_create_new(rp, n);
        if (rp == nullptr) {
            KF_CHECK(st == 1);
        } else if (n < 1) {
            KF_CHECK(st == 2 && std::memcmp(&r, &saved, sizeof r) == 0);
        } else if (st == 0) {
            KF_CHECK(r.pointNum == n && r.currentId == 0 && r.data != nullptr);
            KF_CHECK(zero_filled(r.data, static_cast<size_t>(n) * sizeof(double)));
            s.blocks.emplace_back(r.data, n);
        } else {
            // A failed allocation still overwrites the record: it keeps the new count with null
            // data, and the earlier block is then reachable only through the list.
            KF_CHECK(st == 3 && r.pointNum == n && r.currentId == 0 && r.data == nullptr);
        }
        break;
    }
    case 1: { // create_ext over a block of the caller (from the buffer primitives)
        const int n = in.count(kMaxCount);
        double *block = nullptr;
        if (n >= 1 && in.pick(6) != 0) {
            block = static_cast<double *>(MEMM_buffer_create(static_cast<unsigned>(n), 8));
            KF_CHECK(block != nullptr);
            for (int i = 0; i < n; ++i) block[i] = in.real();
            // Listed before the call, so the block is released at the end even if a null record
            // makes create_ext refuse it.
            s.blocks.emplace_back(block, n);
        }
        const int st = MEMM_circular_buffer_create_ext(rp, n, block);
        int expected = rp == nullptr ? 1 : n < 1 ? 2 : block == nullptr ? 3 : 0;
        KF_CHECK(st == expected);
        if (st == 0) {
            KF_CHECK(r.pointNum == n && r.currentId == 0 && r.data == block);
        } else if (rp != nullptr) {
            KF_CHECK(std::memcmp(&r, &saved, sizeof r) == 0);
        }
        break;
    }
    case 2: { // delete_new
        const int st = MEMM_circular_buffer_delete_new(rp);
        if (rp == nullptr || saved.data == nullptr) {
            KF_CHECK(st == 1);
        } else {
            KF_CHECK(st == 0 && r.pointNum == 0 && r.currentId == 0 && r.data == nullptr);
            // Uses the saved pointer because the delete has just nulled r.data.
            s.forget(saved.data);
        }
        break;
    }
    case 3: { // init
        const double a = in.real(), step = in.real();
        const int sel = in.pick(3) == 0 ? in.any_int() : in.range(0, 3);
        // The source needs pointNum elements, since sel 2 reads that many. If the count is invalid
        // or there is no block, one element is enough, as the call must refuse before copying.
        const size_t srcLen = r.pointNum > 0 && r.pointNum <= cap ? static_cast<size_t>(r.pointNum) : 1;
        Array<double> src(srcLen);
        in.fill(src);
        double *sp = maybe_null(in, src.get());
        const int st = MEMM_circular_buffer_init(rp, a, step, sp, sel);
        int expected = 0;
        if (rp == nullptr || saved.data == nullptr) expected = 1;
        else if (saved.pointNum < 1) expected = 2;
        else if (sel == 2 && sp == nullptr) expected = 3;
        else if (sel < 0 || sel > 2) expected = 4;
        KF_CHECK(st == expected);
        // The index returns to 0 even when the call is refused: sel 3 yields status 4 with the
        // slots untouched but currentId reset.
        if (rp != nullptr) KF_CHECK(r.currentId == 0);
        if (st != 0) {
            KF_CHECK(slots_same());
        } else {
            for (int i = 0; i < r.pointNum; ++i) {
                const double want = sel == 0 ? a : sel == 1 ? a + step * static_cast<double>(i) : src[static_cast<size_t>(i)];
                KF_CHECK(sel == 1 ? same_value(r.data[i], want) : same_bits(r.data[i], want));
            }
        }
        break;
    }
    case 4: { // clear
        const int st = MEMM_circular_buffer_clear(rp);
        if (rp == nullptr || saved.data == nullptr) {
            KF_CHECK(st == 1);
        } else {
            // Unlike init, clear keeps the index, and it reports success even if the count was
            // made invalid by hand.
            KF_CHECK(st == 0 && r.currentId == saved.currentId);
            for (int i = 0; i < r.pointNum; ++i) KF_CHECK(same_bits(r.data[i], 0.0));
        }
        break;
    }
    case 5: { // push
        const double v = in.real();
        const int st = MEMM_circular_buffer_push(rp, v);
        if (rp == nullptr || saved.data == nullptr) {
            KF_CHECK(st == 1 && slots_same());
        } else if (!in_use(saved)) {
            KF_CHECK(st == 2 && slots_same() && r.currentId == saved.currentId);
        } else {
            KF_CHECK(st == 0 && same_bits(r.data[saved.currentId], v));
            // The value lands in the slot at the old index, which then advances and wraps: with
            // pointNum 4 and currentId 3, slot 3 is written and the index becomes 0.
            KF_CHECK(r.currentId == (saved.currentId + 1 == saved.pointNum ? 0 : saved.currentId + 1));
        }
        break;
    }
    case 6: { // reshape
        const int st = MEMM_circular_buffer_reshape(rp);
        if (rp == nullptr || saved.data == nullptr) {
            KF_CHECK(st == 1);
        } else if (!in_use(saved)) {
            KF_CHECK(st == 2 && slots_same() && r.currentId == saved.currentId);
        } else if (st == 0) {
            KF_CHECK(r.currentId == 0);
            // The slot at the old index must move to the front, with the rest following in ring
            // order: pointNum 4, currentId 1 and slots d, a, b, c become a, b, c, d. The modulus
            // is the record's count, not the block's length.
            for (int k = 0; k < r.pointNum; ++k) {
                KF_CHECK(same_bits(r.data[k], slots[static_cast<size_t>((saved.currentId + k) % saved.pointNum)]));
            }
        } else {
            KF_CHECK(st == 3 && slots_same() && r.currentId == saved.currentId);
        }
        break;
    }
    case 7: // print
        MEMM_circular_buffer_print(rp);
        break;
    case 8: { // a caller that sets currentId by hand, to anything
        // An index outside 0 to pointNum - 1 makes push and reshape return 2 until another
        // operation brings it back into range.
        r.currentId = in.any_int();
        break;
    }
    default: { // a caller that shrinks the ring's count by hand, or makes it invalid
        // The count may shrink or grow again, but never beyond the real block, since ring calls
        // would then run past its end.
        if (cap > 0 && in.flag()) r.pointNum = in.range(1, cap);
        else if (in.flag()) r.pointNum = in.bad_count();
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    kfuzz::quiet_stdout();
    return 0;
}

// Input and ring are locals, so each run starts from an empty ring and a failure can be replayed
// from its bytes alone. The ring's destructor releases the remaining blocks on return.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Input in(data, size);
    RingState ring;
    return kfuzz::run_steps(in, 64, [&] {
        switch (in.pick(12)) {
        case 0: memm_create(in); break;
        case 1: memm_init(in); break;
        case 2: adapter_create_delete(in, MATH_buffer_create, MATH_buffer_delete); break;
        case 3: adapter_create_delete(in, DSP_buffer_create, DSP_buffer_delete); break;
        case 4: adapter_create_delete(in, Orvik_common_buffer_create, Orvik_common_buffer_delete); break;
        case 5: adapter_copy(in, MATH_buffer_copy); break;
        case 6: adapter_copy(in, DSP_buffer_copy); break;
        case 7: adapter_copy(in, Orvik_common_buffer_copy); break;
        case 8: adapter_init_linear(in, MATH_buffer_init_linear); break;
        case 9: adapter_init_linear(in, Orvik_common_buffer_init_linear); break;
        default: ring_step(in, ring); break;
        }
    });
}
