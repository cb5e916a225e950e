/*
 * Implements the ordered INI document. Parse splits text into a preamble and sections, keeping
 * comments and blank lines as key-less entries, and Serialize writes everything back with CR LF.
 * The Find, Value, Set and Erase lookups compare names without regard to case and skip key-less
 * entries, so a comment can never be found, replaced or erased as a key.
 */
#include "sim/lib/ini_doc.h"

#include <algorithm>
#include <cctype>

namespace zsim {

bool EqualsNoCase(std::string_view a, std::string_view b) {
    // Lengths are compared first, so std::equal never reads past b; each char goes through
    // unsigned char because tolower is undefined for negative values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string Trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

const IniEntry* IniSection::Find(std::string_view key) const {
    for (const auto& e : entries)
        if (!e.key.empty() && EqualsNoCase(e.key, key))
            return &e;
    return nullptr;
}

std::optional<std::string> IniSection::Value(std::string_view key) const {
    if (const IniEntry* e = Find(key))
        return e->value;
    return std::nullopt;
}

void IniSection::Set(std::string_view key, std::string_view value) {
    // Only the first matching key is replaced, so a later duplicate in a hand-edited file keeps
    // its old value.
    for (auto& e : entries)
        if (!e.key.empty() && EqualsNoCase(e.key, key)) {
            e.value = value;
            return;
        }
    // After the last key, so that blank lines that close the section stay at its end.
    auto at = entries.end();
    // Only blank lines are stepped over, not comments. Example: entries a=1, "", "" take the new
    // key at index 1, ahead of both blanks; a trailing comment stops the walk and the key goes
    // after it.
    while (at != entries.begin() && std::prev(at)->key.empty() && Trim(std::prev(at)->value).empty())
        --at;
    entries.insert(at, IniEntry{std::string(key), std::string(value)});
}

bool IniSection::Erase(std::string_view key) {
    const auto it = std::find_if(entries.begin(), entries.end(), [&](const IniEntry& e) {
        return !e.key.empty() && EqualsNoCase(e.key, key);
    });
    if (it == entries.end())
        return false;
    entries.erase(it);
    return true;
}

IniDoc IniDoc::Parse(std::string_view text) {
    IniDoc doc;
    // Every mark at the start goes: one kept as text would be taken for the mark once written back.
    while (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const std::string trimmed = Trim(line);
        // The name is what lies between '[' and the first ']', trimmed, and anything after that
        // ']' is lost. Example: "[ Image ] x" opens section "Image".
        if (trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.find(']') != std::string::npos) {
            doc.sections_.push_back(IniSection{Trim(trimmed.substr(1, trimmed.find(']') - 1)), {}});
            continue;
        }
        const size_t eq = line.find('=');
        // Comments, lines without '=' and lines with an empty key are kept as written, CR removed.
        // A real entry's key and value are both trimmed, so spacing around '=' is not kept on
        // rewrite.
        const bool comment = trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#';
        IniEntry entry;
        if (!comment && eq != std::string_view::npos && !Trim(line.substr(0, eq)).empty())
            entry = IniEntry{Trim(line.substr(0, eq)), Trim(line.substr(eq + 1))};
        else
            entry = IniEntry{"", std::string(line)};
        // Above the first header, every line, even key=value, is kept only as raw text, so keys
        // there are never found.
        if (doc.sections_.empty())
            doc.preamble_.push_back(entry.key.empty() ? entry.value : std::string(line));
        else
            doc.sections_.back().entries.push_back(std::move(entry));
    }
    return doc;
}

std::string IniDoc::Serialize() const {
    std::string out;
    for (const auto& line : preamble_)
        out += line + "\r\n";
    for (const auto& s : sections_) {
        out += "[" + s.name + "]\r\n";
        for (const auto& e : s.entries)
            out += e.key.empty() ? e.value + "\r\n" : e.key + "=" + e.value + "\r\n";
    }
    return out;
}

const IniSection* IniDoc::Find(std::string_view section) const {
    for (const auto& s : sections_)
        if (EqualsNoCase(s.name, section))
            return &s;
    return nullptr;
}

IniSection* IniDoc::Find(std::string_view section) {
    for (auto& s : sections_)
        if (EqualsNoCase(s.name, section))
            return &s;
    return nullptr;
}

IniSection& IniDoc::Get(std::string_view section) {
    if (IniSection* s = Find(section))
        return *s;
    sections_.push_back(IniSection{std::string(section), {}});
    return sections_.back();
}

std::optional<std::string> IniDoc::Value(std::string_view section, std::string_view key) const {
    const IniSection* s = Find(section);
    return s ? s->Value(key) : std::nullopt;
}

void IniDoc::Set(std::string_view section, std::string_view key, std::string_view value) {
    Get(section).Set(key, value);
}

} // namespace zsim
