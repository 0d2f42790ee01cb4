/*
 * cosfit.cpp - `krevlin cosfit FILE`: the cosine fit of a phase scan,
 * value = amp cos(phase - phaOff_deg) + ampOff, by Orvik_common_fitCos.
 */
#include "file_commands.h"
#include "tool_io.h"

#include "Orvik_required_interface.h"

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace krevlin_tool {

namespace {

} // namespace

int run_cosfit(const CosfitOptions &o)
{
    Columns c = read_columns(o.file, {o.phaseColumn, o.valueColumn});
    std::vector<double> &pha = c.values[0];
    std::vector<double> &value = c.values[1];
    const std::size_t n = pha.size();
    if (n > 2147483647u) {
        throw InputError(o.file + ": too many points for a count");
    }
    // Three distinct phases (modulo a turn) are what the three parameters need.
    std::set<double> distinct;
    for (const double p : pha) {
        double m = std::fmod(p, 360.0);
        m = m < 0.0 ? m + 360.0 : m;
        distinct.insert(m == 360.0 ? 0.0 : m);
    }
    if (distinct.size() < 3) {
        throw InputError(o.file + ": " + std::to_string(distinct.size()) + " distinct phase" +
                         (distinct.size() == 1 ? "" : "s") + " (modulo 360 degrees) in column '" +
                         c.names[0] + "'; the fit needs at least 3");
    }
    double phaOff = 0.0, amp = 0.0, ampOff = 0.0;
    const int st = Orvik_common_fitCos(pha.data(), value.data(), static_cast<int>(n), &phaOff,
                                       &amp, &ampOff);
    if (st != 0) {
        throw LibraryError("Orvik_common_fitCos returned " + std::to_string(st));
    }
    if (!std::isfinite(phaOff) || !std::isfinite(amp) || !std::isfinite(ampOff)) {
        throw LibraryError("Orvik_common_fitCos gave a value that is not finite");
    }

    Output out(o.output);
    std::FILE *f = out.stream();
    const std::string source = o.file + ", columns '" + c.names[0] + "', '" + c.names[1] + "'";
    if (o.json) {
        std::fprintf(f, "{\n  \"input\": %s,\n  \"points\": %zu,\n  \"phaOff_deg\": %s,\n"
                        "  \"amp\": %s,\n  \"ampOff\": %s\n}\n",
                     json_string(source).c_str(), n, json_number(phaOff).c_str(),
                     json_number(amp).c_str(), json_number(ampOff).c_str());
    } else {
        std::fprintf(f, "input       %s (%zu points)\n", source.c_str(), n);
        std::fprintf(f, "model       value = amp cos(phase - phaOff_deg) + ampOff (Orvik_common_fitCos)\n");
        std::fprintf(f, "phaOff_deg  %s\n", format_double(phaOff).c_str());
        std::fprintf(f, "amp         %s\n", format_double(amp).c_str());
        std::fprintf(f, "ampOff      %s\n", format_double(ampOff).c_str());
    }
    out.commit();
    return kExitOk;
}

} // namespace krevlin_tool
