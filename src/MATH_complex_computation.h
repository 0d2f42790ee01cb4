/* SPDX-License-Identifier: BSD-3-Clause */
/**
 * @file MATH_complex_computation.h
 * @brief Complex vectors in I/Q or amplitude/phase form.
 *
 * A complex vector is a run of pointNum points held in two parallel arrays of
 * doubles: real and imaginary parts (MODE_IQ) or amplitudes and phases in
 * radians (MODE_AP). Point i is (real_amp[i], imag_pha[i]).
 *
 * Ownership: the caller owns the record itself, always. A record filled by
 * MATH_complex_create_new owns its two heap arrays until
 * MATH_complex_delete_new releases them. A record filled by
 * MATH_complex_create_ext only points at the caller's arrays (nothing copied,
 * nothing owned); it must not be given to MATH_complex_delete_new unless its
 * arrays came from the buffer primitives (MEMM_buffer_create or a module's
 * buffer create). No other operation allocates or releases anything.
 *
 * The two-operand operations MATH_complex_add, _sub, _mul and _div share one
 * sequence of steps:
 *  1. 1 when inputData1, inputData2, one of their four arrays or (when result
 *     is given) one of result's arrays is null; nothing has been changed.
 *  2. Both operands are converted to MODE_IQ in place (MATH_complex_orthogonal),
 *     the first and then the second; they stay so whatever follows.
 *  3. When result is given it receives the first operand's pointNum and mode
 *     (MODE_IQ); when result is null the first operand receives the result.
 *  4. 2 when the counts differ and the second operand does not hold exactly one
 *     point; the conversions and the result header of steps 2 and 3 remain.
 *  5. Point i of the first operand is combined with point i of the second, or
 *     with its only point when it holds one (broadcast). Nothing is computed
 *     when the first operand's pointNum <= 0.
 * All values of a point are read before its result is stored, so the result
 * arrays may be the first operand's arrays, or, point by point, the second's.
 * The result record itself must not be the second operand's record. The
 * result arrays must hold the first operand's pointNum points.
 *
 * Reentrant on distinct records; calls that touch the same record must not
 * overlap (the two-operand operations rewrite their operands).
 */
#ifndef MATH_COMPLEX_COMPUTATION_H
#define MATH_COMPLEX_COMPUTATION_H

#include <stdint.h>

#include "krevlin_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/** Form in which a complex vector's two arrays hold its points. */
typedef enum MATH_ENUM_COMPLEX_MODE {
    MODE_IQ = 0, /**< real_amp holds real parts (I), imag_pha imaginary parts (Q) */
    MODE_AP = 1  /**< real_amp holds amplitudes, imag_pha phases in radians */
} MATH_ENUM_COMPLEX_MODE;

/** A complex vector of pointNum points in two parallel arrays. */
typedef struct MATH_DATA_COMPLEX {
    int32_t pointNum;            /**< number of points; each array holds at least this many */
    MATH_ENUM_COMPLEX_MODE mode; /**< form of the two arrays (a 32-bit integer) */
    double *real_amp;            /**< I values (MODE_IQ) or amplitudes (MODE_AP) */
    double *imag_pha;            /**< Q values (MODE_IQ) or phases in radians (MODE_AP) */
} MATH_DATA_COMPLEX;

/**
 * Make a vector of pointNum zero points on the heap.
 * Makes the real_amp array and then the imag_pha array, each of pointNum
 * zero-filled doubles, through MATH_buffer_create. What the record held before
 * is not released.
 * @param[out] data      the record; on success pointNum, mode and the two new
 *                       arrays are stored in it and it owns the arrays until
 *                       MATH_complex_delete_new
 * @param[in]  pointNum  number of points, >= 1
 * @param[in]  mode      MODE_IQ or MODE_AP, stored as given
 * @return 0 made; 1 data is null; 2 pointNum <= 0; 3 an array cannot be made
 *         (an array already made is released again). On every failure the
 *         record is left unchanged and nothing stays allocated.
 */
KREVLIN_API int MATH_complex_create_new(MATH_DATA_COMPLEX *data, int pointNum,
                                        MATH_ENUM_COMPLEX_MODE mode) KREVLIN_NOEXCEPT;

/**
 * Release the arrays of a vector made by MATH_complex_create_new.
 * Releases real_amp and then imag_pha through MATH_buffer_delete, which clears
 * each pointer, and sets pointNum to 0; mode is left as it was. When both
 * fields point at the same block it is released once and both are cleared.
 * @param[in,out] data  the record
 * @return 0 released; 1 data is null; 2 one of the two arrays was already
 *         absent (the other is still released and every field set as above)
 */
KREVLIN_API int MATH_complex_delete_new(MATH_DATA_COMPLEX *data) KREVLIN_NOEXCEPT;

/**
 * Point a record at two arrays that the caller provides, without copying them
 * and without taking ownership; the record is valid as long as the arrays.
 * @param[out] data          the record
 * @param[in]  real_amp_Buf  pointNum I values or amplitudes
 * @param[in]  imag_pha_Buf  pointNum Q values or phases (radians)
 * @param[in]  pointNum      number of points, >= 1
 * @param[in]  mode          form of the two arrays, MODE_IQ or MODE_AP
 * @return 0 stored; 1 data, real_amp_Buf or imag_pha_Buf is null; 2 pointNum <= 0.
 *         Nothing is written on failure.
 */
KREVLIN_API int MATH_complex_create_ext(MATH_DATA_COMPLEX *data, double *real_amp_Buf,
                                        double *imag_pha_Buf, int pointNum,
                                        MATH_ENUM_COMPLEX_MODE mode) KREVLIN_NOEXCEPT;

/**
 * Set point id of a vector from a point given in either form.
 * A point given in the record's form is stored unchanged. A point given as
 * I/Q into an A/P record is stored as amplitude sqrt(I*I + Q*Q) and phase
 * MATH_norm_phase(I, Q); a point given as A/P into an I/Q record is stored as
 * (A*cos(P), A*sin(P)). Phases are stored as they come, without wrapping. The
 * record's mode never changes.
 * @param[in,out] data           the record; only point id is written
 * @param[in]     id             index of the point, 0 <= id < data->pointNum
 * @param[in]     mode           form of the given point, MODE_IQ or MODE_AP
 * @param[in]     real_amp_Data  I, or amplitude
 * @param[in]     imag_pha_Data  Q, or phase in radians
 * @return 0 set; 1 data or one of its arrays is null; 2 id < 0 or
 *         id >= data->pointNum. Nothing is written on failure.
 */
KREVLIN_API int MATH_complex_set_element(MATH_DATA_COMPLEX *data, int id,
                                         MATH_ENUM_COMPLEX_MODE mode, double real_amp_Data,
                                         double imag_pha_Data) KREVLIN_NOEXCEPT;

/**
 * Convert a vector to amplitude/phase in place.
 * An A/P record is left as it is. Otherwise the mode becomes MODE_AP (also
 * when pointNum <= 0) and each point (I, Q) becomes (sqrt(I*I + Q*Q),
 * MATH_norm_phase(I, Q)), the phase in [-pi, pi].
 * @param[in,out] inputData  the record
 * @return 0 converted (or already A/P); 1 the record or either array is null
 *         (nothing changed)
 */
KREVLIN_API int MATH_complex_polar(MATH_DATA_COMPLEX *inputData) KREVLIN_NOEXCEPT;

/**
 * Convert a vector to I/Q in place.
 * An I/Q record is left as it is. Otherwise the mode becomes MODE_IQ (also
 * when pointNum <= 0) and each point (A, P) becomes (A*cos(P), A*sin(P)).
 * @param[in,out] inputData  the record
 * @return 0 converted (or already I/Q); 1 the record or either array is null
 *         (nothing changed)
 */
KREVLIN_API int MATH_complex_orthogonal(MATH_DATA_COMPLEX *inputData) KREVLIN_NOEXCEPT;

/**
 * Multiply every point by a real factor.
 * In MODE_IQ both values are multiplied by factor; in MODE_AP the amplitude is
 * multiplied and the phase copied unchanged (a negative factor gives a
 * negative amplitude, the phase is not turned).
 * @param[in,out] inputData  the vector; receives the result when result is null
 * @param[in]     factor     the real factor
 * @param[out]    result     null, or a record whose arrays hold
 *                           inputData->pointNum points: it receives the
 *                           input's pointNum and mode and the scaled points.
 *                           Its arrays may be the input's arrays.
 * @return 0 done (nothing to compute when pointNum <= 0); 1 inputData, one of
 *         its arrays, or (when result is given) one of result's arrays is null
 *         (nothing changed)
 */
KREVLIN_API int MATH_complex_scale(MATH_DATA_COMPLEX *inputData, double factor,
                                   MATH_DATA_COMPLEX *result) KREVLIN_NOEXCEPT;

/**
 * Complex conjugate of every point: the first value is copied and the second
 * negated, in either mode (in MODE_AP the phase is negated).
 * @param[in,out] inputData  the vector; receives the result when result is null
 * @param[out]    result     null, or a record whose arrays hold
 *                           inputData->pointNum points: it receives the
 *                           input's pointNum and mode and the conjugates.
 *                           Its arrays may be the input's arrays.
 * @return 0 done (nothing to compute when pointNum <= 0); 1 inputData, one of
 *         its arrays, or (when result is given) one of result's arrays is null
 *         (nothing changed)
 */
KREVLIN_API int MATH_complex_conj(MATH_DATA_COMPLEX *inputData,
                                  MATH_DATA_COMPLEX *result) KREVLIN_NOEXCEPT;

/**
 * Point-wise sum: result = inputData1 + inputData2 (f + a, g + b), by the
 * steps of the two-operand operations in the file's description.
 * @param[in,out] inputData1  first operand, pointNum n; converted to MODE_IQ
 * @param[in,out] inputData2  second operand, n points or one point; converted to MODE_IQ
 * @param[out]    result      null (inputData1 receives the sum) or a record with room
 *                            for n points; receives n, MODE_IQ and the sum
 * @return 0 done; 1 a record or array is null (nothing changed); 2 the counts do not
 *         fit (operands converted and result header written)
 */
KREVLIN_API int MATH_complex_add(MATH_DATA_COMPLEX *inputData1, MATH_DATA_COMPLEX *inputData2,
                                 MATH_DATA_COMPLEX *result) KREVLIN_NOEXCEPT;

/**
 * Point-wise difference: result = inputData1 - inputData2 (f - a, g - b), by
 * the steps of the two-operand operations in the file's description.
 * @param[in,out] inputData1  first operand, pointNum n; converted to MODE_IQ
 * @param[in,out] inputData2  second operand, n points or one point; converted to MODE_IQ
 * @param[out]    result      null (inputData1 receives the difference) or a record with room
 *                            for n points; receives n, MODE_IQ and the difference
 * @return 0 done; 1 a record or array is null (nothing changed); 2 the counts do not
 *         fit (operands converted and result header written)
 */
KREVLIN_API int MATH_complex_sub(MATH_DATA_COMPLEX *inputData1, MATH_DATA_COMPLEX *inputData2,
                                 MATH_DATA_COMPLEX *result) KREVLIN_NOEXCEPT;

/**
 * Point-wise product: result = inputData1 * inputData2, (f + jg)(a + jb) =
 * (f*a - g*b) + j(f*b + a*g), by the steps of the two-operand operations in
 * the file's description.
 * @param[in,out] inputData1  first operand, pointNum n; converted to MODE_IQ
 * @param[in,out] inputData2  second operand, n points or one point; converted to MODE_IQ
 * @param[out]    result      null (inputData1 receives the product) or a record with room
 *                            for n points; receives n, MODE_IQ and the product
 * @return 0 done; 1 a record or array is null (nothing changed); 2 the counts do not
 *         fit (operands converted and result header written)
 */
KREVLIN_API int MATH_complex_mul(MATH_DATA_COMPLEX *inputData1, MATH_DATA_COMPLEX *inputData2,
                                 MATH_DATA_COMPLEX *result) KREVLIN_NOEXCEPT;

/**
 * Point-wise quotient: result = inputData1 / inputData2,
 * (f + jg)/(a + jb) = ((a*f + b*g) + j(a*g - b*f)) / c with c = a*a + b*b.
 * A divisor point (0, 0) gives the point (0, 0) and no error. A non-zero
 * finite divisor whose c falls outside the normal range of doubles
 * (|a|, |b| below about 1e-154 or above about 1e154) is scaled by a power of
 * two first, so that it gives the true quotient instead of 0 or infinity. The
 * steps are those of the two-operand operations in the file's description.
 * @param[in,out] inputData1  first operand, pointNum n; converted to MODE_IQ
 * @param[in,out] inputData2  second operand, n points or one point; converted to MODE_IQ
 * @param[out]    result      null (inputData1 receives the quotient) or a record with room
 *                            for n points; receives n, MODE_IQ and the quotient
 * @return 0 done; 1 a record or array is null (nothing changed); 2 the counts do not
 *         fit (operands converted and result header written)
 */
KREVLIN_API int MATH_complex_div(MATH_DATA_COMPLEX *inputData1, MATH_DATA_COMPLEX *inputData2,
                                 MATH_DATA_COMPLEX *result) KREVLIN_NOEXCEPT;

/**
 * Phase angle of the point I + jQ in radians, by these rules in this order:
 *  - I = 0: 0 for Q = 0, +1.570796326794897 for Q > 0, -1.570796326794897
 *    for Q < 0 (the constants as written, 2 ulp above the double nearest pi/2);
 *  - I > 0: atan(Q / I);
 *  - I < 0: atan(Q / I) + pi for Q > 0, atan(Q / I) - pi for Q <= 0, with
 *    pi = 3.141592653589793.
 * The result lies in [-pi, pi]; the negative real axis (either sign of zero Q)
 * gives -pi; +pi arises only by rounding, for I < 0 and a tiny positive Q.
 * Negative zero counts as zero. A NaN in either input gives NaN, and so do two
 * infinite inputs (Q / I is then NaN).
 * @param[in] inI  real part
 * @param[in] inQ  imaginary part
 * @return the phase in radians
 */
KREVLIN_API double MATH_norm_phase(double inI, double inQ) KREVLIN_NOEXCEPT;

/**
 * Write a vector to standard output: the line
 * "Complex Vector: point number = <pointNum>, mode = I/Q" (or "A/P" for any
 * mode other than MODE_IQ), one line "data<i> = (<real_amp[i]>, <imag_pha[i]>)"
 * per point with both values as "%f", and one empty line.
 * @param[in] inputData  the record; its arrays must hold pointNum points. A null
 *                       record, or a null array with pointNum >= 1, prints nothing.
 */
KREVLIN_API void MATH_complex_print(const MATH_DATA_COMPLEX *inputData) KREVLIN_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* MATH_COMPLEX_COMPUTATION_H */
