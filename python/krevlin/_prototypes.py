# SPDX-License-Identifier: BSD-3-Clause
"""The C prototype and one-line description of every exported function, from
the headers (written by python/generate_prototypes.py; a test holds it to the
headers). krevlin.capi gives them to its functions as docstrings."""

PROTOTYPES = {
    'DSP_FIR_filter': (
        'int DSP_FIR_filter(const double *rawData, const double *coef, double *filteredData, int pointNum, int tapNum)',
        'Forward FIR filter, output centred on the input.',
        'DSP_filtering.h'),
    'DSP_FIR_filter_time_inverse': (
        'int DSP_FIR_filter_time_inverse(const double *rawData, const double *coef, double *filteredData, int pointNum, int tapNum)',
        'FIR filter run in inverse time, output centred on the input.',
        'DSP_filtering.h'),
    'DSP_buffer_copy': (
        'int DSP_buffer_copy(double *destBuf, double *srcBuf, int pointNum)',
        'Copy pointNum doubles from srcBuf to destBuf (the arrays must not overlap).',
        'DSP_required_interface.h'),
    'DSP_buffer_create': (
        'int DSP_buffer_create(double **buf, int pointNum)',
        'Make a zero-filled array of doubles and store it in *buf.',
        'DSP_required_interface.h'),
    'DSP_buffer_delete': (
        'int DSP_buffer_delete(double **buf)',
        "Release an array and clear the caller's pointer.",
        'DSP_required_interface.h'),
    'DSP_data_shift': (
        'int DSP_data_shift(double *data, int pointNum, int shiftNum)',
        'Shift an array by shiftNum places with zero fill; nothing wraps round.',
        'DSP_filtering.h'),
    'KREV_RFWaveformAvgFull': (
        'int KREV_RFWaveformAvgFull(const ORVIK_struc_RFWaveform *wf, double *avgI, double *avgQ, double *avgAmp, double *avgPha_deg)',
        'Full-precision window average of an RF record.',
        'KREV_signalProcess.h'),
    'KREV_RFWaveformWindow': (
        'int KREV_RFWaveformWindow(const ORVIK_struc_RFWaveform *rec, int pointNum, int *start, int *length)',
        "The averaging window ORVIK_RFWaveformAvg forms from the record's settings, for an array of pointNum samples: start = (int)((avgStartTime_ns - sampleDelay_ns) * sampleFreq_MHz / 1000), length = (int)(sampleFreq_MHz * avgTime_ns / 1000), truncated toward zero, and a window running past the array (start + length > pointNum) cut to end one sample short of the last, length = pointNum - 1 - start, exactly as the record cuts at its index 65535 (a window ending exactly at the last sample is kept whole).",
        'KREV_checks.h'),
    'KREV_calibIQMod_quality': (
        'int KREV_calibIQMod_quality(const double *dataIn_I, const double *dataIn_Q, const double *dataOut_I, const double *dataOut_Q, int pno, double *evm_percent, double *irr_dB, double *lo_dBc)',
        'Quality figures of an IQ modulator from the points sent and measured.',
        'KREV_fitting.h'),
    'KREV_calibIQMod_update': (
        'int KREV_calibIQMod_update(ORVIK_struc_calibIQMod *rec, double stepFraction)',
        "Calibrate from the record's points and update its correction so that the corrected chain becomes a pure complex gain, without image and offset.",
        'KREV_calib.h'),
    'KREV_cavity_calib_fwd_refl': (
        'int KREV_cavity_calib_fwd_refl(const double *probeI, const double *probeQ, const double *fwdI, const double *fwdQ, const double *reflI, const double *reflQ, int pointNum, double dt_s, int derivWindow, double halfBandwidth_Hz, double detuning_Hz, double *abcd)',
        'Calibration of the measured forward F and reflected R signals against the probe: the true waves are V_f = a F + b R and V_r = c F + d R.',
        'KREV_cavity.h'),
    'KREV_cavity_decay_fit': (
        'int KREV_cavity_decay_fit(const double *I, const double *Q, int pointNum, double dt_s, double *halfBandwidth_Hz, double *detuning_Hz, double *amp0, double *pha0_deg, double *sdHalfBandwidth_Hz, double *sdDetuning_Hz)',
        'Half-bandwidth and detuning from the decay of the field after the pulse.',
        'KREV_cavity.h'),
    'KREV_cavity_detuning': (
        'int KREV_cavity_detuning(const double *probeI, const double *probeQ, const double *fwdI, const double *fwdQ, int pointNum, double dt_s, int derivWindow, double halfBandwidth_Hz, double *halfBandwidthOut_Hz, double *detuningOut_Hz)',
        'Detuning, and where it is not given the half-bandwidth, at every sample of a pulse from the cavity equation.',
        'KREV_cavity.h'),
    'KREV_cavity_lfd_fit': (
        'int KREV_cavity_lfd_fit(const double *amp, const double *detuning_Hz, int pointNum, double *kLfd, double *detuning0_Hz)',
        'Lorentz-force detuning constant: the least-squares line df = df0 - K amp^2 through the samples (amp[i]^2, detuning_Hz[i]).',
        'KREV_cavity.h'),
    'KREV_demodNearIQ': (
        'int KREV_demodNearIQ(const int16_t *raw, int pointNum, int cycles, int period, int startIndex, double *IOut, double *QOut)',
        'Windowed ("near-IQ") demodulation at an IF of cycles/period of the sampling frequency, in double precision.',
        'KREV_signalProcess.h'),
    'KREV_fitSine': (
        'int KREV_fitSine(const double *data, int pointNum, int cycles, int period, int startIndex, double *I, double *Q, double *offset, double *residualRms)',
        'Least-squares fit of a sine of known frequency and unknown amplitude, phase and offset: data[n] ~ I cos(theta_n) + Q sin(theta_n) + offset, theta_n = 2 pi cycles (startIndex + n) / period, n = 0 .. pointNum - 1, the sign convention of the demodulators, so that I and Q compare directly with theirs.',
        'KREV_signalProcess.h'),
    'KREV_fitSine_short': (
        'int KREV_fitSine_short(const int16_t *data, int pointNum, int cycles, int period, int startIndex, double *I, double *Q, double *offset, double *residualRms)',
        'KREV_fitSine on 16-bit samples (raw digitiser counts), each taken exactly as a double; the same arguments, results and statuses.',
        'KREV_signalProcess.h'),
    'KREV_fit_circle_geometric': (
        'int KREV_fit_circle_geometric(const double *x, const double *y, int pointNum, double *result, int maxIteration, double tolerance, double *covariance, int *iterations)',
        "Geometric circle fit: the circle that minimises the sum of squared orthogonal distances sum (|p_i - c| - r)^2, by Levenberg-Marquardt (with Marquardt's diagonal scaling) started from KREV_fit_circle_hyper.",
        'KREV_fitting.h'),
    'KREV_fit_circle_hyper': (
        'int KREV_fit_circle_hyper(const double *x, const double *y, int pointNum, double *result)',
        'Hyper algebraic circle fit (Al-Sharadqah and Chernov, 2009).',
        'KREV_fitting.h'),
    'KREV_fit_circle_opt_kept': (
        'int KREV_fit_circle_opt_kept(double *x, double *y, int point_num, double *result, double xerr_threshold, double yerr_threshold, double aerr_threshold, int max_iteration, unsigned char *kept, int *keptNum)',
        'Orvik_common_fit_circle_opt, and which points its last pass kept.',
        'KREV_checks.h'),
    'KREV_fit_conditioning': (
        'int KREV_fit_conditioning(const double *x, const double *y, int pointNum, int model, double *rcond)',
        "How well a set of points determines a circle or a cosine fit: the reciprocal condition number rcond = s_min / s_max of the fit's design matrix, s its singular values; in [0, 1], 1 perfectly conditioned, 0 for an exactly degenerate set (rounding may leave some 1e-16 instead).",
        'KREV_checks.h'),
    'KREV_poly_fit_stable': (
        'int KREV_poly_fit_stable(const double *X0, const double *Y0, int pointNum, int polyOrder, double *P)',
        'Least-squares polynomial through the points (X0[i], Y0[i]), with the coefficient order, refusals and statuses of MATH_poly_fit, but solved through a Householder QR factorisation of the Vandermonde matrix.',
        'KREV_fitting.h'),
    'KREV_version': (
        'const char *KREV_version(void)',
        'The library\'s version as text, "MAJOR.MINOR.PATCH" (equal to KREVLIN_VERSION_STRING of the krevlin_version.h it was built with).',
        'KREV_version.h'),
    'MATHLIB_avg_double': (
        'double MATHLIB_avg_double(const double *dataIn, int pointNum)',
        'Mean of doubles.',
        'MathLib_dataProcess_statistics.h'),
    'MATHLIB_avg_short': (
        'int16_t MATHLIB_avg_short(const int16_t *dataIn, int pointNum)',
        'Mean of 16-bit samples.',
        'MathLib_dataProcess_statistics.h'),
    'MATHLIB_getEveryNSubArray': (
        'int MATHLIB_getEveryNSubArray(const int16_t *data, int32_t pointNum, int16_t *subArray, int32_t idOffset, int32_t everyN)',
        'Pick every everyN-th element from index idOffset on: subArray[k] = data[idOffset + k * everyN] for every k with idOffset + k * everyN < pointNum.',
        'MathLib_dataProcess_bitCalc.h'),
    'MATHLIB_max_abs_double': (
        'double MATHLIB_max_abs_double(const double *dataIn, int pointNum)',
        'Largest absolute value of doubles.',
        'MathLib_dataProcess_statistics.h'),
    'MATHLIB_max_abs_short': (
        'int16_t MATHLIB_max_abs_short(const int16_t *dataIn, int pointNum)',
        'Largest absolute value of 16-bit samples, each absolute value formed in 16 bits: |-32768| does not fit and stays -32768, below every other absolute value.',
        'MathLib_dataProcess_statistics.h'),
    'MATHLIB_max_double': (
        'double MATHLIB_max_double(const double *dataIn, int pointNum)',
        'Largest of doubles.',
        'MathLib_dataProcess_statistics.h'),
    'MATHLIB_max_short': (
        'int16_t MATHLIB_max_short(const int16_t *dataIn, int pointNum)',
        'Largest of 16-bit samples (the first of equal ones).',
        'MathLib_dataProcess_statistics.h'),
    'MATHLIB_min_double': (
        'double MATHLIB_min_double(const double *dataIn, int pointNum)',
        'Smallest of doubles.',
        'MathLib_dataProcess_statistics.h'),
    'MATHLIB_min_short': (
        'int16_t MATHLIB_min_short(const int16_t *dataIn, int pointNum)',
        'Smallest of 16-bit samples (the first of equal ones).',
        'MathLib_dataProcess_statistics.h'),
    'MATHLIB_rms_double': (
        'double MATHLIB_rms_double(const double *dataIn, int pointNum)',
        'Root mean square of doubles: sqrt(sum(x^2) / pointNum).',
        'MathLib_dataProcess_statistics.h'),
    'MATHLIB_rms_short': (
        'int16_t MATHLIB_rms_short(const int16_t *dataIn, int pointNum)',
        'Root mean square of 16-bit samples: sqrt(sum(x^2) / pointNum), truncated toward zero; an RMS of 32768 (only -32768 samples) gives -32768.',
        'MathLib_dataProcess_statistics.h'),
    'MATHLIB_std_double': (
        'double MATHLIB_std_double(const double *dataIn, int pointNum)',
        'Population standard deviation of doubles about m = MATHLIB_avg_double: sqrt(sum((x - m)^2) / pointNum).',
        'MathLib_dataProcess_statistics.h'),
    'MATHLIB_std_short': (
        'int16_t MATHLIB_std_short(const int16_t *dataIn, int pointNum)',
        'Population standard deviation of 16-bit samples about their truncated mean m = MATHLIB_avg_short(dataIn, pointNum): sqrt(sum((x - m)^2) / pointNum), truncated toward zero.',
        'MathLib_dataProcess_statistics.h'),
    'MATHLIB_u32ToShortArray': (
        'int MATHLIB_u32ToShortArray(const uint32_t *data, int32_t pointNum, int16_t *arrayHi, int16_t *arrayLo)',
        'Split each 32-bit word into its two 16-bit halves.',
        'MathLib_dataProcess_bitCalc.h'),
    'MATH_buffer_copy': (
        'int MATH_buffer_copy(double *destBuf, double *srcBuf, int pointNum)',
        'Copy pointNum doubles from srcBuf to destBuf (the arrays must not overlap).',
        'MATH_required_interface.h'),
    'MATH_buffer_create': (
        'int MATH_buffer_create(double **buf, int pointNum)',
        'Make a zero-filled array of doubles and store it in *buf.',
        'MATH_required_interface.h'),
    'MATH_buffer_delete': (
        'int MATH_buffer_delete(double **buf)',
        "Release an array and clear the caller's pointer.",
        'MATH_required_interface.h'),
    'MATH_buffer_init_linear': (
        'int MATH_buffer_init_linear(double *destBuf, double initValue, double stepValue, int pointNum)',
        'Fill destBuf with the ramp initValue + stepValue * i, i = 0 .. pointNum-1, each element formed from its own index.',
        'MATH_required_interface.h'),
    'MATH_complex_add': (
        'int MATH_complex_add(MATH_DATA_COMPLEX *inputData1, MATH_DATA_COMPLEX *inputData2, MATH_DATA_COMPLEX *result)',
        "Point-wise sum: result = inputData1 + inputData2 (f + a, g + b), by the steps of the two-operand operations in the file's description.",
        'MATH_complex_computation.h'),
    'MATH_complex_conj': (
        'int MATH_complex_conj(MATH_DATA_COMPLEX *inputData, MATH_DATA_COMPLEX *result)',
        'Complex conjugate of every point: the first value is copied and the second negated, in either mode (in MODE_AP the phase is negated).',
        'MATH_complex_computation.h'),
    'MATH_complex_create_ext': (
        'int MATH_complex_create_ext(MATH_DATA_COMPLEX *data, double *real_amp_Buf, double *imag_pha_Buf, int pointNum, MATH_ENUM_COMPLEX_MODE mode)',
        'Point a record at two arrays that the caller provides, without copying them and without taking ownership; the record is valid as long as the arrays.',
        'MATH_complex_computation.h'),
    'MATH_complex_create_new': (
        'int MATH_complex_create_new(MATH_DATA_COMPLEX *data, int pointNum, MATH_ENUM_COMPLEX_MODE mode)',
        'Make a vector of pointNum zero points on the heap.',
        'MATH_complex_computation.h'),
    'MATH_complex_delete_new': (
        'int MATH_complex_delete_new(MATH_DATA_COMPLEX *data)',
        'Release the arrays of a vector made by MATH_complex_create_new.',
        'MATH_complex_computation.h'),
    'MATH_complex_div': (
        'int MATH_complex_div(MATH_DATA_COMPLEX *inputData1, MATH_DATA_COMPLEX *inputData2, MATH_DATA_COMPLEX *result)',
        'Point-wise quotient: result = inputData1 / inputData2, (f + jg)/(a + jb) = ((a*f + b*g) + j(a*g - b*f)) / c with c = a*a + b*b.',
        'MATH_complex_computation.h'),
    'MATH_complex_mul': (
        'int MATH_complex_mul(MATH_DATA_COMPLEX *inputData1, MATH_DATA_COMPLEX *inputData2, MATH_DATA_COMPLEX *result)',
        "Point-wise product: result = inputData1 * inputData2, (f + jg)(a + jb) = (f*a - g*b) + j(f*b + a*g), by the steps of the two-operand operations in the file's description.",
        'MATH_complex_computation.h'),
    'MATH_complex_orthogonal': (
        'int MATH_complex_orthogonal(MATH_DATA_COMPLEX *inputData)',
        'Convert a vector to I/Q in place.',
        'MATH_complex_computation.h'),
    'MATH_complex_polar': (
        'int MATH_complex_polar(MATH_DATA_COMPLEX *inputData)',
        'Convert a vector to amplitude/phase in place.',
        'MATH_complex_computation.h'),
    'MATH_complex_print': (
        'void MATH_complex_print(const MATH_DATA_COMPLEX *inputData)',
        'Write a vector to standard output: the line "Complex Vector: point number = <pointNum>, mode = I/Q" (or "A/P" for any mode other than MODE_IQ), one line "data<i> = (<real_amp[i]>, <imag_pha[i]>)" per point with both values as "%f", and one empty line.',
        'MATH_complex_computation.h'),
    'MATH_complex_scale': (
        'int MATH_complex_scale(MATH_DATA_COMPLEX *inputData, double factor, MATH_DATA_COMPLEX *result)',
        'Multiply every point by a real factor.',
        'MATH_complex_computation.h'),
    'MATH_complex_set_element': (
        'int MATH_complex_set_element(MATH_DATA_COMPLEX *data, int id, MATH_ENUM_COMPLEX_MODE mode, double real_amp_Data, double imag_pha_Data)',
        'Set point id of a vector from a point given in either form.',
        'MATH_complex_computation.h'),
    'MATH_complex_sub': (
        'int MATH_complex_sub(MATH_DATA_COMPLEX *inputData1, MATH_DATA_COMPLEX *inputData2, MATH_DATA_COMPLEX *result)',
        "Point-wise difference: result = inputData1 - inputData2 (f - a, g - b), by the steps of the two-operand operations in the file's description.",
        'MATH_complex_computation.h'),
    'MATH_linear_equations_solver': (
        'int MATH_linear_equations_solver(MATH_DATA_MATRIX *A0, const double *b0, double *x)',
        'Solve A0 * x = b0, with m = A0.rowNum and n = A0.colNum.',
        'MATH_linear_equations.h'),
    'MATH_matrix_LU_decomp': (
        'int MATH_matrix_LU_decomp(MATH_DATA_MATRIX *A, int *permutation)',
        "LU decomposition in place by Crout's method with implicit (scaled) partial pivoting.",
        'MATH_matrix_computation.h'),
    'MATH_matrix_add': (
        'int MATH_matrix_add(const MATH_DATA_MATRIX *matrix1, const MATH_DATA_MATRIX *matrix2, MATH_DATA_MATRIX *matrixOut)',
        'Sum of two matrices of the same shape, each read in its own storage order.',
        'MATH_matrix_computation.h'),
    'MATH_matrix_copy': (
        'int MATH_matrix_copy(MATH_DATA_MATRIX *matrixDest, const MATH_DATA_MATRIX *matrixSrc)',
        "Copy a matrix into another of the same shape, storage order included: matrixDest takes matrixSrc's majorDim, and the rowNum * colNum doubles are copied as they lie (through MATH_buffer_copy).",
        'MATH_matrix_computation.h'),
    'MATH_matrix_create_ext': (
        'int MATH_matrix_create_ext(MATH_DATA_MATRIX *matrix, int rowNum, int colNum, double *extBuf)',
        "Wrap a caller's array as a column-major matrix, without copying it and without taking ownership.",
        'MATH_matrix_computation.h'),
    'MATH_matrix_create_new': (
        'int MATH_matrix_create_new(MATH_DATA_MATRIX *matrix, int rowNum, int colNum)',
        'Make a zero-filled column-major matrix on the heap (through MATH_buffer_create).',
        'MATH_matrix_computation.h'),
    'MATH_matrix_delete_new': (
        'int MATH_matrix_delete_new(MATH_DATA_MATRIX *matrix)',
        'Release the array of a matrix made by MATH_matrix_create_new (through MATH_buffer_delete) and empty the record.',
        'MATH_matrix_computation.h'),
    'MATH_matrix_get_element': (
        'double MATH_matrix_get_element(const MATH_DATA_MATRIX *matrixIn, int rowId, int colId)',
        'Read element (rowId, colId) at the place the storage order gives.',
        'MATH_matrix_computation.h'),
    'MATH_matrix_init': (
        'int MATH_matrix_init(MATH_DATA_MATRIX *matrix)',
        'Put a record into the empty state: rowNum and colNum 0, data null, majorDim left as it was.',
        'MATH_matrix_computation.h'),
    'MATH_matrix_mul': (
        'int MATH_matrix_mul(const MATH_DATA_MATRIX *matrix1, const MATH_DATA_MATRIX *matrix2, MATH_DATA_MATRIX *matrixOut)',
        'Product matrix1 * matrix2.',
        'MATH_matrix_computation.h'),
    'MATH_matrix_print': (
        'void MATH_matrix_print(const MATH_DATA_MATRIX *matrixIn)',
        'Diagnostic print to standard output: "The matrix row and column numbers are: %d, %d\\n" with rowNum and colNum, then each row\'s elements in column order, each as "%f ", with a newline after each row (also for a matrix without columns), then one more newline.',
        'MATH_matrix_computation.h'),
    'MATH_matrix_set_element': (
        'void MATH_matrix_set_element(MATH_DATA_MATRIX *matrixIn, int rowId, int colId, double elemData)',
        'Write element (rowId, colId) at the place the storage order gives.',
        'MATH_matrix_computation.h'),
    'MATH_matrix_swap_row': (
        'int MATH_matrix_swap_row(MATH_DATA_MATRIX *matrixIn, int rowId1, int rowId2)',
        'Interchange two rows.',
        'MATH_matrix_computation.h'),
    'MATH_matrix_transpose': (
        'int MATH_matrix_transpose(MATH_DATA_MATRIX *matrixIn, MATH_DATA_MATRIX *matrixOut)',
        'Transpose without moving data: the same array read in the other storage order with the counts exchanged.',
        'MATH_matrix_computation.h'),
    'MATH_norm_phase': (
        'double MATH_norm_phase(double inI, double inQ)',
        'Phase angle of the point I + jQ in radians, by these rules in this order: - I = 0: 0 for Q = 0, +1.570796326794897 for Q > 0, -1.570796326794897 for Q < 0 (the constants as written, 2 ulp above the double nearest pi/2); - I > 0: atan(Q / I); - I < 0: atan(Q / I) + pi for Q > 0, atan(Q / I) - pi for Q <= 0, with pi = 3.141592653589793.',
        'MATH_complex_computation.h'),
    'MATH_poly_fit': (
        'int MATH_poly_fit(const double *X0, const double *Y0, int pointNum, int polyOrder, double *P)',
        'Least-squares polynomial through the points (X0[i], Y0[i]).',
        'MATH_polynomial.h'),
    'MATH_poly_interp_val': (
        'double MATH_poly_interp_val(const double *sourceIndex, const double *sourceData, int sourcePointNum, int sourcePolyOrder, int sourceDerOrder, double interpIndex)',
        'Value or first derivative at one abscissa of the least-squares polynomial fitted afresh to the source points (MATH_poly_fit, then MATH_poly_val).',
        'MATH_polynomial.h'),
    'MATH_poly_interp_val_vec': (
        'int MATH_poly_interp_val_vec(const double *sourceIndex, const double *sourceData, int sourcePointNum, int sourcePolyOrder, int sourceDerOrder, int interpPointNum, const double *interpIndex, double *interpVal)',
        'Values or first derivatives at interpPointNum abscissae of the least-squares polynomial fitted afresh to the source points (MATH_poly_fit, then MATH_poly_val_vec).',
        'MATH_polynomial.h'),
    'MATH_poly_val': (
        'double MATH_poly_val(double x, const double *P, int polyOrder, int derOrder)',
        "Value or first derivative of a polynomial at one point, by Horner's scheme carrying the derivative along: v = P[n], d = 0; for k = n-1 down to 0, d = d*x + v, then v = v*x + P[k].",
        'MATH_polynomial.h'),
    'MATH_poly_val_vec': (
        'int MATH_poly_val_vec(const double *X, const double *P, int pointNum, int polyOrder, int derOrder, double *valY)',
        'MATH_poly_val at each of pointNum abscissae.',
        'MATH_polynomial.h'),
    'MATH_statistic_avg': (
        'double MATH_statistic_avg(const double *dataIn, int pointNum)',
        'Arithmetic mean: the sum of dataIn[i] divided by pointNum.',
        'MATH_statistics.h'),
    'MATH_statistic_max': (
        'double MATH_statistic_max(const double *dataIn, int pointNum)',
        'Largest element.',
        'MATH_statistics.h'),
    'MATH_statistic_max_abs': (
        'double MATH_statistic_max_abs(const double *dataIn, int pointNum)',
        'Largest magnitude, as a non-negative value (not the signed element): the maximum of |dataIn[i]| by the rules of MATH_statistic_max, starting from |dataIn[0]|, which is always read, so the array must hold at least one element.',
        'MATH_statistics.h'),
    'MATH_statistic_min': (
        'double MATH_statistic_min(const double *dataIn, int pointNum)',
        'Smallest element: as MATH_statistic_max, with "strictly smaller".',
        'MATH_statistics.h'),
    'MATH_statistic_rms': (
        'double MATH_statistic_rms(const double *dataIn, int pointNum)',
        'Root mean square: the square root of (the sum of dataIn[i]^2 divided by pointNum).',
        'MATH_statistics.h'),
    'MATH_statistic_rms_detrend': (
        'double MATH_statistic_rms_detrend(const double *dataIn, int pointNum, int polyOrder)',
        'RMS of the residual after a least-squares polynomial of order polyOrder over the index axis is taken away: the polynomial fitted to the points (i, dataIn[i]) by MATH_poly_interp_val_vec is evaluated at every index i and the RMS of dataIn[i] minus that value is returned.',
        'MATH_statistics.h'),
    'MATH_statistic_std': (
        'double MATH_statistic_std(const double *dataIn, int pointNum)',
        'Population standard deviation (divisor pointNum, not pointNum-1), in two passes: the mean m by MATH_statistic_avg, then the square root of the sum of (dataIn[i] - m)^2 divided by pointNum.',
        'MATH_statistics.h'),
    'MEMM_buffer_create': (
        'void *MEMM_buffer_create(unsigned int pointNum, unsigned int dataSize)',
        'Make a zero-filled heap block.',
        'MEMM_buffer_operation.h'),
    'MEMM_buffer_delete': (
        'void *MEMM_buffer_delete(void *ptr)',
        "Release a block made by MEMM_buffer_create (or any module's create).",
        'MEMM_buffer_operation.h'),
    'MEMM_buffer_init': (
        'int MEMM_buffer_init(double *destBuf, double initValue, double stepValue, double *sourceBuf, int pointNum, int sel)',
        'Fill the first pointNum elements of destBuf.',
        'MEMM_buffer_operation.h'),
    'MEMM_circular_buffer_clear': (
        'int MEMM_circular_buffer_clear(MEMM_DATA_CIRCULAR_BUF *cirBuf)',
        'Set every slot to 0.0; currentId is kept.',
        'MEMM_circular_buf_operation.h'),
    'MEMM_circular_buffer_create_ext': (
        'int MEMM_circular_buffer_create_ext(MEMM_DATA_CIRCULAR_BUF *cirBuf, int pointNum, double *data)',
        'Make a ring over an array of the caller, without copying it.',
        'MEMM_circular_buf_operation.h'),
    'MEMM_circular_buffer_create_new': (
        'int MEMM_circular_buffer_create_new(MEMM_DATA_CIRCULAR_BUF *cirBuf, int pointNum)',
        'Make a ring that owns a zero-filled array of pointNum doubles.',
        'MEMM_circular_buf_operation.h'),
    'MEMM_circular_buffer_delete_new': (
        'int MEMM_circular_buffer_delete_new(MEMM_DATA_CIRCULAR_BUF *cirBuf)',
        "Release the ring's array and empty the record (pointNum 0, currentId 0, data null).",
        'MEMM_circular_buf_operation.h'),
    'MEMM_circular_buffer_init': (
        'int MEMM_circular_buffer_init(MEMM_DATA_CIRCULAR_BUF *cirBuf, double initValue, double stepValue, double *sourceBuf, int sel)',
        'Set currentId to 0, then fill the pointNum slots as MEMM_buffer_init does.',
        'MEMM_circular_buf_operation.h'),
    'MEMM_circular_buffer_print': (
        'void MEMM_circular_buffer_print(MEMM_DATA_CIRCULAR_BUF *cirBuf)',
        'Write the ring to standard output: the line "The circular buffer current ID: %d\\n" with currentId, then every slot from 0 to pointNum-1 in storage order (not oldest first) as "%f " (six decimals, each followed by a blank), then one newline.',
        'MEMM_circular_buf_operation.h'),
    'MEMM_circular_buffer_push': (
        'int MEMM_circular_buffer_push(MEMM_DATA_CIRCULAR_BUF *cirBuf, double newData)',
        'Store newData in slot currentId, then advance currentId by one, back to 0 when it reaches pointNum.',
        'MEMM_circular_buf_operation.h'),
    'MEMM_circular_buffer_reshape': (
        'int MEMM_circular_buffer_reshape(MEMM_DATA_CIRCULAR_BUF *cirBuf)',
        "Rotate the storage so that the slot at currentId comes first, without changing the ring's logical content: afterwards slot 0 holds the oldest value, slot pointNum-1 the newest, and currentId is 0.",
        'MEMM_circular_buf_operation.h'),
    'ORVIK_RFWaveformAvg': (
        'int ORVIK_RFWaveformAvg(ORVIK_struc_RFWaveform *wf)',
        'Window average of an RF record (window as in the file comment): avgDataI, avgDataQ = MATHLIB_avg_short of wfI, wfQ over the window, stored as doubles; then, reading them back from the record, avgDataAmp = sqrt(avgDataI^2 + avgDataQ^2) * ampScale and avgDataPha_deg = ORVIK_normPha_deg(phaOffset_deg + ORVIK_vectorPha_rad_norm(avgDataI, avgDataQ) * 180 / 3.141592653589793, 180, -180).',
        'Orvik_signalProcess.h'),
    'ORVIK_RFWaveformDemod': (
        'int ORVIK_RFWaveformDemod(ORVIK_struc_RFWaveform *wf)',
        'Demodulate an RF record: ORVIK_rfDemod(wfRaw, count, demodCoefIdCur, wfI, wfQ) with count = pointNum limited to 65536 from above.',
        'Orvik_signalProcess.h'),
    'ORVIK_RFWaveformIQ2AP': (
        'int ORVIK_RFWaveformIQ2AP(ORVIK_struc_RFWaveform *wf)',
        'Amplitude and phase of every sample in use: for i < count, wfAmp[i] = sqrt(I^2 + Q^2) * ampScale, wfPha_deg[i] = ORVIK_normPha_deg(phaOffset_deg + ORVIK_vectorPha_rad_norm(I, Q) * 180 / 3.141592653589793, 180, -180), with I = wfI[i], Q = wfQ[i]; ampScale and phaOffset_deg are read afresh for every sample.',
        'Orvik_signalProcess.h'),
    'ORVIK_analogWaveformAvg': (
        'int ORVIK_analogWaveformAvg(ORVIK_struc_analogWaveform *wf)',
        'Window average of an analog record (window as in the file comment): avgData = ampScale * MATHLIB_avg_short of wfRaw over the window (the mean is truncated to whole counts before scaling); 0 for a window of length <= 0.',
        'Orvik_signalProcess.h'),
    'ORVIK_analogWaveformScale': (
        'int ORVIK_analogWaveformScale(ORVIK_struc_analogWaveform *wf)',
        'Scale an analog record: wfAmp[i] = ampScale * wfRaw[i] for i < count, with ampScale read afresh for every sample.',
        'Orvik_signalProcess.h'),
    'ORVIK_appl_calibIQMod': (
        'int ORVIK_appl_calibIQMod(ORVIK_struc_calibIQMod *arg)',
        "Calibrate from the record's points and update its correction.",
        'Orvik_calibIQMod.h'),
    'ORVIK_func_calibIQModDistortion': (
        'int ORVIK_func_calibIQModDistortion(double *dataIn_I, double *dataIn_Q, double *dataOut_I, double *dataOut_Q, int pno, double *ki, double *kq, double *offset_I, double *offset_Q, double *phaImbalance_deg, double *ampImbalance)',
        "Fit the modulator's distortion to pno pairs of sent and measured points.",
        'Orvik_calibIQMod.h'),
    'ORVIK_initAnalogWaveform': (
        'int ORVIK_initAnalogWaveform(ORVIK_struc_analogWaveform *wf, int pointNum)',
        'Initialise an analog record: every field and every array element to zero, then pointNum to the argument (not validated) and ampScale to 1.0.',
        'Orvik_signalProcess.h'),
    'ORVIK_initRFWaveform': (
        'int ORVIK_initRFWaveform(ORVIK_struc_RFWaveform *wf, int pointNum)',
        'Initialise an RF record: every field and every array element to zero, then pointNum to the argument (not validated) and ampScale to 1.0.',
        'Orvik_signalProcess.h'),
    'ORVIK_normPha_deg': (
        'double ORVIK_normPha_deg(double pha_deg, double hiLimit, double loLimit)',
        'Bring an angle into the window [loLimit, hiLimit] by whole turns of 360.',
        'Orvik_signalProcess.h'),
    'ORVIK_rfDemod': (
        'int ORVIK_rfDemod(const int16_t *rawDataBuf, int pointNum, int demodIdCur, int16_t *IOutBuf, int16_t *QOutBuf)',
        'Windowed demodulation at an IF of 3/14 of the sampling frequency.',
        'Orvik_signalProcess.h'),
    'ORVIK_rfDemod_IQ': (
        'int ORVIK_rfDemod_IQ(const int16_t *rawDataBuf, int pointNum, int16_t *IOutBuf, int16_t *QOutBuf)',
        'IQ-sampling demodulation at an IF of 1/4 of the sampling frequency (theta_n = n pi / 2).',
        'Orvik_signalProcess.h'),
    'ORVIK_vectorPha_rad_norm': (
        'double ORVIK_vectorPha_rad_norm(double I, double Q)',
        'Phase angle of an I/Q pair in radians, in [-pi, pi]: I = 0: 0 for Q = 0, 1.570796326794897 for Q > 0, -1.570796326794897 for Q < 0; I > 0: atan(Q / I); I < 0: atan(Q / I) + 3.141592653589793 for Q > 0, atan(Q / I) - 3.141592653589793 for Q <= 0 (the negative real axis gives -pi).',
        'Orvik_signalProcess.h'),
    'Orvik_common_buffer_copy': (
        'int Orvik_common_buffer_copy(double *destBuf, double *srcBuf, int pointNum)',
        'Copy pointNum doubles from srcBuf to destBuf.',
        'Orvik_required_interface.h'),
    'Orvik_common_buffer_create': (
        'int Orvik_common_buffer_create(double **buf, int pointNum)',
        'Make a zero-filled array of doubles and store it in *buf.',
        'Orvik_required_interface.h'),
    'Orvik_common_buffer_delete': (
        'int Orvik_common_buffer_delete(double **buf)',
        "Release an array and clear the caller's pointer.",
        'Orvik_required_interface.h'),
    'Orvik_common_buffer_init_linear': (
        'int Orvik_common_buffer_init_linear(double *destBuf, double initValue, double stepValue, int pointNum)',
        'Fill destBuf with the ramp initValue + stepValue * i, i = 0 .. pointNum-1, each element formed from its own index (no running sum).',
        'Orvik_required_interface.h'),
    'Orvik_common_buffer_shift': (
        'int Orvik_common_buffer_shift(double *buf, int point_num, int shift_num)',
        'Shift buf by shift_num places with zero fill (DSP_data_shift): a positive shift moves samples towards higher indices; nothing wraps around.',
        'Orvik_required_interface.h'),
    'Orvik_common_complex_abs': (
        'double Orvik_common_complex_abs(double data_I, double data_Q)',
        'Magnitude of one I/Q pair.',
        'Orvik_required_interface.h'),
    'Orvik_common_complex_abs_vector_float': (
        'int Orvik_common_complex_abs_vector_float(double *buf_I, double *buf_Q, double *buf_A, int pointNum)',
        'Magnitudes buf_A[i] = sqrt(buf_I[i]^2 + buf_Q[i]^2) of double I/Q arrays (the inputs are doubles despite the name).',
        'Orvik_required_interface.h'),
    'Orvik_common_complex_abs_vector_long': (
        'int Orvik_common_complex_abs_vector_long(int32_t *buf_I, int32_t *buf_Q, double *buf_A, int pointNum)',
        'Magnitudes buf_A[i] = sqrt(I^2 + Q^2) of 32-bit integer I/Q arrays; each integer is converted to double before it is squared (no integer overflow).',
        'Orvik_required_interface.h'),
    'Orvik_common_complex_add': (
        'int Orvik_common_complex_add(double *buf_I1, double *buf_Q1, double *buf_I2, double *buf_Q2, double *buf_I3, double *buf_Q3, int pointNum)',
        'Element-wise sum (buf_I3 + j buf_Q3) = (buf_I1 + j buf_Q1) + (buf_I2 + j buf_Q2).',
        'Orvik_required_interface.h'),
    'Orvik_common_complex_angle': (
        'double Orvik_common_complex_angle(double data_I, double data_Q)',
        'Phase of one I/Q pair, MATH_norm_phase(data_I, data_Q).',
        'Orvik_required_interface.h'),
    'Orvik_common_complex_div': (
        'int Orvik_common_complex_div(double *buf_I1, double *buf_Q1, double *buf_I2, double *buf_Q2, double *buf_I3, double *buf_Q3, int pointNum)',
        'Element-wise quotient (buf_I3 + j buf_Q3) = (buf_I1 + j buf_Q1) / (buf_I2 + j buf_Q2); a point whose divisor is 0 + j0 gives 0 + j0.',
        'Orvik_required_interface.h'),
    'Orvik_common_complex_div_const': (
        'int Orvik_common_complex_div_const(double *buf_I1, double *buf_Q1, double data_I2, double data_Q2, double *buf_I3, double *buf_Q3, int pointNum)',
        'Every point of (buf_I1, buf_Q1) divided by the constant data_I2 + j data_Q2; a constant 0 + j0 makes every output point 0 + j0.',
        'Orvik_required_interface.h'),
    'Orvik_common_complex_mul_const': (
        'int Orvik_common_complex_mul_const(double *buf_I1, double *buf_Q1, double data_I2, double data_Q2, double *buf_I3, double *buf_Q3, int pointNum)',
        'Every point of (buf_I1, buf_Q1) multiplied by the constant data_I2 + j data_Q2.',
        'Orvik_required_interface.h'),
    'Orvik_common_complex_orthogonal': (
        'int Orvik_common_complex_orthogonal(double *buf_A, double *buf_P, int pointNum)',
        'In place amplitude/phase to I/Q: buf_A becomes I = A cos P, buf_P becomes Q = A sin P.',
        'Orvik_required_interface.h'),
    'Orvik_common_complex_polar': (
        'int Orvik_common_complex_polar(double *buf_I, double *buf_Q, int pointNum)',
        'In place I/Q to amplitude/phase: buf_I becomes the amplitude, buf_Q the phase (radians, quadrant rules of Orvik_common_complex_angle).',
        'Orvik_required_interface.h'),
    'Orvik_common_complex_polar_d': (
        'int Orvik_common_complex_polar_d(double *buf_I, double *buf_Q, double *buf_A, double *buf_P, int pointNum)',
        'I/Q to amplitude/phase into other arrays: buf_I is copied into buf_A and buf_Q into buf_P, which are then converted in place; buf_I and buf_Q are unchanged.',
        'Orvik_required_interface.h'),
    'Orvik_common_complex_sub_scale': (
        'int Orvik_common_complex_sub_scale(double *buf_I1, double *buf_Q1, double *buf_I2, double *buf_Q2, double data_scale, int pointNum)',
        'In place, for 0 <= i < pointNum: buf_I1[i] -= data_scale * buf_I2[i], buf_Q1[i] -= data_scale * buf_Q2[i].',
        'Orvik_required_interface.h'),
    'Orvik_common_fitCos': (
        'int Orvik_common_fitCos(double *pha_deg, double *value, int pno, double *phaOff_deg, double *amp, double *ampOff)',
        'Least-squares fit of value = amp * cos(pha_deg - phaOff_deg) + ampOff to a phase scan, as value = X0 sin(pha) + X1 cos(pha) + X2.',
        'Orvik_required_interface.h'),
    'Orvik_common_fit_circle': (
        'int Orvik_common_fit_circle(double *x, double *y, int point_num, double *result)',
        'Algebraic least-squares circle through the points (x[i], y[i]): 2 x x0 + 2 y y0 + c = x^2 + y^2 solved for (x0, y0, c).',
        'Orvik_required_interface.h'),
    'Orvik_common_fit_circle_opt': (
        'int Orvik_common_fit_circle_opt(double *x, double *y, int point_num, double *result, double xerr_threshold, double yerr_threshold, double aerr_threshold, int max_iteration)',
        'Circle fit with outlier rejection.',
        'Orvik_required_interface.h'),
    'Orvik_common_gen_circle': (
        'void Orvik_common_gen_circle(double x0, double y0, double a)',
        'Kept for callers of the circle tools; returns at once and has no effect.',
        'Orvik_required_interface.h'),
    'Orvik_common_linear_fit': (
        'int Orvik_common_linear_fit(ORVIK_DATA_MATRIX *A, double *b, double *x)',
        'Solve A x = b (MATH_linear_equations_solver): exactly for a square A, in the least-squares sense (normal equations) for more rows than columns.',
        'Orvik_required_interface.h'),
    'Orvik_common_linear_interp': (
        'double Orvik_common_linear_interp(const double *dataIn, int pointNum, double dest_x)',
        'Value at dest_x of the least-squares straight line through all the points (i, dataIn[i]); not an interpolation between neighbouring samples, and a dest_x outside 0 .. pointNum-1 extrapolates the line.',
        'Orvik_required_interface.h'),
    'Orvik_common_matrix_add': (
        'int Orvik_common_matrix_add(ORVIK_DATA_MATRIX *matrix1, ORVIK_DATA_MATRIX *matrix2, ORVIK_DATA_MATRIX *matrixOut)',
        "matrixOut = matrix1 + matrix2 (MATH_matrix_add), in matrix1's storage order.",
        'Orvik_required_interface.h'),
    'Orvik_common_matrix_create': (
        'int Orvik_common_matrix_create(ORVIK_DATA_MATRIX *matrix, int rowNum, int colNum)',
        'Empty the record (MATH_matrix_init), then make a new zero-filled rowNum x colNum column-major matrix in it (MATH_matrix_create_new).',
        'Orvik_required_interface.h'),
    'Orvik_common_matrix_create_ext': (
        'int Orvik_common_matrix_create_ext(ORVIK_DATA_MATRIX *matrix, int rowNum, int colNum, double *extBuf)',
        "Empty the record, then wrap the caller's array as a rowNum x colNum column-major matrix (no copy, no ownership).",
        'Orvik_required_interface.h'),
    'Orvik_common_matrix_delete': (
        'int Orvik_common_matrix_delete(ORVIK_DATA_MATRIX *matrix)',
        'Release the array of a matrix made by Orvik_common_matrix_create and empty the record (MATH_matrix_delete_new).',
        'Orvik_required_interface.h'),
    'Orvik_common_matrix_mul': (
        'int Orvik_common_matrix_mul(ORVIK_DATA_MATRIX *matrix1, ORVIK_DATA_MATRIX *matrix2, ORVIK_DATA_MATRIX *matrixOut)',
        "matrixOut = matrix1 x matrix2 (MATH_matrix_mul), in matrix1's storage order; matrixOut must share neither record nor array with an operand.",
        'Orvik_required_interface.h'),
    'Orvik_common_matrix_set_element': (
        'int Orvik_common_matrix_set_element(MATH_DATA_MATRIX *matrixIn, int rowId, int colId, double elemData)',
        'Set the element at row rowId, column colId (both from 0), at the place the storage order gives (MATH_matrix_set_element).',
        'Orvik_required_interface.h'),
    'Orvik_common_mea_avg': (
        'double Orvik_common_mea_avg(const double *dataIn, int pointNum)',
        'Arithmetic mean, MATH_statistic_avg(dataIn, pointNum).',
        'Orvik_required_interface.h'),
    'Orvik_common_mea_derivative': (
        'int Orvik_common_mea_derivative(double *dataIn, double *dataDer, double dt, int pointNum)',
        'Time derivative: the least-squares slope over a sliding window of 32 samples, divided by dt.',
        'Orvik_required_interface.h'),
    'Orvik_common_poly_fit': (
        'int Orvik_common_poly_fit(const double *data, int pointNum, int poly_order, double *coef)',
        'Least-squares polynomial over the sample index: coef[0] + coef[1] i + ... + coef[poly_order] i^poly_order fitted to data[i].',
        'Orvik_required_interface.h'),
    'getSystemTime': (
        'char *getSystemTime(void)',
        'The current local time as text, in the form of the runtime\'s asctime: "Www Mmm dd hh:mm:ss yyyy\\n" - weekday and month as three-letter English abbreviations, the day right-aligned in two characters, the time of two digits each, the four-digit year; 24 characters, a newline, then the NUL.',
        'Krevlin_misc.h'),
    'stringReplace': (
        'void stringReplace(char *str, char src, char des)',
        "Replace every occurrence of the character src in the text str by des, in place, up to the terminating NUL, in one left-to-right pass (linear in the text's length).",
        'Krevlin_misc.h'),
}
