// SPDX-License-Identifier: BSD-3-Clause
/*
 * fuzz_matrix_solver.cpp - matrices (make, wrap, element access, copy,
 * transpose, sum, product, row swap, print), the LU decomposition and the
 * linear equation solver, in both storage orders and with any int as the
 * order a C caller may store.
 */
#include "fuzz_support.h"

#include "MATH_linear_equations.h"
#include "MATH_matrix_computation.h"

#include <memory>

using kfuzz::Array;
using kfuzz::Input;
using kfuzz::maybe_null;
using kfuzz::same_bits;
using kfuzz::same_value;

namespace {

constexpr int kMaxDim = 12;

// The order is read and written as raw int bytes because a C caller may store any int there, and
// loading a value outside the enum's range through the enum type is undefined in C++.
int order_of(const MATH_DATA_MATRIX &m)
{
    int o;
    std::memcpy(&o, &m.majorDim, sizeof o);
    return o;
}

void set_order(MATH_DATA_MATRIX &m, int o)
{
    std::memcpy(&m.majorDim, &o, sizeof o);
}

int any_order(Input &in)
{
    return in.pick(4) == 0 ? in.any_int() : in.range(0, 1);
}

// Any order other than MAJOR_COL counts as row-major. For element (1, 2) of a 3 x 4 matrix the
// index is 2 x 3 + 1 = 7 by columns and 1 x 4 + 2 = 6 by rows.
size_t at(const MATH_DATA_MATRIX &m, int r, int c)
{
    return order_of(m) == MAJOR_COL ? static_cast<size_t>(c) * static_cast<size_t>(m.rowNum) + static_cast<size_t>(r)
                                    : static_cast<size_t>(r) * static_cast<size_t>(m.colNum) + static_cast<size_t>(c);
}

/** A matrix over an array of exactly rows x cols doubles, in any order. */
struct Mat {
    // buf owns the storage and m.data merely points into it, so a test may null or alter the
    // header and still inspect the array; header copies must not be used after the Mat is gone.
    std::unique_ptr<Array<double>> buf;
    MATH_DATA_MATRIX m;
    Mat(Input &in, int rows, int cols, bool tame = false)
        : buf(new Array<double>(static_cast<size_t>(rows) * static_cast<size_t>(cols)))
    {
        if (tame) in.fill_mixed(*buf); else in.fill(*buf);
        m.rowNum = rows;
        m.colNum = cols;
        set_order(m, any_order(in));
        m.data = buf->get();
    }
};

/** Dimensions that an array is made for (1 .. kMaxDim). */
int dim(Input &in) { return in.range(1, kMaxDim); }

/** A count for a function that tests it before touching the array. */
int tested_dim(Input &in)
{
    switch (in.pick(6)) {
    case 0: return in.bad_count();
    case 1: return in.any_int();
    // 46341 squared is 2147488281, just over INT_MAX, and 65536 squared is 2^32, which wraps to 0
    // in 32 bits: both would break a size computed in int.
    case 2: return in.pick(3) == 0 ? 46341 : in.pick(2) ? 65536 : INT_MAX;
    default: return dim(in);
    }
}

void create_delete(Input &in)
{
    double sentinel = 0;
    MATH_DATA_MATRIX m{7, 9, MAJOR_ROW, &sentinel};
    const MATH_DATA_MATRIX saved = m;
    const int r = tested_dim(in), c = tested_dim(in);
    MATH_DATA_MATRIX *mp = maybe_null(in, &m);
    const int st = MATH_matrix_create_new(mp, r, c);
    if (mp == nullptr) {
        KF_CHECK(st == 1);
        return;
    }
    if (r <= 0 || c <= 0) {
        KF_CHECK(st == 2 && std::memcmp(&m, &saved, sizeof m) == 0);
        return;
    }
    if (st != 0) {
        KF_CHECK(st == 3 && std::memcmp(&m, &saved, sizeof m) == 0);
        KF_CHECK(static_cast<long long>(r) * c > 1000000); // only a block too large fails here
        return;
    }
    KF_CHECK(m.rowNum == r && m.colNum == c && order_of(m) == MAJOR_COL && m.data != nullptr);
    const long long n = static_cast<long long>(r) * c;
    // New storage must be zero-filled; at most 4096 elements are looked at, which bounds the time
    // spent on a large block.
    for (long long i = 0; i < std::min<long long>(n, 4096); ++i) KF_CHECK(same_bits(m.data[i], 0.0));
    if (in.flag()) {
        const int o = any_order(in);
        set_order(m, o);
        KF_CHECK(MATH_matrix_delete_new(&m) == 0 && order_of(m) == o);
    } else {
        KF_CHECK(MATH_matrix_delete_new(&m) == 0);
    }
    KF_CHECK(m.rowNum == 0 && m.colNum == 0 && m.data == nullptr);
    // The first deletion clears the pointer, so a repeated one finds nothing to free and reports
    // 2.
    KF_CHECK(MATH_matrix_delete_new(&m) == 2);
    KF_CHECK(MATH_matrix_delete_new(nullptr) == 1);
}

void create_ext_init(Input &in)
{
    const int r = in.pick(4) == 0 ? in.bad_count() : dim(in);
    const int c = in.pick(4) == 0 ? in.bad_count() : dim(in);
    Array<double> buf(r > 0 && c > 0 ? static_cast<size_t>(r) * static_cast<size_t>(c) : 1);
    double sentinel = 0;
    MATH_DATA_MATRIX m{3, 4, MAJOR_ROW, &sentinel};
    const MATH_DATA_MATRIX saved = m;
    MATH_DATA_MATRIX *mp = maybe_null(in, &m);
    double *b = maybe_null(in, buf.get());
    const int st = MATH_matrix_create_ext(mp, r, c, b);
    // Null pointers are tested before the counts, so a null with a bad count gives 1, not 2.
    if (mp == nullptr || b == nullptr) {
        KF_CHECK(st == 1);
    } else if (r <= 0 || c <= 0) {
        KF_CHECK(st == 2);
    } else {
        KF_CHECK(st == 0 && m.rowNum == r && m.colNum == c && order_of(m) == MAJOR_COL && m.data == b);
    }
    if (st != 0 && mp != nullptr) KF_CHECK(std::memcmp(&m, &saved, sizeof m) == 0);
    const int o = order_of(m);
    // After a failed wrap m.data still points at the local sentinel, so init must just drop the
    // pointer and not free it. It keeps the order.
    KF_CHECK(MATH_matrix_init(mp) == (mp == nullptr ? 1 : 0));
    if (mp != nullptr) KF_CHECK(m.rowNum == 0 && m.colNum == 0 && m.data == nullptr && order_of(m) == o);
}

void elements(Input &in)
{
    Mat a(in, dim(in), dim(in));
    for (int k = 0; k < 8 && !in.empty(); ++k) {
        const int r = in.range(0, a.m.rowNum - 1), c = in.range(0, a.m.colNum - 1);
        const double v = in.real();
        MATH_matrix_set_element(&a.m, r, c, v);
        // The setter is checked in the raw array at the expected index, and then the getter, so
        // that two matching index errors cannot hide each other.
        KF_CHECK(same_bits((*a.buf)[at(a.m, r, c)], v));
        KF_CHECK(same_bits(MATH_matrix_get_element(&a.m, r, c), v));
    }
}

void copy(Input &in)
{
    const int r = dim(in), c = dim(in);
    Mat src(in, r, c);
    const bool sameShape = in.pick(4) != 0;
    const int dr = sameShape ? r : dim(in), dc = sameShape ? c : dim(in);
    Mat dst(in, dr, dc);
    if (in.pick(6) == 0) { // counts that are refused, with the arrays as they are
        const int bad = in.bad_count();
        src.m.rowNum = dst.m.rowNum = bad;
        if (in.flag()) src.m.colNum = dst.m.colNum = in.bad_count();
    }
    const auto before = dst.buf->snapshot();
    const int dorder = order_of(dst.m);
    MATH_DATA_MATRIX *dp = maybe_null(in, &dst.m);
    MATH_DATA_MATRIX *sp = in.pick(10) == 0 ? dp : maybe_null(in, &src.m);
    if (dp != nullptr && in.pick(10) == 0) dst.m.data = nullptr;
    const int st = MATH_matrix_copy(dp, sp);
    // Status 1 for nulls comes first, 2 for unequal shapes next and 3 for counts last; a copy onto
    // itself is allowed.
    if (dp == nullptr || sp == nullptr || dst.m.data == nullptr || sp->data == nullptr) {
        KF_CHECK(st == 1 && dst.buf->same_as(before) && order_of(dst.m) == dorder);
        return;
    }
    if (dp->rowNum != sp->rowNum || dp->colNum != sp->colNum) {
        KF_CHECK(st == 2 && dst.buf->same_as(before) && order_of(dst.m) == dorder);
        return;
    }
    // The order is taken over from the source even when the counts are then refused with 3, so
    // this stands before the test on the counts.
    KF_CHECK(order_of(dst.m) == order_of(sp == dp ? dst.m : src.m));
    if (dp->rowNum <= 0 || dp->colNum <= 0) {
        KF_CHECK(st == 3 && dst.buf->same_as(before));
        return;
    }
    // With the order taken over as well, the two arrays must match element by element in storage,
    // not just by row and column.
    KF_CHECK(st == 0 && (sp == dp || dst.buf->same_as(src.buf->snapshot())));
}

// The transpose moves no data: the counts are swapped, the order is flipped and the storage stays
// shared. A null output pointer, or one equal to the input, means that the input header itself is
// changed.
void transpose(Input &in)
{
    Mat a(in, dim(in), dim(in));
    MATH_DATA_MATRIX out{0, 0, MAJOR_COL, nullptr};
    const MATH_DATA_MATRIX saved = a.m;
    MATH_DATA_MATRIX *ap = maybe_null(in, &a.m);
    if (ap != nullptr && in.pick(8) == 0) a.m.data = nullptr;
    MATH_DATA_MATRIX *op = in.pick(3) == 0 ? nullptr : in.flag() ? &out : ap;
    const int st = MATH_matrix_transpose(ap, op);
    if (ap == nullptr || a.m.data == nullptr) {
        KF_CHECK(st == 1);
        return;
    }
    KF_CHECK(st == 0);
    const MATH_DATA_MATRIX &t = op == &out ? out : a.m;
    KF_CHECK(t.rowNum == saved.colNum && t.colNum == saved.rowNum && t.data == saved.data);
    KF_CHECK(order_of(t) == (order_of(saved) == MAJOR_COL ? MAJOR_ROW : MAJOR_COL));
    // Both headers look at the same storage. Element (0, 2) of a 2 x 3 column-major matrix is at 2
    // x 2 + 0 = 4, and (2, 0) of its 3 x 2 row-major transpose is at 2 x 2 + 0 = 4 too.
    for (int r = 0; r < t.rowNum; ++r)
        for (int c = 0; c < t.colNum; ++c)
            KF_CHECK(same_bits(MATH_matrix_get_element(&t, r, c), MATH_matrix_get_element(&saved, c, r)));
}

void add_mul(Input &in, bool mul)
{
    const int r = dim(in), k = dim(in);
    const int c = mul ? dim(in) : k;
    Mat a(in, r, k), b(in, mul ? (in.pick(6) == 0 ? dim(in) : k) : (in.pick(6) == 0 ? dim(in) : r),
                       mul ? c : (in.pick(6) == 0 ? dim(in) : k));
    Mat o(in, r, c);
    MATH_DATA_MATRIX *op = &o.m;
    Array<double> *ob = o.buf.get();
    // The sum may be written over its first operand, or over the second when
    // that is stored in the first's order.
    if (!mul && in.pick(4) == 0) {
        if (in.flag()) {
            op = &a.m;
            ob = a.buf.get();
        } else if (b.m.rowNum == r && b.m.colNum == k &&
                   (order_of(b.m) == MAJOR_COL) == (order_of(a.m) == MAJOR_COL)) {
            op = &b.m;
            ob = b.buf.get();
        }
    }
    // The output may be one of the operands, so headers and values are saved before the call and
    // the expected results are computed from these.
    const MATH_DATA_MATRIX A = a.m, B = b.m;
    const auto av = a.buf->snapshot(), bv = b.buf->snapshot();
    const auto before = ob->snapshot();
    MATH_DATA_MATRIX *ap = maybe_null(in, &a.m);
    MATH_DATA_MATRIX *bp = maybe_null(in, &b.m);
    // op may become null here, but ob keeps pointing at the intended array, so the check that
    // nothing was written still has its target.
    op = maybe_null(in, op);
    const int st = mul ? MATH_matrix_mul(ap, bp, op) : MATH_matrix_add(ap, bp, op);
    if (ap == nullptr || bp == nullptr || op == nullptr) {
        KF_CHECK(st == 1 && ob->same_as(before));
        return;
    }
    const bool fits = mul ? A.colNum == B.rowNum : (A.rowNum == B.rowNum && A.colNum == B.colNum);
    if (!fits) {
        KF_CHECK(st == 2 && ob->same_as(before));
        return;
    }
    KF_CHECK(st == 0);
    KF_CHECK(op->rowNum == A.rowNum && op->colNum == (mul ? B.colNum : A.colNum));
    // Just column-major or not is compared, since every other int stands for row-major and A's
    // exact value need not come back.
    KF_CHECK((order_of(*op) == MAJOR_COL) == (order_of(A) == MAJOR_COL));
    MATH_DATA_MATRIX Av = A, Bv = B;
    Av.data = const_cast<double *>(av.data());
    Bv.data = const_cast<double *>(bv.data());
    for (int i = 0; i < op->rowNum; ++i) {
        for (int j = 0; j < op->colNum; ++j) {
            double want;
            if (mul) {
                // The terms are added from 0.0 in rising q, since rounding depends on the order of
                // the additions.
                want = 0.0;
                for (int q = 0; q < A.colNum; ++q)
                    want += MATH_matrix_get_element(&Av, i, q) * MATH_matrix_get_element(&Bv, q, j);
            } else {
                want = MATH_matrix_get_element(&Av, i, j) + MATH_matrix_get_element(&Bv, i, j);
            }
            KF_CHECK(same_value(MATH_matrix_get_element(op, i, j), want));
        }
    }
}

void swap_row(Input &in)
{
    Mat a(in, dim(in), dim(in));
    // The range reaches one row past either end: with 3 rows, -1 and 3 are refused with 2, and 0
    // .. 2 are accepted.
    const int r1 = in.pick(3) == 0 ? in.any_int() : in.range(-1, a.m.rowNum);
    const int r2 = in.pick(3) == 0 ? in.any_int() : in.range(-1, a.m.rowNum);
    const MATH_DATA_MATRIX saved = a.m;
    const auto before = a.buf->snapshot();
    MATH_DATA_MATRIX *ap = maybe_null(in, &a.m);
    const bool noData = ap != nullptr && in.pick(10) == 0;
    if (noData) a.m.data = nullptr;
    const int st = MATH_matrix_swap_row(ap, r1, r2);
    // The pointer is put back before any comparison because the element reads below go through
    // a.m.
    a.m.data = saved.data;
    if (ap == nullptr || noData) {
        KF_CHECK(st == 1 && a.buf->same_as(before));
        return;
    }
    if (r1 < 0 || r1 >= saved.rowNum || r2 < 0 || r2 >= saved.rowNum) {
        KF_CHECK(st == 2 && a.buf->same_as(before));
        return;
    }
    KF_CHECK(st == 0);
    MATH_DATA_MATRIX old = saved;
    old.data = const_cast<double *>(before.data());
    for (int c = 0; c < saved.colNum; ++c) {
        KF_CHECK(same_bits(MATH_matrix_get_element(&a.m, r1, c), MATH_matrix_get_element(&old, r2, c)));
        KF_CHECK(same_bits(MATH_matrix_get_element(&a.m, r2, c), MATH_matrix_get_element(&old, r1, c)));
    }
}

void lu(Input &in)
{
    const int n = dim(in);
    const int rows = in.pick(4) == 0 ? in.range(1, kMaxDim + 2) : n;
    Mat a(in, rows, n, in.flag());
    if (in.pick(6) == 0) { // a zero row
        const int z = in.range(0, rows - 1);
        // at() needs the true counts, so the row is cleared before colNum may be spoiled further
        // down.
        for (int c = 0; c < n; ++c) (*a.buf)[at(a.m, z, c)] = 0.0;
    }
    Array<int> perm(static_cast<size_t>(n));
    // -7 can be no row index, so entries still holding it show that a status 3 left the
    // permutation alone.
    for (int j = 0; j < n; ++j) perm[static_cast<size_t>(j)] = -7;
    const auto before = a.buf->snapshot();
    MATH_DATA_MATRIX *ap = maybe_null(in, &a.m);
    int *pp = maybe_null(in, perm.get());
    if (ap != nullptr && in.pick(10) == 0) a.m.colNum = in.bad_count();
    const int st = MATH_matrix_LU_decomp(ap, pp);
    if (ap == nullptr || pp == nullptr) {
        KF_CHECK(st == 1 && a.buf->same_as(before));
        return;
    }
    if (a.m.colNum <= 0 || rows < n) {
        KF_CHECK(st == 2 && a.buf->same_as(before));
        return;
    }
    KF_CHECK(st == 0 || st == 3);
    if (st == 3) {
        KF_CHECK(a.buf->same_as(before));
        for (int j = 0; j < n; ++j) KF_CHECK(perm[static_cast<size_t>(j)] == -7);
        return;
    }
    // Entry j must lie in j .. n-1, even with more rows than columns: for n = 3 the last entry can
    // be nothing but 2.
    for (int j = 0; j < n; ++j) KF_CHECK(perm[static_cast<size_t>(j)] >= j && perm[static_cast<size_t>(j)] < n);
}

void solve(Input &in)
{
    const int n = dim(in);
    const int m = in.pick(3) == 0 ? dim(in) : n;
    Mat a(in, m, n, in.flag());
    Array<double> b(static_cast<size_t>(m)), x(static_cast<size_t>(n));
    in.fill_mixed(b);
    in.fill(x);
    const auto av = a.buf->snapshot();
    // This is taken before x may be overwritten with b, so it describes x in the case where the
    // two are separate.
    const auto xv = x.snapshot();
    MATH_DATA_MATRIX *ap = maybe_null(in, &a.m);
    const double *bp = maybe_null(in, b.get());
    double *xp = maybe_null(in, x.get());
    if (m == n && bp != nullptr && xp != nullptr && in.pick(4) == 0) {
        // x may be b itself for a square system.
        for (int i = 0; i < n; ++i) x[static_cast<size_t>(i)] = b[static_cast<size_t>(i)];
        bp = xp;
    }
    if (ap != nullptr && in.pick(10) == 0) {
        if (in.flag()) a.m.rowNum = in.bad_count(); else a.m.colNum = in.bad_count();
    }
    if (ap != nullptr && in.pick(12) == 0) a.m.data = nullptr;
    // The header is kept as passed, so the conditions below do not depend on what the solver does
    // to it.
    const MATH_DATA_MATRIX hdr = a.m;
    const int st = MATH_linear_equations_solver(ap, bp, xp);
    // The status is 0 even for null or unusable arguments; what marks those cases is that nothing
    // is written.
    KF_CHECK(st == 0); // every work array here is small enough to be had
    if (ap == nullptr || bp == nullptr || xp == nullptr || hdr.data == nullptr || hdr.rowNum < 1 ||
        hdr.colNum < 1) {
        KF_CHECK(a.buf->same_as(av));
        // When x doubles as b, the test itself has changed x since the snapshot, so the comparison
        // is left out.
        if (bp != xp) KF_CHECK(x.same_as(xv));
        return;
    }
    if (m != n) KF_CHECK(a.buf->same_as(av)); // only read
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Without this the matrix print would write to standard output on many runs.
    kfuzz::quiet_stdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Input in(data, size);
    return kfuzz::run_steps(in, 8, [&] {
        switch (in.pick(11)) {
        case 0: create_delete(in); break;
        case 1: create_ext_init(in); break;
        case 2: elements(in); break;
        case 3: copy(in); break;
        case 4: transpose(in); break;
        case 5: add_mul(in, false); break;
        case 6: add_mul(in, true); break;
        case 7: swap_row(in); break;
        case 8: {
            Mat a(in, dim(in), dim(in));
            MATH_DATA_MATRIX *ap = maybe_null(in, &a.m);
            if (ap != nullptr && in.pick(6) == 0) a.m.data = nullptr;
            // The print returns nothing that is checked; the test is that it copes with a null
            // header, null data and any order.
            MATH_matrix_print(ap);
            break;
        }
        case 9: lu(in); break;
        default: solve(in); break;
        }
    });
}
