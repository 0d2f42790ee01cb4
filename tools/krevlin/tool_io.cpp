// SPDX-License-Identifier: BSD-3-Clause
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
    // One pair of double quotes is dropped after the outer blanks, and blanks inside the quotes
    // stay: a quoted " 5" keeps its blank and then does not parse as a number.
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
    // from_chars takes a minus sign but no plus, so one plus is dropped here. A second sign behind
    // it is refused, or "+-5" would read as -5.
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
    // from_chars stops at the first character it cannot use, so "12abc" leaves ptr short of the
    // end. By then v has been set to 12: callers may use v only after Number.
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
    // Returns quietly for Number and throws for the other two, so code after the call may rely on
    // the parsed value.
    if (p == Parsed::NotNumber) {
        throw InputError(where + in_quotes(shown(field)) + " is not a number");
    }
    if (p == Parsed::OutOfRange) {
        throw InputError(where + in_quotes(shown(field)) + " is out of the range of a double");
    }
}

// An input file ("-": standard input), read in bounded chunks.
class Input {
public:
    explicit Input(const std::string &path) : path_(path)
    {
        if (path == "-") {
            fd_ = 0;
            path_ = "standard input";
        } else {
            fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd_ < 0) {
                throw InputError("cannot open " + in_quotes(path) + ": " + std::strerror(errno));
            }
            owned_ = true;
        }
        struct stat st;
        if (fstat(fd_, &st) == 0) {
            if (S_ISDIR(st.st_mode)) {
                // The destructor does not run when a constructor throws, so the descriptor is
                // closed by hand first.
                close(fd_);
                throw InputError("cannot read " + in_quotes(path) + ": it is a directory");
            }
            if (S_ISREG(st.st_mode)) {
                // Only a regular file has a size known ahead. For a pipe or a device size_ stays
                // -1, and limits can only be checked as the samples arrive.
                size_ = static_cast<long long>(st.st_size);
            }
        }
    }
    ~Input()
    {
        if (owned_) {
            close(fd_);
        }
    }
    Input(const Input &) = delete;
    Input &operator=(const Input &) = delete;

    // Bytes of a regular file; -1 when not known (a pipe, a device).
    long long size() const { return size_; }
    // Up to `size` bytes into buf; 0 at the end.
    std::size_t read(char *buf, std::size_t size)
    {
        for (;;) {
            const ssize_t n = ::read(fd_, buf, size);
            if (n >= 0) {
                return static_cast<std::size_t>(n);
            }
            // A signal may interrupt the call before any data came; that calls for another try,
            // not an error. A short read is passed on as it is, and only 0 means the end.
            if (errno != EINTR) {
                throw InputError("cannot read " + in_quotes(path_) + ": " + std::strerror(errno));
            }
        }
    }

private:
    std::string path_;
    int fd_ = -1;
    bool owned_ = false;
    long long size_ = -1;
};

// Lines of a text input, numbered from 1, without their line ends ("\n",
// "\r\n" or a lone "\r"); a line longer than kMaxLine is refused.
class Lines {
public:
    static constexpr std::size_t kMaxLine = 1 << 20;
    Lines(Input &in, const std::string &path) : in_(in), path_(path) {}
    // Hands out a view into text_ that stays valid until the following call, which may erase and
    // refill the buffer. Callers must be done with a line, and with the fields cut from it, before
    // asking for another.
    bool next(std::string_view &line, long &number)
    {
        for (;;) {
            const std::size_t stop = text_.find_first_of("\r\n", pos_);
            // A "\r" as the last byte buffered may be the first half of a "\r\n" whose "\n" is not
            // read yet. Such a line waits for more data or the end of input, or the pair would
            // count as two lines.
            if (stop != std::string::npos && (text_[stop] == '\n' || stop + 1 < text_.size() || eof_)) {
                line = std::string_view(text_).substr(pos_, stop - pos_);
                pos_ = stop + (text_[stop] == '\r' && stop + 1 < text_.size() && text_[stop + 1] == '\n' ? 2 : 1);
                return emit(line, number);
            }
            if (eof_) {
                if (pos_ >= text_.size()) {
                    return false;
                }
                // A last line without a line end is still returned. When the input ended with a
                // line end nothing is left here, so no extra empty line appears.
                line = std::string_view(text_).substr(pos_);
                pos_ = text_.size();
                return emit(line, number);
            }
            // Checked before each further read, so input without line ends is refused after little
            // more than 1 MiB instead of being buffered whole.
            if (text_.size() - pos_ > kMaxLine) {
                throw InputError(path_ + ":" + std::to_string(line_ + 1) + ": a line longer than " +
                                 std::to_string(kMaxLine) + " bytes: not a text of numbers");
            }
            text_.erase(0, pos_);
            pos_ = 0;
            char buf[65536];
            const std::size_t n = in_.read(buf, sizeof buf);
            eof_ = n == 0;
            text_.append(buf, n);
        }
    }

private:
    bool emit(std::string_view &line, long &number)
    {
        number = ++line_;
        // Left in place, the mark would stick to the first field, which would then neither read as
        // a number nor match a header name.
        if (line_ == 1 && line.substr(0, 3) == "\xEF\xBB\xBF") {  // UTF-8 byte order mark
            line.remove_prefix(3);
        }
        return true;
    }
    Input &in_;
    std::string path_;
    std::string text_;
    std::size_t pos_ = 0;
    long line_ = 0;
    bool eof_ = false;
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
            // Empty fields are kept, so "1,,3" gives three fields and a trailing comma adds an
            // empty one. The blank-separated form below never yields an empty field between
            // blanks.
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

// A field that reads as a number mistyped (0x10, 1_000, 5e, +, '7'): it
// starts as a number starts, so a first line holding it is data, not a header.
bool number_like(std::string_view f)
{
    // Strips at most one quote, one sign and one point, then looks for a digit: "-.5x" is
    // number-like, "-x" is not. A sign standing alone counts too.
    if (!f.empty() && (f.front() == '\'' || f.front() == '"')) {
        f.remove_prefix(1);
    }
    if (!f.empty() && (f.front() == '+' || f.front() == '-')) {
        f.remove_prefix(1);
        if (f.empty()) {
            return true;
        }
    }
    if (!f.empty() && f.front() == '.') {
        f.remove_prefix(1);
    }
    return !f.empty() && f.front() >= '0' && f.front() <= '9';
}

Layout layout_of(std::string_view line, long number)
{
    Layout l;
    l.comma = line.find(',') != std::string_view::npos;
    std::vector<std::string_view> fields;
    split(line, l.comma, fields);
    l.fields = fields.size();
    l.firstLine = number;
    for (const auto f : fields) {
        double v;
        // One field that is neither a number nor a mistyped one makes the whole line a header.
        // "time,1" is a header; "0x10,1" is data, so the bad field is reported when its column is
        // read.
        if (parse_text(f, v) == Parsed::NotNumber && !number_like(f)) {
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

std::size_t resolve_column(const std::string &path, const Layout &l, const std::string &column)
{
    if (l.header) {
        // Header names are tried before numbers: in a table headed "t,2,1" the column "1" is the
        // third one, not the first.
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

// Reads a table in one pass: the first content line gives the layout, on
// which start(layout) is called; then f(fields, line number) for each data
// row, the number of fields of each checked.
template <typename S, typename F>
void for_each_row(const std::string &path, Input &in, S start, F f)
{
    Lines lines(in, path);
    std::string_view line;
    long number = 0;
    std::vector<std::string_view> fields;
    bool rows = false;
    Layout l;
    bool laid = false;
    while (lines.next(line, number)) {
        if (!is_content(line)) {
            continue;
        }
        // start runs before any row reaches f, so it can resolve columns or refuse the layout.
        // Without a header the same line goes on below as the first data row.
        if (!laid) {
            l = layout_of(line, number);
            laid = true;
            start(l);
            if (l.header) {
                continue;
            }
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
    if (!laid) {
        throw InputError(path + ": no data (the file is empty or holds only blank and '#' lines)");
    }
    // Happens for a header with nothing below it; without a header the first content line is
    // itself a row.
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
    // "inf" and "nan" parse as numbers, so they are caught here. v is set by now, since
    // check_number has thrown in the other cases.
    if (!std::isfinite(v)) {
        throw InputError(where + in_quotes(shown(field)) + " is not a finite number");
    }
    return v;
}

bool binary_by_extension(const std::string &path)
{
    const std::size_t dot = path.find_last_of('.');
    const std::size_t slash = path.find_last_of('/');
    // A point before the last slash belongs to a directory: "runs.raw/data" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return false;
    }
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == "bin" || ext == "raw" || ext == "i16" || ext == "dat";
}

} // namespace

// An explicit format wins, and only Auto looks at the extension, ignoring case. Whatever is not
// listed counts as text, including a path without an extension and "-" for standard input.
SampleFormat format_of(const std::string &path, SampleFormat format)
{
    if (format != SampleFormat::Auto) {
        return format;
    }
    if (binary_by_extension(path)) {
        return SampleFormat::Binary;
    }
    const std::size_t dot = path.find_last_of('.');
    if (dot != std::string::npos && path.find('/', dot) == std::string::npos) {
        std::string ext = path.substr(dot + 1);
        std::transform(ext.begin(), ext.end(), ext.begin(),
                       [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
        if (ext == "npy") {
            return SampleFormat::Npy;
        }
    }
    return SampleFormat::Text;
}

namespace {

// The element type of a binary input.
struct Element {
    int width = 2;
    bool big = false;
    bool real = false;     // float64, or float32 of width 4
    bool complex = false;  // each number two reals of `width` bytes in turn
    std::string name() const
    {
        return std::string(complex ? (width == 8 ? "complex128" : "complex64")
                           : real  ? (width == 8 ? "float64" : "float32")
                           : width == 2 ? "16-bit"
                                        : "32-bit") +
               (big ? " big-endian" : " little-endian");
    }
};

// Bytes of the input already read and not yet used.
struct Pending {
    std::string bytes;
    std::size_t pos = 0;
    bool fill(Input &in, std::size_t need)
    {
        // A short read does not end the loop, only a read of 0 does. On false the bytes that did
        // arrive stay in the buffer, which is how read_into finds an incomplete last element.
        while (bytes.size() - pos < need) {
            // Read straight behind what is left, 1 MiB at a time.
            constexpr std::size_t kRead = 1 << 20;
            // Moves the unread rest to the front and resets pos, so absolute offsets taken before
            // a fill no longer hold; positions have to be relative to pos.
            bytes.erase(0, pos);
            pos = 0;
            const std::size_t have = bytes.size();
            bytes.resize(have + kRead);
            const std::size_t n = in.read(&bytes[have], kRead);
            bytes.resize(have + n);
            if (n == 0) {
                return false;
            }
        }
        return true;
    }
};

// The header of a .npy file: element type, order and shape.
struct NpyHeader {
    Element element;
    bool fortran = false;
    std::vector<long long> shape;
    long long bytes = 0;  // of the header, magic included
};

// Cuts the raw text of one value out of the header's dictionary, quotes or parentheses included:
// 'shape': (3, 100) gives "(3, 100)". A missing key gives an empty string, which read_npy_header
// refuses for each key it asks for.
std::string npy_value(const std::string &dict, const std::string &key)
{
    const std::size_t k = dict.find("'" + key + "'");
    if (k == std::string::npos) {
        return std::string();
    }
    std::size_t v = dict.find(':', k);
    if (v == std::string::npos) {
        return std::string();
    }
    ++v;
    while (v < dict.size() && dict[v] == ' ') {
        ++v;
    }
    const char open = v < dict.size() ? dict[v] : '\0';
    // find returns npos when the closing mark is missing, and npos + 1 wraps to 0; that is why end
    // == 0 is tested beside npos.
    const std::size_t end = open == '\'' ? dict.find('\'', v + 1) + 1
                            : open == '(' ? dict.find(')', v) + 1
                                          : dict.find_first_of(",}", v);
    return end == std::string::npos || end == 0 ? std::string() : dict.substr(v, end - v);
}

NpyHeader read_npy_header(Input &in, Pending &p, const std::string &name, bool complexPairs)
{
    const auto bad = [&](const std::string &what) -> InputError {
        return InputError(name + ": not a NumPy array file (" + what + ")");
    };
    // Ten bytes cover the 6 of the magic, the 2 of the version and the shorter length field, so a
    // file with fewer is reported as having no magic.
    if (!p.fill(in, 10) || p.bytes.compare(p.pos, 6, "\x93NUMPY") != 0) {
        throw bad("no \\x93NUMPY magic");
    }
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(p.bytes[p.pos + k]); };
    const int major = byte(6);
    std::size_t lenBytes = major == 1 ? 2 : 4;
    if (major < 1 || major > 3) {
        throw bad("version " + std::to_string(major));
    }
    if (!p.fill(in, 8 + lenBytes)) {
        throw bad("cut short in its header");
    }
    std::size_t len = 0;
    // The length is little-endian: the bytes 76 00 in hex give 0x76 = 118, and with the 10 bytes
    // before the dictionary the data starts at offset 128.
    for (std::size_t k = 0; k < lenBytes; ++k) {
        len |= static_cast<std::size_t>(byte(8 + k)) << (8 * k);
    }
    // The bound is tested before the fill, so a damaged 4-byte length cannot make the tool buffer
    // gigabytes.
    if (len > Lines::kMaxLine || !p.fill(in, 8 + lenBytes + len)) {
        throw bad("cut short in its header");
    }
    const std::string dict = p.bytes.substr(p.pos + 8 + lenBytes, len);
    p.pos += 8 + lenBytes + len;
    NpyHeader h;
    h.bytes = static_cast<long long>(8 + lenBytes + len);
    const std::string descr = npy_value(dict, "descr");
    const std::string d = descr.size() >= 2 ? descr.substr(1, descr.size() - 2) : std::string();
    if (d == "<i2" || d == ">i2" || d == "<i4" || d == ">i4" || d == "<f8" || d == ">f8") {
        h.element.big = d[0] == '>';
        h.element.real = d[1] == 'f';
        h.element.width = d[2] - '0';
    } else if (d == "<c16" || d == ">c16" || d == "<c8" || d == ">c8") {
        h.element.big = d[0] == '>';
        h.element.real = true;
        h.element.complex = true;
        // The digits of a complex type count both parts, while width is that of one part: c16 is
        // two 8-byte reals, c8 two 4-byte ones.
        h.element.width = d[2] == '1' ? 8 : 4;
    } else {
        throw InputError(name + ": NumPy type " + in_quotes(shown(d)) +
                         ", not one the tool reads (int16, int32 or float64; complex64 or "
                         "complex128 with --iq)");
    }
    const std::string order = npy_value(dict, "fortran_order");
    if (order != "True" && order != "False") {
        throw bad("no fortran_order");
    }
    h.fortran = order == "True";
    const std::string shape = npy_value(dict, "shape");
    if (shape.size() < 2 || shape.front() != '(') {
        throw bad("no shape");
    }
    std::string_view rest(shape);
    // Without its parentheses "(5,)" leaves "5," and yields one dimension; "(3, 100)" yields 3 and
    // 100. The inner loop skips the separators, and any other character that is not part of a
    // number makes from_chars fail.
    rest = rest.substr(1, rest.size() - 2);
    while (!rest.empty()) {
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == ',')) {
            rest.remove_prefix(1);
        }
        if (rest.empty()) {
            break;
        }
        long long v = 0;
        const auto r = std::from_chars(rest.data(), rest.data() + rest.size(), v);
        if (r.ec != std::errc() || v < 0) {
            throw bad("shape " + shown(shape));
        }
        h.shape.push_back(v);
        rest.remove_prefix(static_cast<std::size_t>(r.ptr - rest.data()));
    }
    if (h.shape.empty() || h.shape.size() > 2) {
        throw InputError(name + ": a NumPy array of " + std::to_string(h.shape.size()) +
                         " dimensions; 1 (samples) or 2 (pulses x samples) are read");
    }
    if (h.element.complex) {
        if (!complexPairs) {
            throw InputError(name + ": a complex NumPy array (" + h.element.name() +
                             "): I/Q, not samples; read it with --iq");
        }
        if (h.shape.size() != 1) {
            throw InputError(name + ": a complex NumPy array of " + std::to_string(h.shape.size()) +
                             " dimensions; --iq reads 1 (one I/Q pair a number)");
        }
        // Real and imaginary part in turn: an array of N rows of 2 in C order.
        h.shape.push_back(2);
        // The added dimension of 2 is stored pair by pair, so taking the array as column-major
        // would mix parts of different numbers.
        h.fortran = false;
    }
    return h;
}

// The element at b (width bytes) as a 16-bit sample; false when it is not one.
bool element_sample(const char *b, const Element &e, std::int16_t &out)
{
    std::uint64_t u = 0;
    for (int k = 0; k < e.width; ++k) {
        // Gathers the bytes most significant first, whatever the host's own order: little-endian
        // 34 12 is taken as 12, then 34, and gives 0x1234.
        const int at = e.big ? k : e.width - 1 - k;
        u = (u << 8) | static_cast<unsigned char>(b[at]);
    }
    double v;
    if (e.real && e.width == 4) {
        const auto u32 = static_cast<std::uint32_t>(u);
        float f;
        std::memcpy(&f, &u32, sizeof f);
        v = f;
    } else if (e.real) {
        std::memcpy(&v, &u, sizeof v);
    } else if (e.width == 2) {
        // Going through the unsigned type of the same width before the signed one restores the
        // sign: 0xFFFE becomes -2 rather than 65534.
        v = static_cast<std::int16_t>(static_cast<std::uint16_t>(u));
    } else {
        v = static_cast<std::int32_t>(static_cast<std::uint32_t>(u));
    }
    // Written as a negated range so that NaN, for which both comparisons are false, is refused
    // too. 5.0 passes and 5.5 fails the trunc test, so the cast below is exact.
    if (!(v >= -32768.0 && v <= 32767.0) || v != std::trunc(v)) {
        return false;
    }
    out = static_cast<std::int16_t>(v);
    return true;
}

// Decodes the element a second time, for the message about one that element_sample refused. A
// 16-bit integer is never refused, so the last line sees 32-bit integers only.
std::string element_text(const char *b, const Element &e)
{
    std::uint64_t u = 0;
    for (int k = 0; k < e.width; ++k) {
        const int at = e.big ? k : e.width - 1 - k;
        u = (u << 8) | static_cast<unsigned char>(b[at]);
    }
    if (e.real && e.width == 4) {
        const auto u32 = static_cast<std::uint32_t>(u);
        float f;
        std::memcpy(&f, &u32, sizeof f);
        return format_double(f);
    }
    if (e.real) {
        double v;
        std::memcpy(&v, &u, sizeof v);
        return format_double(v);
    }
    return std::to_string(static_cast<std::int32_t>(static_cast<std::uint32_t>(u)));
}

} // namespace

namespace {

// Where the samples read go: into s.values, or, streamed, to `out` in
// batches (s.values then holds at most one batch).
class Collector {
public:
    Collector(Samples &s, const SampleStream *out) : s_(s), out_(out) {}
    void push(std::int16_t v)
    {
        s_.values.push_back(v);
        ++count_;
        // When streaming, the samples are handed on and cleared every 65536; otherwise the vector
        // simply grows to hold them all.
        if (out_ != nullptr && s_.values.size() == kBatch) {
            flush();
        }
    }
    // Has to be called once more after the last push, or the samples of an unfinished batch never
    // reach the callback. Without a callback it does nothing.
    void flush()
    {
        if (out_ != nullptr && !s_.values.empty()) {
            (*out_)(s_.values.data(), s_.values.size());
            s_.values.clear();
        }
    }
    // A block of samples at once.
    void push_block(const std::int16_t *v, std::size_t n)
    {
        count_ += static_cast<long long>(n);
        if (out_ != nullptr) {
            // Samples pushed singly before the block go out first, to keep the order; the block
            // itself then goes to the callback without passing through s_.values.
            flush();
            (*out_)(v, n);
        } else {
            s_.values.insert(s_.values.end(), v, v + n);
        }
    }
    long long count() const { return count_; }
    bool streaming() const { return out_ != nullptr; }

private:
    static constexpr std::size_t kBatch = 1 << 16;
    Samples &s_;
    const SampleStream *out_;
    // Counts samples already streamed and cleared from s_.values too, so limits are tested against
    // this and not against the size of the vector.
    long long count_ = 0;
};

// Serves both read_samples and stream_samples; a null stream means collect. When streaming,
// batches may have reached the callback before a later error is found, so a caller can take them
// as accepted only once the call returns.
Samples read_into(const std::string &path, const SampleOptions &options, const SampleLimit &limit,
                  const SampleStream *stream)
{
    Input in(path);
    const std::string name = path == "-" ? "standard input" : path;
    Samples s;
    Collector sink(s, stream);
    // limit.refuse supplies the message. exact tells it whether n is the full number, worked out
    // from the file size, or just the count at which reading stopped.
    const auto refuse = [&](long long n, bool exact) { throw InputError(limit.refuse(n, exact)); };
    const SampleFormat format = format_of(path, options.format);
    if (format == SampleFormat::Binary || format == SampleFormat::Npy) {
        Pending p;
        Element e;
        NpyHeader h;
        long long header = 0;
        if (format == SampleFormat::Npy) {
            h = read_npy_header(in, p, name, options.complexPairs);
            e = h.element;
            header = h.bytes;
        } else {
            const std::string &d = options.dtype;
            // A leading '>' means big-endian and a last '4' means 4 bytes, so ">i4" is big-endian
            // of width 4; another last character gives width 2.
            e.big = !d.empty() && d[0] == '>';
            e.width = d.back() == '4' ? 4 : 2;
        }
        const long long channels = options.channels;
        if (in.size() >= 0) {
            // With a known size an oversized file is refused before any sample is decoded. 1000
            // bytes of 16-bit data in 2 channels are 1000 / 2 / 2 = 250 samples of the channel
            // taken.
            const long long n = (in.size() - header) / e.width / channels;
            if (n > limit.maxSamples) {
                refuse(n, true);
            }
            if (!sink.streaming()) {
                s.values.reserve(static_cast<std::size_t>(n));
            }
        }
        long long element = 0;
        const std::uint16_t probe = 1;
        unsigned char low;
        // The first byte of the 16-bit value 1 is 1 on a little-endian host and 0 on a big-endian
        // one, so e.big == (low == 0) holds when file and host agree.
        std::memcpy(&low, &probe, 1);
        const bool plain = !e.real && e.width == 2 && e.big == (low == 0) && channels == 1;
        std::vector<std::int16_t> block;
        for (;;) {
            if (!p.fill(in, static_cast<std::size_t>(e.width))) {
                break;
            }
            const std::size_t whole = (p.bytes.size() - p.pos) / static_cast<std::size_t>(e.width);
            if (plain) {
                // 16-bit samples in the host's own order, every one taken.
                block.resize(whole);
                std::memcpy(block.data(), p.bytes.data() + p.pos, whole * 2);
                sink.push_block(block.data(), whole);
                element += static_cast<long long>(whole);
                p.pos += whole * 2;
                if (sink.count() > limit.maxSamples) {
                    refuse(sink.count(), false);
                }
                continue;
            }
            for (std::size_t k = 0; k < whole; ++k, ++element) {
                const char *b = p.bytes.data() + p.pos + k * static_cast<std::size_t>(e.width);
                // Channels are interleaved and numbered from 1: with 4 channels, channel 2 takes
                // elements 1, 5, 9 and so on. Elements of the other channels are not
                // range-checked, but they still count in element.
                if (element % channels != options.channel - 1) {
                    continue;
                }
                std::int16_t v;
                if (!element_sample(b, e, v)) {
                    // element counts from the start of the data with the other channels included,
                    // so the byte offset holds: element 10 of 8 bytes behind a 128-byte header is
                    // at 208.
                    throw InputError(name + ": element " + std::to_string(element) + " (byte " +
                                     std::to_string(header + element * e.width) + "): " +
                                     element_text(b, e) +
                                     " is not a 16-bit sample (a whole number within -32768 .. 32767)");
                }
                sink.push(v);
            }
            p.pos += whole * static_cast<std::size_t>(e.width);
            if (sink.count() > limit.maxSamples) {
                refuse(sink.count(), false);
            }
        }
        sink.flush();
        const long long left = static_cast<long long>(p.bytes.size() - p.pos);
        const long long bytes = header + element * e.width + left;
        // A .npy file cannot have 0 bytes here, as its header is counted; one of shape (0,) passes
        // with no samples.
        if (format == SampleFormat::Binary && bytes == 0) {
            throw InputError(name + ": empty, no samples");
        }
        if (left != 0) {
            // With 2-byte elements the remainder can only be 1 byte, so the message names that
            // byte: of 7 bytes in all it is the one at offset 6.
            if (e.width == 2 && format == SampleFormat::Binary) {
                throw InputError(name + ": " + std::to_string(bytes) +
                                 " bytes, an odd number: not 16-bit samples (the last byte, at "
                                 "offset " + std::to_string(bytes - 1) + ", has no pair)");
            }
            throw InputError(name + ": " + std::to_string(bytes - header) +
                             " bytes of samples, not a whole number of " + std::to_string(e.width) +
                             "-byte samples (" + std::to_string(left) + " left at the end)");
        }
        if (element % channels != 0) {
            throw InputError(name + ": " + std::to_string(element) + " samples, not a whole number of "
                             "frames of " + std::to_string(channels) + " channels");
        }
        s.source = name + ", " + e.name() + (format == SampleFormat::Npy ? " NumPy array" : " binary");
        if (channels > 1) {
            s.source += ", channel " + std::to_string(options.channel) + " of " + std::to_string(channels);
        }
        if (format == SampleFormat::Npy) {
            long long count = 1;
            for (const long long d : h.shape) {
                count *= d;
            }
            // element counts what was really there, so a file cut at an element boundary, or with
            // whole elements behind the array, is caught here. For complex input the 2 added to
            // the shape makes both sides count reals.
            if (count != element) {
                throw InputError(name + ": the NumPy shape holds " + std::to_string(count) +
                                 " samples, the file " + std::to_string(element));
            }
            if (h.shape.size() == 2) {
                const long long pulses = h.shape[0], length = h.shape[1];
                s.pulseLength = length;
                s.source += " (" + std::to_string(pulses) + " x " + std::to_string(length) + ")";
                if (h.fortran && pulses > 1 && length > 1) {
                    // Column-major: sample j of pulse i at j * pulses + i.
                    std::vector<std::int16_t> rows(s.values.size());
                    for (long long i = 0; i < pulses; ++i) {
                        for (long long j = 0; j < length; ++j) {
                            rows[static_cast<std::size_t>(i * length + j)] =
                                s.values[static_cast<std::size_t>(j * pulses + i)];
                        }
                    }
                    s.values.swap(rows);
                }
            }
        }
        return s;
    }
    const std::string &column = options.column;

    std::size_t col = 0;
    std::string colName;
    bool single = true;
    for_each_row(
        name, in,
        [&](const Layout &l) {
            single = l.fields == 1;
            if (column.empty()) {
                if (l.fields != 1) {
                    throw InputError(name + ":" + std::to_string(l.firstLine) + ": " +
                                     std::to_string(l.fields) +
                                     " fields; choose the column of samples with --column (a "
                                     "header name or a number from 1)");
                }
            } else {
                col = resolve_column(name, l, column);
            }
            colName = column_name(l, col);
        },
        [&](const std::vector<std::string_view> &fields, long line) {
            // In range for each row: col was resolved against the layout, and for_each_row has
            // refused rows with another number of fields.
            const std::string_view field = fields[col];
            double v;
            const std::string where = name + ":" + std::to_string(line) + ": " +
                                      (single ? "" : "column " + in_quotes(colName) + ": ");
            if (field.empty()) {
                throw InputError(where + "empty field, a sample expected");
            }
            const Parsed p = parse_text(field, v);
            if (p == Parsed::NotNumber) {
                check_number(where, field, p);
            }
            // OutOfRange is tested first because v is not set in that case. "1e3" and "7.0" are
            // accepted as 1000 and 7, while "nan" fails the range test.
            if (p == Parsed::OutOfRange || !(v >= -32768.0 && v <= 32767.0) || v != std::trunc(v)) {
                throw InputError(where + in_quotes(shown(field)) +
                                 " is not a 16-bit sample (a whole number within -32768 .. 32767)");
            }
            sink.push(static_cast<std::int16_t>(v));
            if (sink.count() > limit.maxSamples) {
                refuse(sink.count(), false);
            }
        });
    sink.flush();
    s.source = single ? name : name + ", column " + in_quotes(colName);
    return s;
}

} // namespace

Samples read_samples(const std::string &path, const SampleOptions &options, const SampleLimit &limit)
{
    return read_into(path, options, limit, nullptr);
}

std::string stream_samples(const std::string &path, const SampleOptions &options,
                           const SampleLimit &limit, const SampleStream &out)
{
    // Only the description of the source is returned: the samples have gone to out, and the pulse
    // length of a two-dimensional array is dropped.
    return read_into(path, options, limit, &out).source;
}

Columns read_columns(const std::string &path, const std::vector<std::string> &columnNames)
{
    Input in(path);
    const std::string name = path == "-" ? "standard input" : path;
    std::vector<std::size_t> cols;
    Columns c;
    // Sized up front so that values[k], names[k] and cols[k] all belong to columnNames[k]. A
    // column asked for twice is filled twice.
    c.values.resize(columnNames.size());
    for_each_row(
        name, in,
        [&](const Layout &l) {
            for (const auto &column : columnNames) {
                cols.push_back(resolve_column(name, l, column));
                c.names.push_back(column_name(l, cols.back()));
            }
        },
        [&](const std::vector<std::string_view> &fields, long line) {
            for (std::size_t k = 0; k < cols.size(); ++k) {
                c.values[k].push_back(number_at(name, line, c.names[k], fields[cols[k]]));
            }
        });
    return c;
}

bool parse_number(const std::string &text, double &v)
{
    // Outer blanks and one pair of double quotes are allowed. So are "inf" and "nan", which a
    // caller wanting a finite value must test for itself. On false v may hold a partial result.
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
    // Reading the text back gives the same double, and 40 characters are enough for any value. An
    // exponent is used where that is shorter: 100000 becomes "1e+05".
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string json_number(double v)
{
    return std::isfinite(v) ? format_double(v) : "null";
}

namespace {

// Length of the well-formed UTF-8 sequence at s[i] (1 to 4), or 0 when the
// bytes there are not one (a stray continuation byte, an overlong form, a
// surrogate, a code point past U+10FFFF, a sequence cut short).
std::size_t utf8_length(const std::string &s, std::size_t i)
{
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned c = b(i);
    if (c < 0x80) {
        return 1;
    }
    std::size_t n;
    unsigned lo = 0x80, hi = 0xBF;  // range of the second byte
    // C0 and C1 could only start overlong forms of ASCII, and 80 to BF are continuation bytes, so
    // none of them starts a sequence.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        // After E0 the second byte starts at A0, since a lower one would make an overlong form;
        // after ED it ends at 9F, just below the surrogates that begin at U+D800.
        lo = c == 0xE0 ? 0xA0 : 0x80;
        hi = c == 0xED ? 0x9F : 0xBF;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        // Likewise F0 needs 90 or more to reach U+10000, and F4 allows at most 8F to stay within
        // U+10FFFF.
        lo = c == 0xF0 ? 0x90 : 0x80;
        hi = c == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (i + n > s.size() || b(i + 1) < lo || b(i + 1) > hi) {
        return 0;
    }
    for (std::size_t k = 2; k < n; ++k) {
        if (b(i + k) < 0x80 || b(i + k) > 0xBF) {
            return 0;
        }
    }
    return n;
}

} // namespace

std::string csv_field(const std::string &s)
{
    // A field without these characters goes out as it is. Otherwise it is quoted and a quote
    // inside is doubled: a"b becomes "a""b".
    if (s.find_first_of(",\"\r\n") == std::string::npos) {
        return s;
    }
    std::string out = "\"";
    for (const char ch : s) {
        out += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    }
    return out + "\"";
}

std::string json_string(const std::string &s)
{
    std::string out = "\"";
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const std::size_t n = utf8_length(s, i);
        if (n == 0) {
            out += "\\ufffd";  // a byte that is not UTF-8: the replacement character
            // Moves on by one byte only, so a valid character right behind a broken sequence is
            // kept: the bytes E2 82 41 give two replacement characters and then "A".
            ++i;
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += s[i++];
        } else if (c < 0x20 || c == 0x7f) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
            ++i;
        } else {
            out.append(s, i, n);
            i += n;
        }
    }
    return out + "\"";
}

} // namespace krevlin_tool
