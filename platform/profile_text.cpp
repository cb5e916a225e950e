#include "platform/profile_text.h"

#include "platform/text.h"

#include <cstdint>

namespace plat {
namespace {

bool IsBlank(wchar_t c) {
    return c == L' ' || c == L'\t';
}

std::wstring_view Trim(std::wstring_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// One line of the text: its content [start, end) and where the next line begins (after its CR LF,
// LF or CR).
struct Line {
    size_t start = 0;
    size_t end = 0;
    size_t next = 0;
};

// What a line means to the profile rules.
struct Meaning {
    enum class Kind { Other, Section, Key } kind = Kind::Other;
    std::wstring_view name;  // section or key name, trimmed
    std::wstring_view value; // key value, trimmed, quotes still on
};

class Lines {
  public:
    explicit Lines(std::wstring_view text) : text_(text) {}
    // The next line, or false at the end of the text.
    bool Next(Line& line) {
        if (pos_ >= text_.size())
            return false;
        line.start = pos_;
        size_t i = pos_;
        while (i < text_.size() && text_[i] != L'\r' && text_[i] != L'\n')
            ++i;
        line.end = i;
        if (i < text_.size())
            i += (text_[i] == L'\r' && i + 1 < text_.size() && text_[i + 1] == L'\n') ? 2 : 1;
        line.next = pos_ = i;
        return true;
    }

  private:
    std::wstring_view text_;
    size_t pos_ = 0;
};

Meaning Classify(std::wstring_view content) {
    Meaning m;
    content = Trim(content);
    if (content.empty() || content.front() == L';')
        return m; // blank or comment
    if (content.front() == L'[') {
        const size_t close = content.find(L']');
        if (close != std::wstring_view::npos) {
            m.kind = Meaning::Kind::Section;
            m.name = Trim(content.substr(1, close - 1));
            return m;
        }
    }
    const size_t equals = content.find(L'=');
    if (equals == std::wstring_view::npos)
        return m;
    m.kind = Meaning::Kind::Key;
    m.name = Trim(content.substr(0, equals));
    m.value = Trim(content.substr(equals + 1));
    return m;
}

std::wstring_view Unquote(std::wstring_view value) {
    if (value.size() >= 2 && (value.front() == L'"' || value.front() == L'\'') &&
        value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// The value of a digit in any base up to 36; more than that for anything else.
uint32_t DigitValue(wchar_t c) {
    if (c >= L'0' && c <= L'9')
        return static_cast<uint32_t>(c - L'0');
    if (c >= L'a' && c <= L'z')
        return static_cast<uint32_t>(c - L'a') + 10u;
    if (c >= L'A' && c <= L'Z')
        return static_cast<uint32_t>(c - L'A') + 10u;
    return 36;
}

bool EndsWithLineEnd(std::wstring_view text) {
    return !text.empty() && (text.back() == L'\n' || text.back() == L'\r');
}

} // namespace

std::wstring DecodeProfileBytes(std::string_view bytes) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (bytes.size() >= 2 && ((byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) == 0xFE && byte(1) == 0xFF))) {
        const bool little = byte(0) == 0xFF;
        std::u16string units;
        units.reserve(bytes.size() / 2);
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            units +=
                static_cast<char16_t>(little ? byte(i) | (byte(i + 1) << 8) : (byte(i) << 8) | byte(i + 1));
        return FromUtf16(units);
    }
    if (bytes.size() >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF)
        bytes.remove_prefix(3);
    return FromUtf8(bytes);
}

std::optional<std::wstring> ProfileLookup(std::wstring_view text, std::wstring_view section,
                                          std::wstring_view key) {
    section = Trim(section);
    key = Trim(key);
    bool inSection = false;
    Lines lines(text);
    Line line;
    while (lines.Next(line)) {
        const Meaning m = Classify(text.substr(line.start, line.end - line.start));
        if (m.kind == Meaning::Kind::Section) {
            if (inSection)
                return std::nullopt; // only the first section of that name counts
            inSection = EqualsNoCase(m.name, section);
        } else if (inSection && m.kind == Meaning::Kind::Key && EqualsNoCase(m.name, key)) {
            // Windows hands the value on as a C string, so it ends at a NUL (a padded tool file);
            // the line was trimmed before that cut, so blanks just before the NUL stay.
            const std::wstring_view value = m.value.substr(0, m.value.find(L'\0'));
            return std::wstring(Unquote(value));
        }
    }
    return std::nullopt;
}

std::vector<std::wstring> ProfileSectionNames(std::wstring_view text) {
    std::vector<std::wstring> names;
    Lines lines(text);
    Line line;
    while (lines.Next(line)) {
        const Meaning m = Classify(text.substr(line.start, line.end - line.start));
        if (m.kind != Meaning::Kind::Section)
            continue;
        bool seen = false;
        for (const auto& name : names)
            seen = seen || EqualsNoCase(name, m.name);
        if (!seen)
            names.emplace_back(m.name);
    }
    return names;
}

std::wstring ProfileWrite(std::wstring_view text, std::wstring_view section, std::wstring_view key,
                          std::wstring_view value) {
    section = Trim(section);
    key = Trim(key);
    bool inSection = false;
    bool sectionFound = false;
    size_t insertAt = 0;             // after the section's last key line (or its header)
    bool insertNeedsLineEnd = false; // that line is the last one and has no line end
    Lines lines(text);
    Line line;
    while (lines.Next(line)) {
        const Meaning m = Classify(text.substr(line.start, line.end - line.start));
        if (m.kind == Meaning::Kind::Section) {
            if (inSection)
                break;
            inSection = EqualsNoCase(m.name, section);
        } else if (!inSection || m.kind != Meaning::Kind::Key) {
            continue;
        } else if (EqualsNoCase(m.name, key)) {
            // The key keeps its spelling; the line keeps its own line end.
            std::wstring out(text.substr(0, line.start));
            out.append(m.name).append(L"=").append(value);
            out.append(text.substr(line.end));
            return out;
        }
        if (inSection) {
            sectionFound = true;
            insertAt = line.next;
            insertNeedsLineEnd = line.next == line.end;
        }
    }

    std::wstring out;
    if (sectionFound) {
        out.append(text.substr(0, insertAt));
        if (insertNeedsLineEnd)
            out.append(L"\r\n");
        out.append(key).append(L"=").append(value).append(L"\r\n");
        out.append(text.substr(insertAt));
        return out;
    }
    out.append(text);
    if (!out.empty() && !EndsWithLineEnd(out))
        out.append(L"\r\n");
    out.append(L"[").append(section).append(L"]\r\n");
    out.append(key).append(L"=").append(value).append(L"\r\n");
    return out;
}

int ProfileParseInt(std::wstring_view value, int defaultValue) {
    while (!value.empty() && IsBlank(value.front()))
        value.remove_prefix(1);
    if (value.empty())
        return defaultValue;
    bool negative = false;
    if (value.front() == L'-' || value.front() == L'+') {
        negative = value.front() == L'-';
        value.remove_prefix(1);
    }
    // Only the lower-case prefixes choose a base: "0X2D" is the digit 0 followed by a letter.
    uint32_t base = 10;
    if (value.size() >= 2 && value[0] == L'0') {
        if (value[1] == L'x')
            base = 16;
        else if (value[1] == L'o')
            base = 8;
        else if (value[1] == L'b')
            base = 2;
        if (base != 10)
            value.remove_prefix(2);
    }
    // Digits beyond 32 bits wrap around, as the Windows reader's do.
    uint32_t result = 0;
    for (wchar_t c : value) {
        const uint32_t digit = DigitValue(c);
        if (digit >= base)
            break;
        result = result * base + digit;
    }
    if (negative)
        result = 0u - result;
    return static_cast<int>(result);
}

} // namespace plat
