/* SPDX-License-Identifier: BSD-3-Clause */
/*
 * krevlinSupport.c - aSub routines that run the Krevlin library in an IOC,
 * so that a site writes database files, not C, and the iocsh command
 * krevlinVersion.
 *
 * Every routine has an init routine (the aSub's INAM) that checks the
 * record's field types (FTA, FTVA, ...) and element counts (NOA, NOVA, ...)
 * against what the routine reads and writes, prints what does not fit and
 * then refuses every processing of that record (INVALID alarm, outputs not
 * written); a routine never reads or writes past a field. The routine's
 * status is the aSub's VAL: 0 done; otherwise the status of the library
 * function that failed (or -1 for a refusal of the routine itself), with the
 * record in SOFT alarm of severity INVALID and no output link written.
 *
 * krevlinRFWaveform, krevlinRFWaveformFull:
 *   A  the raw waveform, SHORT, NOA 1..65536 (its NEA samples are used)
 *   B  sampling frequency, MHz          E  averaging length, ns
 *   C  delay of sample 0, ns            F  amplitude scale
 *   D  averaging start, ns              G  phase offset, degrees
 *   H  coefficient index of sample 0, LONG (B..G DOUBLE, one element each)
 *   krevlinRFWaveform: ORVIK_RFWaveformDemod, ORVIK_RFWaveformIQ2AP and
 *   ORVIK_RFWaveformAvg; VALA, VALB the I and Q (SHORT), VALC, VALD the
 *   amplitude and the phase (DOUBLE), each with NOVA.. at least NOA and NEVA..
 *   the samples of the acquisition; VALE..VALH the window averages of I, Q,
 *   amplitude and phase (DOUBLE).
 *   krevlinRFWaveformFull: KREV_RFWaveformAvgFull and KREV_fitSine_short at
 *   the IF of 3/14; I the first sample and J the number of samples of the
 *   sine fit (LONG; J = 0: the averaging window, as KREV_RFWaveformWindow
 *   gives it for the acquisition, and I is not read); VALA..VALD the
 *   full-precision averages of I, Q, amplitude and phase, VALE..VALH the
 *   fit's I, Q, offset and residual rms (DOUBLE).
 *   The RF record lives in the aSub's private data. Before each acquisition
 *   the samples that the previous, longer acquisition left beyond this one's
 *   end are cleared, so that a window running past the end averages what a
 *   freshly initialised record would: a result depends on this acquisition
 *   and the settings only.
 *
 * krevlinCalibIQMod: one calibration round per processing.
 *   A, B the I/Q points sent, C, D the points measured (DOUBLE, NOA..NOD
 *   1..360, the same NEA..NED at processing); E, F the offsets in force;
 *   G, H, I, J the correction matrix in force (a11, a12, a21, a22);
 *   K the phase-imbalance scale, L the offset scale; M the method (LONG):
 *   0 the specified step ORVIK_appl_calibIQMod, 1 the full update
 *   KREV_calibIQMod_update (which does not use K and L) with N its step
 *   fraction (DOUBLE, in (0, 1]). VALA..VALF the fit (ki, kq, offset I, offset
 *   Q referred to the modulator input, phase imbalance in degrees, amplitude
 *   imbalance), VALG, VALH the new offsets and VALI..VALL the new correction
 *   matrix (DOUBLE). The calibration record lives in the private data: the
 *   fitted imbalances of a round are the starting point of a failed one.
 *
 * krevlinFitCircle: A, B the points x, y (DOUBLE, NOA, NOB at least 3, the
 *   same NEA, NEB at processing); Orvik_common_fit_circle; VALA, VALB the
 *   centre and VALC the radius (DOUBLE).
 * krevlinFitCos: A the phases in degrees, B the values (as above);
 *   Orvik_common_fitCos; VALA the phase of the maximum in degrees, VALB the
 *   amplitude and VALC the offset (DOUBLE).
 *   Both take the library's verdict first: KREV_fit_conditioning of the
 *   points, VALD its rcond (DOUBLE; set also when the fit is refused, readable
 *   as the aSub's VALD field). A set that it refuses (its status), an rcond
 *   below KREV_CIRCLE_RCOND_MIN or KREV_COSINE_RCOND_MIN (status 3: points
 *   too close to a line, phases too close together) or a result that is not
 *   finite (status 3) is not fitted or not written.
 */
#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <aSubRecord.h>
#include <alarm.h>
#include <epicsStdio.h>
#include <errlog.h>
#include <iocsh.h>
#include <menuFtype.h>
#include <recGbl.h>
#include <registryFunction.h>

#include <epicsExport.h>

#include "KREV_calib.h"
#include "KREV_checks.h"
#include "KREV_signalProcess.h"
#include "KREV_version.h"
#include "Orvik_calibIQMod.h"
#include "Orvik_required_interface.h"
#include "Orvik_signalProcess.h"
#include "krevlin_version.h"

/* Number of input (A..U) and of output (VALA..VALU) fields of an aSub. */
#define KREVLIN_ASUB_ARGS 21

/* Status of a refusal by a routine itself (fields, counts, a method). */
#define KREVLIN_REFUSED (-1)
/* Status of a fit whose result is not finite. */
#define KREVLIN_NO_FIT 3

/* The samples the library's RF record holds. */
#define KREVLIN_RF_MAX ORVIK_WF_POINT_NUM_MAX
/* The points the library's calibration record holds. */
#define KREVLIN_CALIB_MAX 360

/* What a routine needs of one aSub field: its type and its element count. */
typedef struct {
    int output;          /* 0 an input (A..U), 1 an output (VALA..VALU) */
    int index;           /* 0 for A / VALA, ..., 20 for U / VALU */
    epicsEnum16 type;    /* menuFtype */
    epicsUInt32 minCount;
    epicsUInt32 maxCount;
    int atLeastInput;    /* >= 0: the count must also be at least that input's */
} KrevlinField;

/* The private data of a record whose fields were refused: no processing. */
static char krevlinRefusedMarker;
/* The private data of a checked record that needs no record of its own. */
static char krevlinCheckedMarker;

static const char *krevlinTypeName(epicsEnum16 type)
{
    static const char *const names[] = {"STRING", "CHAR", "UCHAR", "SHORT", "USHORT", "LONG",
                                        "ULONG", "INT64", "UINT64", "FLOAT", "DOUBLE", "ENUM"};
    return type < sizeof names / sizeof names[0] ? names[type] : "an unknown type";
}

static epicsEnum16 *krevlinFieldType(aSubRecord *prec, int output, int index)
{
    return output ? &(&prec->ftva)[index] : &(&prec->fta)[index];
}

static epicsUInt32 krevlinFieldCount(const aSubRecord *prec, int output, int index)
{
    return output ? (&prec->nova)[index] : (&prec->noa)[index];
}

static void krevlinFieldName(char *name, size_t size, int output, int index)
{
    epicsSnprintf(name, size, "%s%c", output ? "VAL" : "", 'A' + index);
}

/* Checks every field of the list; prints each mismatch. 1 when all fit. */
static int krevlinCheckFields(aSubRecord *prec, const char *routine, const KrevlinField *fields,
                              size_t count)
{
    int ok = 1;
    size_t i;
    for (i = 0; i < count; ++i) {
        const KrevlinField *f = &fields[i];
        const epicsEnum16 type = *krevlinFieldType(prec, f->output, f->index);
        const epicsUInt32 n = krevlinFieldCount(prec, f->output, f->index);
        char name[8];
        krevlinFieldName(name, sizeof name, f->output, f->index);
        if (type != f->type) {
            errlogPrintf("%s: record %s: FT%s%c is %s; it must be %s\n", routine, prec->name,
                         f->output ? "V" : "", 'A' + f->index, krevlinTypeName(type),
                         krevlinTypeName(f->type));
            ok = 0;
        }
        if (n < f->minCount || n > f->maxCount) {
            if (f->maxCount >= 0x7FFFFFFFu) {
                errlogPrintf("%s: record %s: NO%s%c is %u; %s must hold at least %u elements\n",
                             routine, prec->name, f->output ? "V" : "", 'A' + f->index,
                             (unsigned)n, name, (unsigned)f->minCount);
            } else if (f->minCount == f->maxCount) {
                errlogPrintf("%s: record %s: NO%s%c is %u; %s must hold exactly %u element%s\n",
                             routine, prec->name, f->output ? "V" : "", 'A' + f->index,
                             (unsigned)n, name, (unsigned)f->minCount,
                             f->minCount == 1 ? "" : "s");
            } else {
                errlogPrintf("%s: record %s: NO%s%c is %u; %s must hold %u to %u elements\n",
                             routine, prec->name, f->output ? "V" : "", 'A' + f->index,
                             (unsigned)n, name, (unsigned)f->minCount, (unsigned)f->maxCount);
            }
            ok = 0;
        }
        if (f->atLeastInput >= 0 && n < (&prec->noa)[f->atLeastInput]) {
            errlogPrintf("%s: record %s: NO%s%c is %u, below NO%c %u; %s must hold every "
                         "element of %c\n",
                         routine, prec->name, f->output ? "V" : "", 'A' + f->index, (unsigned)n,
                         'A' + f->atLeastInput, (unsigned)(&prec->noa)[f->atLeastInput], name,
                         'A' + f->atLeastInput);
            ok = 0;
        }
    }
    if (!ok) {
        errlogPrintf("%s: record %s is refused: it will not process\n", routine, prec->name);
    }
    return ok;
}

/* A failed processing: the alarm, and the status as the aSub's VAL. */
static long krevlinFail(aSubRecord *prec, long status)
{
    recGblSetSevr(prec, SOFT_ALARM, INVALID_ALARM);
    return status;
}

/* The private data of a checked record, or NULL (and the alarm) if refused. */
static void *krevlinPrivate(aSubRecord *prec, const char *routine, const char *init)
{
    if (prec->dpvt == NULL) {
        errlogPrintf("%s: record %s has no INAM %s: it will not process\n", routine, prec->name,
                     init);
        prec->dpvt = &krevlinRefusedMarker;
    }
    if (prec->dpvt == &krevlinRefusedMarker) {
        recGblSetSevr(prec, BAD_SUB_ALARM, INVALID_ALARM);
        return NULL;
    }
    return prec->dpvt;
}

static double krevlinDouble(const void *field)
{
    return *(const epicsFloat64 *)field;
}

static epicsInt32 krevlinLong(const void *field)
{
    return *(const epicsInt32 *)field;
}

static void krevlinPut(void *field, double value)
{
    *(epicsFloat64 *)field = value;
}

/* ------------------------------------------------------------------------ */
/* RF waveforms                                                              */
/* ------------------------------------------------------------------------ */

/* The RF record and the samples the previous acquisition filled. */
typedef struct {
    ORVIK_struc_RFWaveform wf;
    epicsUInt32 filled;
} KrevlinRF;

#define KREVLIN_IN(i, t) {0, (i), (t), 1, 1, -1}
#define KREVLIN_OUT(i, t) {1, (i), (t), 1, 1, -1}

static const KrevlinField krevlinRFInputs[] = {
    {0, 0, menuFtypeSHORT, 1, KREVLIN_RF_MAX, -1},
    KREVLIN_IN(1, menuFtypeDOUBLE), KREVLIN_IN(2, menuFtypeDOUBLE),
    KREVLIN_IN(3, menuFtypeDOUBLE), KREVLIN_IN(4, menuFtypeDOUBLE),
    KREVLIN_IN(5, menuFtypeDOUBLE), KREVLIN_IN(6, menuFtypeDOUBLE),
    KREVLIN_IN(7, menuFtypeLONG),
};

static const KrevlinField krevlinRFOutputs[] = {
    {1, 0, menuFtypeSHORT, 1, 0xFFFFFFFFu, 0}, {1, 1, menuFtypeSHORT, 1, 0xFFFFFFFFu, 0},
    {1, 2, menuFtypeDOUBLE, 1, 0xFFFFFFFFu, 0}, {1, 3, menuFtypeDOUBLE, 1, 0xFFFFFFFFu, 0},
    KREVLIN_OUT(4, menuFtypeDOUBLE), KREVLIN_OUT(5, menuFtypeDOUBLE),
    KREVLIN_OUT(6, menuFtypeDOUBLE), KREVLIN_OUT(7, menuFtypeDOUBLE),
};

static const KrevlinField krevlinRFFullFields[] = {
    KREVLIN_IN(8, menuFtypeLONG), KREVLIN_IN(9, menuFtypeLONG),
    KREVLIN_OUT(0, menuFtypeDOUBLE), KREVLIN_OUT(1, menuFtypeDOUBLE),
    KREVLIN_OUT(2, menuFtypeDOUBLE), KREVLIN_OUT(3, menuFtypeDOUBLE),
    KREVLIN_OUT(4, menuFtypeDOUBLE), KREVLIN_OUT(5, menuFtypeDOUBLE),
    KREVLIN_OUT(6, menuFtypeDOUBLE), KREVLIN_OUT(7, menuFtypeDOUBLE),
};

#define KREVLIN_COUNT(a) (sizeof(a) / sizeof((a)[0]))

static long krevlinRFInit(aSubRecord *prec, const char *routine, const KrevlinField *outputs,
                          size_t outputCount)
{
    int ok = krevlinCheckFields(prec, routine, krevlinRFInputs, KREVLIN_COUNT(krevlinRFInputs));
    KrevlinRF *rf;
    ok = krevlinCheckFields(prec, routine, outputs, outputCount) && ok;
    if (!ok) {
        prec->dpvt = &krevlinRefusedMarker;
        return KREVLIN_REFUSED;
    }
    rf = (KrevlinRF *)calloc(1, sizeof *rf);
    if (rf == NULL) {
        errlogPrintf("%s: record %s: no memory for its RF record (%u bytes)\n", routine,
                     prec->name, (unsigned)sizeof *rf);
        prec->dpvt = &krevlinRefusedMarker;
        return KREVLIN_REFUSED;
    }
    ORVIK_initRFWaveform(&rf->wf, 0);
    prec->dpvt = rf;
    return 0;
}

static long krevlinRFWaveformInit(aSubRecord *prec)
{
    return krevlinRFInit(prec, "krevlinRFWaveform", krevlinRFOutputs,
                         KREVLIN_COUNT(krevlinRFOutputs));
}

static long krevlinRFWaveformFullInit(aSubRecord *prec)
{
    return krevlinRFInit(prec, "krevlinRFWaveformFull", krevlinRFFullFields,
                         KREVLIN_COUNT(krevlinRFFullFields));
}

/* This acquisition and the settings into the RF record; 0, or -1 if empty. */
static int krevlinRFLoad(aSubRecord *prec, KrevlinRF *rf)
{
    ORVIK_struc_RFWaveform *wf = &rf->wf;
    const epicsUInt32 n = prec->nea;
    if (n < 1 || n > prec->noa || n > KREVLIN_RF_MAX) {
        return -1;
    }
    memcpy(wf->wfRaw, prec->a, n * sizeof wf->wfRaw[0]);
    if (rf->filled > n) {
        const size_t k = rf->filled - n;
        memset(wf->wfRaw + n, 0, k * sizeof wf->wfRaw[0]);
        memset(wf->wfI + n, 0, k * sizeof wf->wfI[0]);
        memset(wf->wfQ + n, 0, k * sizeof wf->wfQ[0]);
        memset(wf->wfAmp + n, 0, k * sizeof wf->wfAmp[0]);
        memset(wf->wfPha_deg + n, 0, k * sizeof wf->wfPha_deg[0]);
    }
    rf->filled = n;
    wf->pointNum = (int32_t)n;
    wf->sampleFreq_MHz = krevlinDouble(prec->b);
    wf->sampleDelay_ns = krevlinDouble(prec->c);
    wf->avgStartTime_ns = krevlinDouble(prec->d);
    wf->avgTime_ns = krevlinDouble(prec->e);
    wf->ampScale = krevlinDouble(prec->f);
    wf->phaOffset_deg = krevlinDouble(prec->g);
    wf->demodCoefIdCur = krevlinLong(prec->h);
    return 0;
}

static long krevlinRFWaveform(aSubRecord *prec)
{
    KrevlinRF *rf = (KrevlinRF *)krevlinPrivate(prec, "krevlinRFWaveform",
                                                "krevlinRFWaveformInit");
    ORVIK_struc_RFWaveform *wf;
    epicsUInt32 n;
    int st;
    if (rf == NULL) {
        return KREVLIN_REFUSED;
    }
    if (krevlinRFLoad(prec, rf) != 0) {
        return krevlinFail(prec, KREVLIN_REFUSED);
    }
    wf = &rf->wf;
    n = rf->filled;
    st = ORVIK_RFWaveformDemod(wf);
    if (st == 0) {
        st = ORVIK_RFWaveformIQ2AP(wf);
    }
    if (st == 0) {
        st = ORVIK_RFWaveformAvg(wf);
    }
    if (st != 0) {
        return krevlinFail(prec, st);
    }
    memcpy(prec->vala, wf->wfI, n * sizeof wf->wfI[0]);
    memcpy(prec->valb, wf->wfQ, n * sizeof wf->wfQ[0]);
    memcpy(prec->valc, wf->wfAmp, n * sizeof wf->wfAmp[0]);
    memcpy(prec->vald, wf->wfPha_deg, n * sizeof wf->wfPha_deg[0]);
    prec->neva = prec->nevb = prec->nevc = prec->nevd = n;
    krevlinPut(prec->vale, wf->avgDataI);
    krevlinPut(prec->valf, wf->avgDataQ);
    krevlinPut(prec->valg, wf->avgDataAmp);
    krevlinPut(prec->valh, wf->avgDataPha_deg);
    return 0;
}

static long krevlinRFWaveformFull(aSubRecord *prec)
{
    KrevlinRF *rf = (KrevlinRF *)krevlinPrivate(prec, "krevlinRFWaveformFull",
                                                "krevlinRFWaveformFullInit");
    double avg[4], fit[4];
    epicsInt32 first, length;
    int st;
    if (rf == NULL) {
        return KREVLIN_REFUSED;
    }
    if (krevlinRFLoad(prec, rf) != 0) {
        return krevlinFail(prec, KREVLIN_REFUSED);
    }
    st = KREV_RFWaveformAvgFull(&rf->wf, &avg[0], &avg[1], &avg[2], &avg[3]);
    if (st != 0) {
        return krevlinFail(prec, st);
    }
    /* The fit's samples: [first, first + length) within the acquisition, or
     * the averaging window. */
    first = krevlinLong(prec->i);
    length = krevlinLong(prec->j);
    if (length == 0) {
        int start = 0, count = 0;
        st = KREV_RFWaveformWindow(&rf->wf, (int)rf->filled, &start, &count);
        if (st != 0) {
            return krevlinFail(prec, st);
        }
        first = start;
        length = count;
    }
    if (first < 0 || (epicsUInt32)first >= rf->filled || length <= 0 ||
        (epicsUInt32)length > rf->filled - (epicsUInt32)first) {
        return krevlinFail(prec, KREVLIN_REFUSED);
    }
    /* The coefficient index of sample `first`; the fit takes it modulo 14. */
    st = KREV_fitSine_short(rf->wf.wfRaw + first, length, 3, 14,
                            rf->wf.demodCoefIdCur % 14 + first, &fit[0], &fit[1], &fit[2],
                            &fit[3]);
    if (st != 0) {
        return krevlinFail(prec, st);
    }
    krevlinPut(prec->vala, avg[0]);
    krevlinPut(prec->valb, avg[1]);
    krevlinPut(prec->valc, avg[2]);
    krevlinPut(prec->vald, avg[3]);
    krevlinPut(prec->vale, fit[0]);
    krevlinPut(prec->valf, fit[1]);
    krevlinPut(prec->valg, fit[2]);
    krevlinPut(prec->valh, fit[3]);
    return 0;
}

/* ------------------------------------------------------------------------ */
/* IQ modulator calibration                                                  */
/* ------------------------------------------------------------------------ */

static const KrevlinField krevlinCalibFields[] = {
    {0, 0, menuFtypeDOUBLE, 1, KREVLIN_CALIB_MAX, -1},
    {0, 1, menuFtypeDOUBLE, 1, KREVLIN_CALIB_MAX, -1},
    {0, 2, menuFtypeDOUBLE, 1, KREVLIN_CALIB_MAX, -1},
    {0, 3, menuFtypeDOUBLE, 1, KREVLIN_CALIB_MAX, -1},
    KREVLIN_IN(4, menuFtypeDOUBLE), KREVLIN_IN(5, menuFtypeDOUBLE),
    KREVLIN_IN(6, menuFtypeDOUBLE), KREVLIN_IN(7, menuFtypeDOUBLE),
    KREVLIN_IN(8, menuFtypeDOUBLE), KREVLIN_IN(9, menuFtypeDOUBLE),
    KREVLIN_IN(10, menuFtypeDOUBLE), KREVLIN_IN(11, menuFtypeDOUBLE),
    KREVLIN_IN(12, menuFtypeLONG), KREVLIN_IN(13, menuFtypeDOUBLE),
    KREVLIN_OUT(0, menuFtypeDOUBLE), KREVLIN_OUT(1, menuFtypeDOUBLE),
    KREVLIN_OUT(2, menuFtypeDOUBLE), KREVLIN_OUT(3, menuFtypeDOUBLE),
    KREVLIN_OUT(4, menuFtypeDOUBLE), KREVLIN_OUT(5, menuFtypeDOUBLE),
    KREVLIN_OUT(6, menuFtypeDOUBLE), KREVLIN_OUT(7, menuFtypeDOUBLE),
    KREVLIN_OUT(8, menuFtypeDOUBLE), KREVLIN_OUT(9, menuFtypeDOUBLE),
    KREVLIN_OUT(10, menuFtypeDOUBLE), KREVLIN_OUT(11, menuFtypeDOUBLE),
};

/* The calibration's methods (input M). */
enum { KREVLIN_CALIB_SPECIFIED = 0, KREVLIN_CALIB_FULL = 1 };

static long krevlinCalibIQModInit(aSubRecord *prec)
{
    ORVIK_struc_calibIQMod *cal;
    if (!krevlinCheckFields(prec, "krevlinCalibIQMod", krevlinCalibFields,
                            KREVLIN_COUNT(krevlinCalibFields))) {
        prec->dpvt = &krevlinRefusedMarker;
        return KREVLIN_REFUSED;
    }
    cal = (ORVIK_struc_calibIQMod *)calloc(1, sizeof *cal);
    if (cal == NULL) {
        errlogPrintf("krevlinCalibIQMod: record %s: no memory for its calibration record\n",
                     prec->name);
        prec->dpvt = &krevlinRefusedMarker;
        return KREVLIN_REFUSED;
    }
    prec->dpvt = cal;
    return 0;
}

static long krevlinCalibIQMod(aSubRecord *prec)
{
    ORVIK_struc_calibIQMod *cal = (ORVIK_struc_calibIQMod *)krevlinPrivate(
        prec, "krevlinCalibIQMod", "krevlinCalibIQModInit");
    const epicsUInt32 n = prec->nea;
    epicsInt32 method;
    int st;
    if (cal == NULL) {
        return KREVLIN_REFUSED;
    }
    if (n < 1 || n > KREVLIN_CALIB_MAX || prec->neb != n || prec->nec != n || prec->ned != n) {
        return krevlinFail(prec, KREVLIN_REFUSED);
    }
    method = krevlinLong(prec->m);
    if (method != KREVLIN_CALIB_SPECIFIED && method != KREVLIN_CALIB_FULL) {
        return krevlinFail(prec, KREVLIN_REFUSED);
    }
    cal->pno = (int32_t)n;
    memcpy(cal->dataIn_I, prec->a, n * sizeof(double));
    memcpy(cal->dataIn_Q, prec->b, n * sizeof(double));
    memcpy(cal->dataOut_I, prec->c, n * sizeof(double));
    memcpy(cal->dataOut_Q, prec->d, n * sizeof(double));
    cal->offset_I_old = krevlinDouble(prec->e);
    cal->offset_Q_old = krevlinDouble(prec->f);
    cal->corr_a11_old = krevlinDouble(prec->g);
    cal->corr_a12_old = krevlinDouble(prec->h);
    cal->corr_a21_old = krevlinDouble(prec->i);
    cal->corr_a22_old = krevlinDouble(prec->j);
    cal->phaImbalanceScale = krevlinDouble(prec->k);
    cal->offsetScale = krevlinDouble(prec->l);
    st = method == KREVLIN_CALIB_FULL ? KREV_calibIQMod_update(cal, krevlinDouble(prec->n))
                                      : ORVIK_appl_calibIQMod(cal);
    if (st != 0) {
        return krevlinFail(prec, st);
    }
    krevlinPut(prec->vala, cal->int_ki);
    krevlinPut(prec->valb, cal->int_kq);
    krevlinPut(prec->valc, cal->int_offset_I);
    krevlinPut(prec->vald, cal->int_offset_Q);
    krevlinPut(prec->vale, cal->int_phaImbalance_deg);
    krevlinPut(prec->valf, cal->int_ampImbalance);
    krevlinPut(prec->valg, cal->offset_I);
    krevlinPut(prec->valh, cal->offset_Q);
    krevlinPut(prec->vali, cal->corr_a11);
    krevlinPut(prec->valj, cal->corr_a12);
    krevlinPut(prec->valk, cal->corr_a21);
    krevlinPut(prec->vall, cal->corr_a22);
    return 0;
}

/* ------------------------------------------------------------------------ */
/* Fits                                                                      */
/* ------------------------------------------------------------------------ */

static const KrevlinField krevlinFitFields[] = {
    {0, 0, menuFtypeDOUBLE, 3, 0x7FFFFFFFu, -1},
    {0, 1, menuFtypeDOUBLE, 3, 0x7FFFFFFFu, -1},
    KREVLIN_OUT(0, menuFtypeDOUBLE), KREVLIN_OUT(1, menuFtypeDOUBLE),
    KREVLIN_OUT(2, menuFtypeDOUBLE), KREVLIN_OUT(3, menuFtypeDOUBLE),
};

static long krevlinFitInit(aSubRecord *prec, const char *routine)
{
    if (!krevlinCheckFields(prec, routine, krevlinFitFields, KREVLIN_COUNT(krevlinFitFields))) {
        prec->dpvt = &krevlinRefusedMarker;
        return KREVLIN_REFUSED;
    }
    prec->dpvt = &krevlinCheckedMarker;
    return 0;
}

static long krevlinFitCircleInit(aSubRecord *prec)
{
    return krevlinFitInit(prec, "krevlinFitCircle");
}

static long krevlinFitCosInit(aSubRecord *prec)
{
    return krevlinFitInit(prec, "krevlinFitCos");
}

/* The points of a fit: A and B of the same count, at least 3. */
static int krevlinFitPoints(const aSubRecord *prec)
{
    if (prec->nea < 3 || prec->neb != prec->nea || prec->nea > 0x7FFFFFFFu) {
        return -1;
    }
    return (int)prec->nea;
}

/* The library's verdict on the points: 0 when the fit is worth making. */
static long krevlinFitVerdict(aSubRecord *prec, int n, int model, double threshold)
{
    double rcond = 0.0;
    const int st = KREV_fit_conditioning((const double *)prec->a, (const double *)prec->b, n,
                                         model, &rcond);
    krevlinPut(prec->vald, rcond);
    if (st != 0) {
        return st;
    }
    /* Written so that a NaN never passes. */
    return rcond >= threshold ? 0 : KREVLIN_NO_FIT;
}

static long krevlinFitResult(aSubRecord *prec, const double *result)
{
    if (!isfinite(result[0]) || !isfinite(result[1]) || !isfinite(result[2])) {
        return krevlinFail(prec, KREVLIN_NO_FIT);
    }
    krevlinPut(prec->vala, result[0]);
    krevlinPut(prec->valb, result[1]);
    krevlinPut(prec->valc, result[2]);
    return 0;
}

static long krevlinFitCircle(aSubRecord *prec)
{
    double result[3];
    int n, st;
    if (krevlinPrivate(prec, "krevlinFitCircle", "krevlinFitCircleInit") == NULL) {
        return KREVLIN_REFUSED;
    }
    n = krevlinFitPoints(prec);
    if (n < 0) {
        return krevlinFail(prec, KREVLIN_REFUSED);
    }
    st = (int)krevlinFitVerdict(prec, n, KREV_FIT_MODEL_CIRCLE, KREV_CIRCLE_RCOND_MIN);
    if (st != 0) {
        return krevlinFail(prec, st);
    }
    st = Orvik_common_fit_circle((double *)prec->a, (double *)prec->b, n, result);
    if (st != 0) {
        return krevlinFail(prec, st);
    }
    return krevlinFitResult(prec, result);
}

static long krevlinFitCos(aSubRecord *prec)
{
    double result[3];
    int n, st;
    if (krevlinPrivate(prec, "krevlinFitCos", "krevlinFitCosInit") == NULL) {
        return KREVLIN_REFUSED;
    }
    n = krevlinFitPoints(prec);
    if (n < 0) {
        return krevlinFail(prec, KREVLIN_REFUSED);
    }
    st = (int)krevlinFitVerdict(prec, n, KREV_FIT_MODEL_COSINE, KREV_COSINE_RCOND_MIN);
    if (st != 0) {
        return krevlinFail(prec, st);
    }
    st = Orvik_common_fitCos((double *)prec->a, (double *)prec->b, n, &result[0], &result[1],
                             &result[2]);
    if (st != 0) {
        return krevlinFail(prec, st);
    }
    return krevlinFitResult(prec, result);
}

/* ------------------------------------------------------------------------ */
/* iocsh                                                                     */
/* ------------------------------------------------------------------------ */

static const iocshFuncDef krevlinVersionDef = {
    "krevlinVersion", 0, NULL,
#ifdef IOCSHFUNCDEF_HAS_USAGE
    "Print the version of the Krevlin library the IOC runs with.\n"
#endif
};

static void krevlinVersionCall(const iocshArgBuf *args)
{
    const char *running = KREV_version();
    (void)args;
    printf("Krevlin %s\n", running);
    if (strcmp(running, KREVLIN_VERSION_STRING) != 0) {
        printf("krevlinVersion: this support was built against the headers of Krevlin %s\n",
               KREVLIN_VERSION_STRING);
    }
}

static void krevlinSupportRegistrar(void)
{
    iocshRegister(&krevlinVersionDef, krevlinVersionCall);
}

epicsExportRegistrar(krevlinSupportRegistrar);
epicsRegisterFunction(krevlinRFWaveformInit);
epicsRegisterFunction(krevlinRFWaveform);
epicsRegisterFunction(krevlinRFWaveformFullInit);
epicsRegisterFunction(krevlinRFWaveformFull);
epicsRegisterFunction(krevlinCalibIQModInit);
epicsRegisterFunction(krevlinCalibIQMod);
epicsRegisterFunction(krevlinFitCircleInit);
epicsRegisterFunction(krevlinFitCircle);
epicsRegisterFunction(krevlinFitCosInit);
epicsRegisterFunction(krevlinFitCos);
