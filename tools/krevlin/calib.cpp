/*
 * calib.cpp - `krevlin calib FILE`: one IQ modulator calibration step from a
 * CSV of sent and measured I/Q points, through ORVIK_appl_calibIQMod on a
 * calibration record set from the file and the options.
 */
#include "file_commands.h"
#include "fit_checks.h"
#include "tool_io.h"

#include "Orvik_calibIQMod.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace krevlin_tool {

namespace {

constexpr int kCalibPoints = 360;  // the record's arrays
constexpr double kPi = 3.141592653589793;

void write_text(std::FILE *out, const std::string &source,
                const ORVIK_struc_calibIQMod &r)
{
    const auto f = [](double v) { return format_double(v); };
    const double gain = std::hypot(r.int_ki, r.int_kq);
    const double gainPha = std::atan2(r.int_kq, r.int_ki) * 180.0 / kPi;
    std::fprintf(out, "input                 %s (%d points)\n", source.c_str(), r.pno);
    std::fprintf(out, "correction in force   [[%s, %s], [%s, %s]], offsets (%s, %s)\n",
                 f(r.corr_a11_old).c_str(), f(r.corr_a12_old).c_str(), f(r.corr_a21_old).c_str(),
                 f(r.corr_a22_old).c_str(), f(r.offset_I_old).c_str(), f(r.offset_Q_old).c_str());
    std::fprintf(out, "phaImbalanceScale     %s\n", f(r.phaImbalanceScale).c_str());
    std::fprintf(out, "offsetScale           %s\n", f(r.offsetScale).c_str());
    std::fprintf(out, "fitted distortion (ORVIK_appl_calibIQMod)\n");
    std::fprintf(out, "  int_ki                %s\n", f(r.int_ki).c_str());
    std::fprintf(out, "  int_kq                %s\n", f(r.int_kq).c_str());
    std::fprintf(out, "  complex gain          %.9g at %.6f deg\n", gain, gainPha);
    std::fprintf(out, "  int_phaImbalance_deg  %s\n", f(r.int_phaImbalance_deg).c_str());
    std::fprintf(out, "  int_ampImbalance      %s\n", f(r.int_ampImbalance).c_str());
    std::fprintf(out, "  int_offset_I          %s\n", f(r.int_offset_I).c_str());
    std::fprintf(out, "  int_offset_Q          %s\n", f(r.int_offset_Q).c_str());
    std::fprintf(out, "new correction\n");
    std::fprintf(out, "  corr_a11              %s\n", f(r.corr_a11).c_str());
    std::fprintf(out, "  corr_a12              %s\n", f(r.corr_a12).c_str());
    std::fprintf(out, "  corr_a21              %s\n", f(r.corr_a21).c_str());
    std::fprintf(out, "  corr_a22              %s\n", f(r.corr_a22).c_str());
    std::fprintf(out, "  offset_I              %s\n", f(r.offset_I).c_str());
    std::fprintf(out, "  offset_Q              %s\n", f(r.offset_Q).c_str());
}

void write_json(std::FILE *out, const std::string &source, const ORVIK_struc_calibIQMod &r)
{
    const auto j = [](double v) { return json_number(v); };
    std::fprintf(out, "{\n");
    std::fprintf(out, "  \"input\": %s,\n", json_string(source).c_str());
    std::fprintf(out, "  \"pno\": %d,\n", r.pno);
    std::fprintf(out, "  \"in\": {\"corr_a11_old\": %s, \"corr_a12_old\": %s, \"corr_a21_old\": %s, "
                      "\"corr_a22_old\": %s, \"offset_I_old\": %s, \"offset_Q_old\": %s, "
                      "\"phaImbalanceScale\": %s, \"offsetScale\": %s},\n",
                 j(r.corr_a11_old).c_str(), j(r.corr_a12_old).c_str(), j(r.corr_a21_old).c_str(),
                 j(r.corr_a22_old).c_str(), j(r.offset_I_old).c_str(), j(r.offset_Q_old).c_str(),
                 j(r.phaImbalanceScale).c_str(), j(r.offsetScale).c_str());
    std::fprintf(out, "  \"fit\": {\"int_ki\": %s, \"int_kq\": %s, \"int_offset_I\": %s, "
                      "\"int_offset_Q\": %s, \"int_phaImbalance_deg\": %s, \"int_ampImbalance\": %s},\n",
                 j(r.int_ki).c_str(), j(r.int_kq).c_str(), j(r.int_offset_I).c_str(),
                 j(r.int_offset_Q).c_str(), j(r.int_phaImbalance_deg).c_str(),
                 j(r.int_ampImbalance).c_str());
    std::fprintf(out, "  \"correction\": {\"corr_a11\": %s, \"corr_a12\": %s, \"corr_a21\": %s, "
                      "\"corr_a22\": %s, \"offset_I\": %s, \"offset_Q\": %s}\n",
                 j(r.corr_a11).c_str(), j(r.corr_a12).c_str(), j(r.corr_a21).c_str(),
                 j(r.corr_a22).c_str(), j(r.offset_I).c_str(), j(r.offset_Q).c_str());
    std::fprintf(out, "}\n");
}

} // namespace

int run_calib(const CalibOptions &o)
{
    const Columns c = read_columns(o.file, {o.sentI, o.sentQ, o.measuredI, o.measuredQ});
    const std::size_t n = c.values[0].size();
    std::string source = o.file;
    if (n > static_cast<std::size_t>(kCalibPoints)) {
        throw InputError(o.file + ": " + std::to_string(n) + " points, more than the " +
                         std::to_string(kCalibPoints) + " a calibration record holds");
    }
    if (n < 3) {
        throw InputError(o.file + ": " + std::to_string(n) + " point" + (n == 1 ? "" : "s") +
                         "; the fit of 6 parameters needs at least 3");
    }
    if (points_collinear(c.values[0], c.values[1])) {
        throw InputError(o.file + ": the sent points (columns '" + c.names[0] + "', '" +
                         c.names[1] + "') lie on one straight line: the fit is singular");
    }

    auto r = std::make_unique<ORVIK_struc_calibIQMod>();
    std::memset(r.get(), 0, sizeof *r);
    r->pno = static_cast<int>(n);
    for (std::size_t i = 0; i < n; ++i) {
        r->dataIn_I[i] = c.values[0][i];
        r->dataIn_Q[i] = c.values[1][i];
        r->dataOut_I[i] = c.values[2][i];
        r->dataOut_Q[i] = c.values[3][i];
    }
    r->corr_a11_old = o.corr[0];
    r->corr_a12_old = o.corr[1];
    r->corr_a21_old = o.corr[2];
    r->corr_a22_old = o.corr[3];
    r->offset_I_old = o.offset[0];
    r->offset_Q_old = o.offset[1];
    r->phaImbalanceScale = o.phaImbalanceScale;
    r->offsetScale = o.offsetScale;
    if (ORVIK_appl_calibIQMod(r.get()) != 0) {
        throw LibraryError("ORVIK_appl_calibIQMod returned -1: no distortion can be derived "
                           "from these points (the fitted matrix is singular)");
    }
    const double outs[] = {r->int_ki, r->int_kq, r->int_offset_I, r->int_offset_Q,
                           r->int_phaImbalance_deg, r->int_ampImbalance, r->corr_a11, r->corr_a12,
                           r->corr_a21, r->corr_a22, r->offset_I, r->offset_Q};
    for (const double v : outs) {
        if (!std::isfinite(v)) {
            throw LibraryError("the calibration gave a value that is not finite: the measured "
                               "points do not determine the modulator");
        }
    }

    Output out(o.output);
    if (o.json) {
        write_json(out.stream(), source, *r);
    } else {
        write_text(out.stream(), source, *r);
    }
    out.commit();
    return kExitOk;
}

} // namespace krevlin_tool
