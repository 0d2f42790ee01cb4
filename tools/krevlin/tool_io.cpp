/*
 * tool_io.cpp - reading the subcommands' input files and writing their output.
 *
 * Every rejection names the file, the line (or the byte, for binary samples)
 * and what was wrong. Files are read whole before anything is computed, and
 * output is written only once every input has been accepted.
 */
#include "tool_io.h"

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace krevlin_tool {

namespace {

std::string in_quotes(std::string_view s)
{
    std::string q = "'";
    q.append(s);
    q += "'";
    return q;
}

// Text taken from a file, fit for a message: control characters escaped, and
// cut after 40 characters.
std::string shown(std::string_view s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (i == 40) {
            out += "...";
            break;
        }
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 || c == 0x7f) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02x", c);
            out += esc;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::string_view trim(std::string_view s)
{
    const auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && is_space(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && is_space(s.back())) {
        s.remove_suffix(1);
    }
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') {
        s = s.substr(1, s.size() - 2);
    }
    return s;
}

enum class Parsed { Number, NotNumber, OutOfRange };

// Parses the whole of s as a decimal number (an optional sign, digits, a
// point, an exponent; "inf" and "nan" are read as such). OutOfRange for a
// number whose magnitude a double cannot hold (1e400, 1e-400).
Parsed parse_text(std::string_view s, double &v)
{
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        if (s.empty() || s.front() == '-' || s.front() == '+') {
            return Parsed::NotNumber;
        }
    }
    if (s.empty()) {
        return Parsed::NotNumber;
    }
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    if (r.ptr != s.data() + s.size()) {
        return Parsed::NotNumber;
    }
    return r.ec == std::errc() ? Parsed::Number
           : r.ec == std::errc::result_out_of_range ? Parsed::OutOfRange
                                                    : Parsed::NotNumber;
}

bool parse_double(std::string_view s, double &v)
{
    return parse_text(s, v) == Parsed::Number;
}

// A value of a file that must be a number: the message for one that is not.
void check_number(const std::string &where, std::string_view field, Parsed p)
{
    if (p == Parsed::NotNumber) {
        throw InputError(where + in_quotes(shown(field)) + " is not a number");
    }
    if (p == Parsed::OutOfRange) {
        throw InputError(where + in_quotes(shown(field)) + " is out of the range of a double");
    }
}

// Lines of a text file, numbered from 1, without their line ends.
class Lines {
public:
    explicit Lines(std::string_view text) : text_(text)
    {
        if (text_.substr(0, 3) == "\xEF\xBB\xBF") {  // UTF-8 byte order mark
            text_.remove_prefix(3);
        }
    }
    bool next(std::string_view &line, long &number)
    {
        if (pos_ >= text_.size()) {
            return false;
        }
        const std::size_t end = text_.find('\n', pos_);
        const std::size_t stop = end == std::string_view::npos ? text_.size() : end;
        line = text_.substr(pos_, stop - pos_);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        pos_ = stop + 1;
        number = ++line_;
        return true;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    long line_ = 0;
};

bool is_content(std::string_view line)
{
    const std::string_view t = trim(line);
    return !t.empty() && t.front() != '#';
}

// Fields of a line: comma-separated when the file's first content line holds
// a comma, otherwise separated by blanks.
void split(std::string_view line, bool comma, std::vector<std::string_view> &fields)
{
    fields.clear();
    if (comma) {
        std::size_t start = 0;
        for (;;) {
            const std::size_t c = line.find(',', start);
            if (c == std::string_view::npos) {
                fields.push_back(trim(line.substr(start)));
                return;
            }
            fields.push_back(trim(line.substr(start, c - start)));
            start = c + 1;
        }
    }
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) {
            ++i;
        }
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
            ++i;
        }
        if (i > start) {
            fields.push_back(trim(line.substr(start, i - start)));
        }
    }
}

// The layout of a table: separator, header, number of fields.
struct Layout {
    bool comma = false;
    bool header = false;
    std::vector<std::string> names;  // header fields, when there is a header
    std::size_t fields = 0;
    long firstLine = 0;              // line of the header or of the first row
};

Layout layout_of(const std::string &path, std::string_view text)
{
    Lines lines(text);
    std::string_view line;
    long number = 0;
    while (lines.next(line, number)) {
        if (!is_content(line)) {
            continue;
        }
        Layout l;
        l.comma = line.find(',') != std::string_view::npos;
        std::vector<std::string_view> fields;
        split(line, l.comma, fields);
        l.fields = fields.size();
        l.firstLine = number;
        for (const auto f : fields) {
            double v;
            if (parse_text(f, v) == Parsed::NotNumber) {
                l.header = true;
            }
        }
        if (l.header) {
            for (const auto f : fields) {
                l.names.emplace_back(f);
            }
        }
        return l;
    }
    throw InputError(path + ": no data (the file is empty or holds only blank and '#' lines)");
}

std::size_t resolve_column(const std::string &path, const Layout &l, const std::string &column)
{
    if (l.header) {
        const auto it = std::find(l.names.begin(), l.names.end(), column);
        if (it != l.names.end()) {
            return static_cast<std::size_t>(it - l.names.begin());
        }
    }
    const bool digits = !column.empty() && std::all_of(column.begin(), column.end(), [](char c) {
        return c >= '0' && c <= '9';
    });
    if (digits) {
        unsigned long n = 0;
        const auto r = std::from_chars(column.data(), column.data() + column.size(), n);
        if (r.ec != std::errc() || n < 1 || n > l.fields) {
            throw InputError(path + ": no column " + column + " (the rows have " +
                             std::to_string(l.fields) + " field" + (l.fields == 1 ? "" : "s") +
                             ", numbered from 1)");
        }
        return n - 1;
    }
    if (!l.header) {
        throw InputError(path + ": no header line to find column " + in_quotes(shown(column)) +
                         " in; give the column by its number (from 1)");
    }
    std::string names;
    for (std::size_t i = 0; i < l.names.size(); ++i) {
        if (i == 12) {
            names += ", ... (" + std::to_string(l.names.size()) + " columns)";
            break;
        }
        names += (i == 0 ? "" : ", ") + shown(l.names[i]);
    }
    throw InputError(path + ": no column " + in_quotes(shown(column)) + " (the header has: " + names + ")");
}

std::string column_name(const Layout &l, std::size_t index)
{
    return l.header ? shown(l.names[index]) : "column " + std::to_string(index + 1);
}

// Walks the data rows of a table (after the header, if any), checking the
// number of fields of each; f(fields, line number) for each row.
template <typename F>
void for_each_row(const std::string &path, std::string_view text, const Layout &l, F f)
{
    Lines lines(text);
    std::string_view line;
    long number = 0;
    std::vector<std::string_view> fields;
    bool rows = false;
    while (lines.next(line, number)) {
        if (!is_content(line) || (l.header && number == l.firstLine)) {
            continue;
        }
        split(line, l.comma, fields);
        if (fields.size() != l.fields) {
            throw InputError(path + ":" + std::to_string(number) + ": " +
                             std::to_string(fields.size()) + " field" +
                             (fields.size() == 1 ? "" : "s") + " where line " +
                             std::to_string(l.firstLine) + " has " + std::to_string(l.fields));
        }
        rows = true;
        f(fields, number);
    }
    if (!rows) {
        throw InputError(path + ": no data rows" + (l.header ? " below the header" : ""));
    }
}

double number_at(const std::string &path, long line, const std::string &column, std::string_view field)
{
    double v;
    const std::string where = path + ":" + std::to_string(line) + ": column " + in_quotes(column) + ": ";
    if (field.empty()) {
        throw InputError(where + "empty field, a number expected");
    }
    check_number(where, field, parse_text(field, v));
    if (!std::isfinite(v)) {
        throw InputError(where + in_quotes(shown(field)) + " is not a finite number");
    }
    return v;
}

bool binary_by_extension(const std::string &path)
{
    const std::size_t dot = path.find_last_of('.');
    const std::size_t slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return false;
    }
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == "bin" || ext == "raw" || ext == "i16" || ext == "dat";
}

} // namespace

int run_guarded(const char *name, const std::function<int()> &body)
{
    try {
        return body();
    } catch (const InputError &e) {
        std::fprintf(stderr, "krevlin %s: %s\n", name, e.what());
        return kExitInput;
    } catch (const LibraryError &e) {
        std::fprintf(stderr, "krevlin %s: %s\n", name, e.what());
        return kExitLibrary;
    } catch (const std::bad_alloc &) {
        std::fprintf(stderr, "krevlin %s: out of memory\n", name);
        return kExitLibrary;
    }
}

std::string read_file(const std::string &path)
{
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        throw InputError("cannot open " + in_quotes(path) + ": " + std::strerror(errno));
    }
    struct stat st;
    if (fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::fclose(f);
        throw InputError("cannot read " + in_quotes(path) + ": it is a directory");
    }
    std::string content;
    char buf[65536];
    std::size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) {
        content.append(buf, got);
    }
    const bool failed = std::ferror(f) != 0;
    const int err = errno;
    std::fclose(f);
    if (failed) {
        throw InputError("cannot read " + in_quotes(path) + ": " + std::strerror(err));
    }
    return content;
}

Samples read_samples(const std::string &path, SampleFormat format, const std::string &column)
{
    const std::string content = read_file(path);
    Samples s;
    if (format == SampleFormat::Binary ||
        (format == SampleFormat::Auto && binary_by_extension(path))) {
        if (content.empty()) {
            throw InputError(path + ": empty, no samples");
        }
        if (content.size() % 2 != 0) {
            throw InputError(path + ": " + std::to_string(content.size()) +
                             " bytes, an odd number: not 16-bit samples (the last byte, at "
                             "offset " + std::to_string(content.size() - 1) + ", has no pair)");
        }
        s.values.resize(content.size() / 2);
        for (std::size_t i = 0; i < s.values.size(); ++i) {
            // Little-endian whatever the host's order.
            const auto lo = static_cast<unsigned char>(content[2 * i]);
            const auto hi = static_cast<unsigned char>(content[2 * i + 1]);
            const unsigned u = lo | (static_cast<unsigned>(hi) << 8);
            s.values[i] = static_cast<std::int16_t>(u >= 32768u ? static_cast<int>(u) - 65536
                                                                : static_cast<int>(u));
        }
        s.source = path + ", 16-bit little-endian binary";
        return s;
    }

    const Layout l = layout_of(path, content);
    std::size_t col = 0;
    if (column.empty()) {
        if (l.fields != 1) {
            throw InputError(path + ":" + std::to_string(l.firstLine) + ": " +
                             std::to_string(l.fields) +
                             " fields; choose the column of samples with --column (a header "
                             "name or a number from 1)");
        }
    } else {
        col = resolve_column(path, l, column);
    }
    const std::string name = column_name(l, col);
    for_each_row(path, content, l, [&](const std::vector<std::string_view> &fields, long line) {
        const std::string_view field = fields[col];
        double v;
        const std::string where = path + ":" + std::to_string(line) + ": " +
                                  (l.fields == 1 ? "" : "column " + in_quotes(name) + ": ");
        if (field.empty()) {
            throw InputError(where + "empty field, a sample expected");
        }
        const Parsed p = parse_text(field, v);
        if (p == Parsed::NotNumber) {
            check_number(where, field, p);
        }
        if (p == Parsed::OutOfRange || !(v >= -32768.0 && v <= 32767.0) || v != std::trunc(v)) {
            throw InputError(where + in_quotes(shown(field)) +
                             " is not a 16-bit sample (a whole number within -32768 .. 32767)");
        }
        s.values.push_back(static_cast<std::int16_t>(v));
    });
    s.source = l.fields == 1 ? path : path + ", column " + in_quotes(name);
    return s;
}

Columns read_columns(const std::string &path, const std::vector<std::string> &columnNames)
{
    const std::string content = read_file(path);
    const Layout l = layout_of(path, content);
    std::vector<std::size_t> cols;
    Columns c;
    for (const auto &column : columnNames) {
        cols.push_back(resolve_column(path, l, column));
        c.names.push_back(column_name(l, cols.back()));
    }
    c.values.resize(columnNames.size());
    for_each_row(path, content, l, [&](const std::vector<std::string_view> &fields, long line) {
        for (std::size_t k = 0; k < cols.size(); ++k) {
            c.values[k].push_back(number_at(path, line, c.names[k], fields[cols[k]]));
        }
    });
    return c;
}

bool parse_number(const std::string &text, double &v)
{
    return parse_double(trim(text), v);
}

std::string format_double(double v)
{
    if (std::isnan(v)) {
        return "nan";
    }
    if (std::isinf(v)) {
        return v > 0 ? "inf" : "-inf";
    }
    char buf[40];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string json_number(double v)
{
    return std::isfinite(v) ? format_double(v) : "null";
}

std::string json_string(const std::string &s)
{
    std::string out = "\"";
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

Output::Output(const std::string &path) : path_(path == "-" ? std::string() : path)
{
    if (path_.empty()) {
        stream_ = stdout;
        return;
    }
    std::string pattern = path_ + ".tmp.XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        throw InputError("cannot write " + in_quotes(path_) + ": " + std::strerror(errno));
    }
    temp_ = name.data();
    // mkstemp makes the file private; give it the mode a new file would have.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    stream_ = fdopen(fd, "wb");
    if (stream_ == nullptr) {
        const int err = errno;
        close(fd);
        unlink(temp_.c_str());
        throw InputError("cannot write " + in_quotes(path_) + ": " + std::strerror(err));
    }
}

Output::~Output()
{
    if (!path_.empty() && !done_) {
        std::fclose(stream_);
        unlink(temp_.c_str());
    }
}

void Output::commit()
{
    if (path_.empty()) {
        if (std::fflush(stdout) != 0) {
            throw InputError(std::string("cannot write to standard output: ") + std::strerror(errno));
        }
        return;
    }
    done_ = true;
    const bool written = std::fflush(stream_) == 0 && std::ferror(stream_) == 0;
    const int err = errno;
    const bool closed = std::fclose(stream_) == 0;
    if (!written || !closed || std::rename(temp_.c_str(), path_.c_str()) != 0) {
        const int e = !written ? err : errno;
        unlink(temp_.c_str());
        throw InputError("cannot write " + in_quotes(path_) + ": " + std::strerror(e));
    }
}

} // namespace krevlin_tool
