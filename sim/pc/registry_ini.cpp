/*
 * Holds registry.ini as its raw lines and answers each query by scanning them. Header recognises
 * "[key]" lines, Entry splits "name=data" lines, and InTree tells whether a section is a key or
 * lies below it. Value lookups and SetValue go through FindSection, so for them only the first
 * section of a name counts. Edits replace, insert or append single lines, so comments and order
 * survive, and Text() joins the lines back with CRLF. The free helpers DataOfType, ParseDword and
 * StoredName convert between the stored forms and values.
 */
#include "sim/pc/registry_ini.h"

#include "platform/text.h"
#include "sim/pc/sim_pc.h"

namespace plat::sim {
namespace {

// This is FindSection's "not found" value; Values turns it into a start index past the end, so the
// result is empty.
constexpr size_t kNone = static_cast<size_t>(-1);

std::wstring_view Trim(std::wstring_view s) {
    while (!s.empty() && (s.front() == L' ' || s.front() == L'\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == L' ' || s.back() == L'\t'))
        s.remove_suffix(1);
    return s;
}

bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix) {
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// The key itself or a key below it.
bool InTree(std::wstring_view section, std::wstring_view key) {
    // The backslash check stops "HKLM\A" from holding "HKLM\AB". For key "HKLM\A" and section
    // "HKLM\A\B": 8 > 6, section[6] is '\', and the prefix matches, so the result is true.
    return EqualsNoCase(section, key) ||
           (section.size() > key.size() && section[key.size()] == L'\\' && StartsWithNoCase(section, key));
}

std::optional<std::wstring_view> Header(std::wstring_view line) {
    line = Trim(line);
    // The last ']' closes the header, so "[A]]" names "A]". Text after it is ignored and the name
    // is trimmed.
    const size_t close = line.rfind(L']');
    if (line.empty() || line.front() != L'[' || close == std::wstring_view::npos)
        return std::nullopt;
    return Trim(line.substr(1, close - 1));
}

bool Entry(std::wstring_view line, std::wstring_view& name, std::wstring_view& data) {
    const std::wstring_view content = Trim(line);
    // Blank lines, comments and headers are not entries.
    if (content.empty() || content.front() == L';' || content.front() == L'[')
        return false;
    // The first '=' splits the line, so data may contain '='. Data loses only its leading blanks:
    // "Name = a=b " gives name "Name" and data "a=b ".
    const size_t equals = line.find(L'=');
    if (equals == std::wstring_view::npos)
        return false;
    name = Trim(line.substr(0, equals));
    data = line.substr(equals + 1);
    while (!data.empty() && (data.front() == L' ' || data.front() == L'\t'))
        data.remove_prefix(1);
    return true;
}

} // namespace

std::string RegistryIni() {
    return Root() + "/registry.ini";
}

RegistryDoc::RegistryDoc(std::wstring_view text) {
    // Lines split at CRLF, LF or a lone CR. A final line break adds no empty line: "a\r\nb\n"
    // gives "a" and "b", and empty text gives no lines.
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = pos;
        while (end < text.size() && text[end] != L'\r' && text[end] != L'\n')
            ++end;
        lines_.emplace_back(text.substr(pos, end - pos));
        if (end < text.size())
            end += (text[end] == L'\r' && end + 1 < text.size() && text[end + 1] == L'\n') ? 2 : 1;
        pos = end;
    }
}

std::wstring RegistryDoc::Text() const {
    // Every line gets CRLF, including the last, whatever breaks the input used.
    std::wstring out;
    for (const auto& line : lines_)
        out.append(line).append(L"\r\n");
    return out;
}

bool RegistryDoc::KeyExists(std::wstring_view key) const {
    // A name without '\' is a hive root such as "HKLM" and exists even with no sections. Any other
    // key needs a section of its own or one below it.
    if (key.find(L'\\') == std::wstring_view::npos)
        return true; // a hive's root
    for (const auto& line : lines_) {
        const auto header = Header(line);
        if (header && InTree(*header, key))
            return true;
    }
    return false;
}

std::vector<std::wstring> RegistryDoc::Keys() const {
    std::vector<std::wstring> keys;
    for (const auto& line : lines_) {
        const auto header = Header(line);
        if (!header)
            continue;
        // Duplicates are found by a linear, case-blind search, so the first spelling is the one
        // kept.
        bool seen = false;
        for (const auto& key : keys)
            seen = seen || EqualsNoCase(key, *header);
        if (!seen)
            keys.emplace_back(*header);
    }
    return keys;
}

std::vector<std::pair<std::wstring, std::wstring>> RegistryDoc::Values(std::wstring_view key) const {
    std::vector<std::pair<std::wstring, std::wstring>> values;
    const size_t header = FindSection(key);
    // The loop reads entries until the next header; comments and blank lines inside the section
    // are skipped by Entry.
    for (size_t i = header == kNone ? lines_.size() : header + 1; i < lines_.size() && !Header(lines_[i]);
         ++i) {
        std::wstring_view name, data;
        if (Entry(lines_[i], name, data))
            values.emplace_back(name, data);
    }
    return values;
}

// The stored form of a value ("dword:0x00000001"); nothing when the key's section lacks it.
std::optional<std::wstring> RegistryDoc::Value(std::wstring_view key, std::wstring_view name) const {
    const size_t header = FindSection(key);
    if (header == kNone)
        return std::nullopt;
    for (size_t i = header + 1; i < lines_.size() && !Header(lines_[i]); ++i) {
        std::wstring_view lineName, data;
        if (Entry(lines_[i], lineName, data) && EqualsNoCase(lineName, name))
            return std::wstring(data);
    }
    return std::nullopt;
}

void RegistryDoc::SetValue(std::wstring_view key, std::wstring_view name, std::wstring_view data) {
    size_t header = FindSection(key);
    // A missing section is appended at the end of the file.
    if (header == kNone) {
        lines_.push_back(L"[" + std::wstring(key) + L"]");
        header = lines_.size() - 1;
    }
    size_t insertAt = header + 1;
    for (size_t i = header + 1; i < lines_.size() && !Header(lines_[i]); ++i) {
        std::wstring_view lineName, old;
        if (!Entry(lines_[i], lineName, old))
            continue;
        if (EqualsNoCase(lineName, name)) {
            // An existing value is rewritten in place as "name=data", keeping the name's spelling
            // from the file.
            lines_[i] = std::wstring(lineName) + L"=" + std::wstring(data);
            return;
        }
        // A new value goes right after the section's last entry, or right after the header when
        // the section has none. Comments that follow the last entry stay below it.
        insertAt = i + 1;
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt),
                  std::wstring(name) + L"=" + std::wstring(data));
}

void RegistryDoc::AddSection(std::wstring_view key) {
    // A section is appended even if one of that name exists; FindSection keeps using the first.
    lines_.push_back(L"[" + std::wstring(key) + L"]");
}

// Removes the key's sections and those of the keys below it; false when there were none.
bool RegistryDoc::DeleteTree(std::wstring_view key) {
    std::vector<std::wstring> kept;
    bool removing = false;
    bool removed = false;
    for (auto& line : lines_) {
        if (const auto header = Header(line))
            removing = InTree(*header, key);
        removed = removed || removing;
        if (!removing)
            kept.push_back(std::move(line));
    }
    lines_ = std::move(kept);
    return removed;
}

bool RegistryDoc::HoldsNothing(std::wstring_view key) const {
    bool found = false;
    bool inKey = false;
    for (const auto& line : lines_) {
        if (const auto header = Header(line)) {
            // Any section below the key makes it non-empty, even one that appears before the key's
            // own section.
            if (InTree(*header, key) && !EqualsNoCase(*header, key))
                return false; // a key below it
            inKey = EqualsNoCase(*header, key);
            found = found || inKey;
            continue;
        }
        std::wstring_view name, data;
        // An entry in any section of exactly this name counts, including a repeated section.
        // Comments do not count.
        if (inKey && Entry(line, name, data))
            return false;
    }
    // This is false when the key has no section of its own, even if it exists through keys below
    // it (those return false earlier anyway).
    return found;
}

// The first section of that name: the one that counts.
size_t RegistryDoc::FindSection(std::wstring_view key) const {
    for (size_t i = 0; i < lines_.size(); ++i) {
        const auto header = Header(lines_[i]);
        if (header && EqualsNoCase(*header, key))
            return i;
    }
    return kNone;
}

// The text of a value of one of the types, or nothing for another type.
std::optional<std::wstring> DataOfType(std::wstring_view stored,
                                       std::initializer_list<std::wstring_view> types) {
    // Types are tried in the given order and matched without regard to case; the rest of the
    // stored text comes back unchanged, so "DWORD:0x1" with {"dword:"} gives "0x1".
    for (const auto type : types) {
        if (StartsWithNoCase(stored, type))
            return std::wstring(stored.substr(type.size()));
    }
    return std::nullopt;
}

std::optional<uint32_t> ParseDword(std::wstring_view text) {
    text = Trim(text);
    unsigned base = 10;
    if (StartsWithNoCase(text, L"0x")) {
        base = 16;
        text.remove_prefix(2);
    }
    // "0x" with no digits, or blank text, is not a number.
    if (text.empty())
        return std::nullopt;
    uint64_t value = 0;
    for (const wchar_t c : text) {
        unsigned digit;
        // Decimal text rejects hex letters, and any other character fails the whole parse.
        if (c >= L'0' && c <= L'9')
            digit = static_cast<unsigned>(c - L'0');
        else if (base == 16 && c >= L'a' && c <= L'f')
            digit = static_cast<unsigned>(c - L'a' + 10);
        else if (base == 16 && c >= L'A' && c <= L'F')
            digit = static_cast<unsigned>(c - L'A' + 10);
        else
            return std::nullopt;
        value = value * base + digit;
        // Range is checked after every digit in 64 bits, so "4294967296" fails while "4294967295"
        // and "0xFFFFFFFF" pass.
        if (value > 0xFFFFFFFFull)
            return std::nullopt;
    }
    return static_cast<uint32_t>(value);
}

// A value name as the file stores it; nothing for a name that a line cannot hold.
std::optional<std::wstring> StoredName(std::wstring_view name) {
    // The empty name is the key's default value, stored as "@".
    if (name.empty())
        return std::wstring(L"@");
    // Each rejected form would read back differently. '=' would split the name, a line break would
    // end the line, padding would be trimmed away by Entry, and a leading ';' or '[' would make a
    // comment or header.
    if (name.find_first_of(L"=\r\n") != std::wstring_view::npos || Trim(name) != name ||
        name.front() == L';' || name.front() == L'[')
        return std::nullopt;
    return std::wstring(name);
}

} // namespace plat::sim
