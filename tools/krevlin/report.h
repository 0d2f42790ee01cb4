// SPDX-License-Identifier: BSD-3-Clause
/*
 * report.h - the result of a subcommand as ordered named values with units,
 * rendered both as the aligned text report and as JSON, so that the two
 * never disagree.
 */
#ifndef KREVLIN_TOOL_REPORT_H
#define KREVLIN_TOOL_REPORT_H

#include <memory>
#include <string>
#include <vector>

namespace krevlin_tool {

class Report {
public:
    /** A number (shortest text that reads back exactly; JSON null when not finite). */
    Report &number(const std::string &key, double v, const std::string &unit = std::string());
    /** A whole number. */
    Report &integer(const std::string &key, long long v, const std::string &unit = std::string());
    /** A string (JSON-escaped, invalid UTF-8 replaced). */
    Report &text(const std::string &key, const std::string &v);
    /** true or false. */
    Report &flag(const std::string &key, bool v);
    /** A list of numbers. */
    Report &numbers(const std::string &key, const std::vector<double> &v);
    /** No value: JSON null; left out of the text. */
    Report &none(const std::string &key);
    /** A nested report under key, headed by `title` in the text (key when empty). */
    Report &group(const std::string &key, const std::string &title = std::string());

    /** The last value shows as `shown` in the text (the JSON keeps the value). */
    Report &as(const std::string &shown);
    /** The last value is left out of the text. */
    Report &json_only();
    /** The last value is left out of the JSON. */
    Report &text_only();

    /** "key   value unit" lines, keys aligned, groups indented. */
    std::string render_text() const;
    /** A JSON object, two blanks of indentation a level, ending with a newline. */
    std::string render_json() const;
    /** The JSON object on one line (JSON Lines), ending with a newline. */
    std::string render_json_line() const;

private:
    struct Entry;
    Entry &add(const std::string &key);
    void text_into(std::string &out, int indent) const;
    void json_into(std::string &out, int indent, bool oneLine) const;
    std::vector<std::shared_ptr<Entry>> entries_;
};

} // namespace krevlin_tool

#endif
