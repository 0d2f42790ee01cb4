// SPDX-License-Identifier: BSD-3-Clause
/*
 * report.cpp - rendering a Report as text and as JSON.
 */
#include "report.h"
#include "tool_io.h"

#include <algorithm>

namespace krevlin_tool {

// Collects named values in the order they are added and renders that one list as aligned text or
// as JSON. Each adder appends an entry through add and fills in the field its kind uses; as,
// json_only and text_only then change the entry added last, so they must directly follow it. A
// group holds a Report of its own, and both renderers recurse into it. Entries are held by shared
// pointer, so copies of a Report share them, and a modifier called on one copy shows in the other.
struct Report::Entry {
    enum class Kind { Number, Integer, Text, Flag, Numbers, None, Group };
    std::string key;
    Kind kind = Kind::None;
    double number = 0.0;
    long long integer = 0;
    std::string text;
    std::vector<double> numbers;
    Report group;
    std::string unit;
    std::string shown;  // the text form, when given
    std::string title;  // of a group
    bool inText = true;
    bool inJson = true;
};

Report::Entry &Report::add(const std::string &key)
{
    // The entry lives on the heap, so the reference returned here, like the nested report handed
    // out by group(), stays valid when later additions grow the vector.
    entries_.push_back(std::make_shared<Entry>());
    entries_.back()->key = key;
    return *entries_.back();
}

Report &Report::number(const std::string &key, double v, const std::string &unit)
{
    Entry &e = add(key);
    e.kind = Entry::Kind::Number;
    e.number = v;
    e.unit = unit;
    return *this;
}

Report &Report::integer(const std::string &key, long long v, const std::string &unit)
{
    Entry &e = add(key);
    e.kind = Entry::Kind::Integer;
    e.integer = v;
    e.unit = unit;
    return *this;
}

Report &Report::text(const std::string &key, const std::string &v)
{
    Entry &e = add(key);
    e.kind = Entry::Kind::Text;
    e.text = v;
    return *this;
}

Report &Report::flag(const std::string &key, bool v)
{
    Entry &e = add(key);
    e.kind = Entry::Kind::Flag;
    e.integer = v ? 1 : 0;
    return *this;
}

Report &Report::numbers(const std::string &key, const std::vector<double> &v)
{
    Entry &e = add(key);
    e.kind = Entry::Kind::Numbers;
    e.numbers = v;
    return *this;
}

Report &Report::none(const std::string &key)
{
    Entry &e = add(key);
    e.kind = Entry::Kind::None;
    e.inText = false;
    return *this;
}

Report &Report::group(const std::string &key, const std::string &title)
{
    Entry &e = add(key);
    e.kind = Entry::Kind::Group;
    e.title = title.empty() ? key : title;
    // This is the nested report, not *this: calls chained after group() add to the group, and a
    // modifier there acts on the group's own last entry.
    return e.group;
}

Report &Report::as(const std::string &shown)
{
    // Needs an entry already added, since back() on an empty vector is undefined. An empty shown
    // counts as not given, and the text falls back to the value.
    entries_.back()->shown = shown;
    return *this;
}

Report &Report::json_only()
{
    entries_.back()->inText = false;
    return *this;
}

Report &Report::text_only()
{
    entries_.back()->inJson = false;
    return *this;
}

namespace {

std::string list_text(const std::vector<double> &v, bool json)
{
    std::string s = "[";
    for (std::size_t i = 0; i < v.size(); ++i) {
        s += (i == 0 ? "" : ", ") + (json ? json_number(v[i]) : format_double(v[i]));
    }
    return s + "]";
}

} // namespace

void Report::text_into(std::string &out, int indent) const
{
    std::size_t width = 0;
    for (const auto &e : entries_) {
        if (e->inText && e->kind != Entry::Kind::Group) {
            // A group's title stands alone and its values are aligned among themselves, so groups
            // do not count here. Keys "rate" and "samples" give a width of 7 + 2 = 9, and "rate"
            // is followed by 5 blanks.
            width = std::max(width, e->key.size());
        }
    }
    width += 2;
    const std::string margin(static_cast<std::size_t>(indent), ' ');
    for (const auto &e : entries_) {
        if (!e->inText) {
            continue;
        }
        if (e->kind == Entry::Kind::Group) {
            out += margin + e->title + "\n";
            e->group.text_into(out, indent + 2);
            continue;
        }
        std::string value = e->shown;
        // A shown text replaces value and unit together; the unit is appended only to a value
        // formatted here.
        if (value.empty()) {
            switch (e->kind) {
            case Entry::Kind::Number: value = format_double(e->number); break;
            case Entry::Kind::Integer: value = std::to_string(e->integer); break;
            case Entry::Kind::Text: value = e->text; break;
            case Entry::Kind::Flag: value = e->integer != 0 ? "yes" : "no"; break;
            case Entry::Kind::Numbers: value = list_text(e->numbers, false); break;
            default: break;
            }
            if (!e->unit.empty()) {
                value += " " + e->unit;
            }
        }
        out += margin + e->key + std::string(width - e->key.size(), ' ') + value + "\n";
    }
}

void Report::json_into(std::string &out, int indent, bool oneLine) const
{
    // indent is that of the object's closing brace; its members sit 2 blanks deeper.
    const std::string margin = oneLine ? std::string() : std::string(static_cast<std::size_t>(indent) + 2, ' ');
    out += "{";
    bool first = true;
    for (const auto &e : entries_) {
        if (!e->inJson) {
            continue;
        }
        out += first ? "" : ",";
        out += oneLine ? (first ? "" : " ") : "\n";
        first = false;
        out += margin + json_string(e->key) + ": ";
        switch (e->kind) {
        case Entry::Kind::Number: out += json_number(e->number); break;
        case Entry::Kind::Integer: out += std::to_string(e->integer); break;
        case Entry::Kind::Text: out += json_string(e->text); break;
        case Entry::Kind::Flag: out += e->integer != 0 ? "true" : "false"; break;
        case Entry::Kind::Numbers: out += list_text(e->numbers, true); break;
        case Entry::Kind::None: out += "null"; break;
        case Entry::Kind::Group: e->group.json_into(out, indent + 2, oneLine); break;
        }
    }
    // An object without members stays "{}", with no line break inside.
    if (!oneLine && !first) {
        out += "\n" + std::string(static_cast<std::size_t>(indent), ' ');
    }
    out += "}";
}

std::string Report::render_text() const
{
    std::string out;
    text_into(out, 0);
    return out;
}

std::string Report::render_json() const
{
    std::string out;
    json_into(out, 0, false);
    return out + "\n";
}

std::string Report::render_json_line() const
{
    std::string out;
    json_into(out, 0, true);
    return out + "\n";
}

} // namespace krevlin_tool
