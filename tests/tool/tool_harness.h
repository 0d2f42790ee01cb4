// SPDX-License-Identifier: BSD-3-Clause
/*
 * tool_harness.h - what the tool's tests share: the tool run in a temporary
 * folder with its output captured, and the numbers read back from its JSON
 * and text reports.
 */
#ifndef KREVLIN_TESTS_TOOL_HARNESS_H
#define KREVLIN_TESTS_TOOL_HARNESS_H

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace krevtool {

const std::string kTool = KREVLIN_TOOL;
const std::string kData = KREVLIN_EXAMPLES_DATA;

inline std::string slurp(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

inline std::string shell_quote(const std::string &s)
{
    std::string q = "'";
    for (const char c : s) {
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return q + "'";
}

struct Outcome {
    int status = -1;
    std::string out, err;
};

// A temporary folder per test, and the tool run in it with its standard
// output and error captured.
class ToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/krevlin-tool-test-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { std::system(("rm -rf " + shell_quote(dir_)).c_str()); }

    std::string path(const std::string &name) const { return dir_ + "/" + name; }

    Outcome run(const std::vector<std::string> &args) const
    {
        std::string cmd = shell_quote(kTool);
        for (const auto &a : args) {
            cmd += " " + shell_quote(a);
        }
        const std::string out = path(".stdout"), err = path(".stderr");
        cmd += " >" + shell_quote(out) + " 2>" + shell_quote(err);
        Outcome r;
        const int w = std::system(cmd.c_str());
        r.status = WIFEXITED(w) ? WEXITSTATUS(w) : -1;
        r.out = slurp(out);
        r.err = slurp(err);
        std::remove(out.c_str());
        std::remove(err.c_str());
        return r;
    }

    std::string dir_;
};

// The number after "key": in a JSON text (NaN and a failure when absent).
inline double json_number(const std::string &json, const std::string &key)
{
    const std::string k = "\"" + key + "\": ";
    const std::size_t at = json.find(k);
    if (at == std::string::npos) {
        ADD_FAILURE() << "no " << key << " in\n" << json;
        return NAN;
    }
    return std::strtod(json.c_str() + at + k.size(), nullptr);
}

// The second word of the text report's line whose first word is key ("key
// value" lines); a failure when there is none.
inline std::string text_value(const std::string &report, const std::string &key)
{
    std::istringstream in(report);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string k, v;
        words >> k >> v;
        if (k == key) {
            return v;
        }
    }
    ADD_FAILURE() << "no " << key << " in\n" << report;
    return "";
}

// The same as a number (NaN when absent).
inline double text_number(const std::string &report, const std::string &key)
{
    const std::string v = text_value(report, key);
    return v.empty() ? NAN : std::strtod(v.c_str(), nullptr);
}

} // namespace krevtool

#endif // KREVLIN_TESTS_TOOL_HARNESS_H
