#include "platform/profile.h"

#include "platform/files.h"
#include "platform/posix/pc_folders.h"
#include "platform/profile_text.h"
#include "platform/text.h"
#include "sim/pc/posix/host_io.h"
#include "sim/pc/posix/path_map.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {
namespace {

// A bare file name means the file of that name in the Windows directory.
std::optional<std::string> ProfileHostPath(const std::wstring& file) {
    if (file.find_first_of(L"\\/") == std::wstring::npos)
        return pathmap::ToHostPath(WindowsDirectory() + L"\\" + file);
    return pathmap::ToHostPath(file);
}

std::optional<std::wstring> Lookup(std::wstring_view section, std::wstring_view key,
                                   const std::wstring& file) {
    const auto host = ProfileHostPath(file);
    if (!host)
        return std::nullopt;
    const auto bytes = host::ReadHostFile(*host);
    if (!bytes)
        return std::nullopt;
    return ProfileLookup(DecodeProfileBytes(*bytes), section, key);
}

// Names and values reach Windows as C strings: whatever a caller's string holds after a NUL is not
// part of it.
std::wstring_view UpToNul(const std::wstring& text) {
    return std::wstring_view(text).substr(0, text.find(L'\0'));
}

// Files are edited one code unit per character (a byte of an 8-bit file, a 16-bit unit of a
// UTF-16 file), so that lines the edit does not touch come back exactly as they were, even where
// they are not valid UTF-8 or UTF-16.
std::wstring UnitsAsChars(std::u16string_view units) {
    return std::wstring(units.begin(), units.end());
}

std::wstring BytesAsChars(std::string_view bytes) {
    std::wstring out;
    out.reserve(bytes.size());
    for (char c : bytes)
        out += static_cast<wchar_t>(static_cast<unsigned char>(c));
    return out;
}

std::string CharsAsBytes(std::wstring_view chars) {
    std::string out;
    out.reserve(chars.size());
    for (wchar_t c : chars)
        out += static_cast<char>(c);
    return out;
}

// A UTF-16 file keeps its byte order mark and byte order; an odd last byte is no unit and is lost.
std::string EditedUtf16(std::string_view bytes, bool little, std::wstring_view section, std::wstring_view key,
                        std::wstring_view value) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    std::wstring chars;
    chars.reserve(bytes.size() / 2);
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
        chars += static_cast<wchar_t>(little ? byte(i) | (byte(i + 1) << 8) : (byte(i) << 8) | byte(i + 1));
    const auto asChars = [](std::wstring_view text) { return UnitsAsChars(ToUtf16(text)); };
    const std::wstring edited = ProfileWrite(chars, asChars(section), asChars(key), asChars(value));
    std::string out(bytes.substr(0, 2));
    out.reserve(2 + edited.size() * 2);
    for (wchar_t unit : edited) {
        const char low = static_cast<char>(unit & 0xFF);
        const char high = static_cast<char>((unit >> 8) & 0xFF);
        out += little ? low : high;
        out += little ? high : low;
    }
    return out;
}

// 8-bit files are this platform's code page, UTF-8; a UTF-8 byte order mark stays.
std::string Edited8Bit(std::string_view bytes, std::wstring_view section, std::wstring_view key,
                       std::wstring_view value) {
    std::string out;
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        out = "\xEF\xBB\xBF";
        bytes.remove_prefix(3);
    }
    const auto asChars = [](std::wstring_view text) { return BytesAsChars(Narrow(text)); };
    out += CharsAsBytes(ProfileWrite(BytesAsChars(bytes), asChars(section), asChars(key), asChars(value)));
    return out;
}

// The file is written back in the encoding it has, which its byte order mark tells.
std::string EditedBytes(std::string_view bytes, std::wstring_view section, std::wstring_view key,
                        std::wstring_view value) {
    if (bytes.substr(0, 2) == "\xFF\xFE")
        return EditedUtf16(bytes, true, section, key, value);
    if (bytes.substr(0, 2) == "\xFE\xFF")
        return EditedUtf16(bytes, false, section, key, value);
    return Edited8Bit(bytes, section, key, value);
}

} // namespace

std::wstring ReadProfileText(const std::wstring& section, const std::wstring& key,
                             const std::wstring& defaultValue, size_t bufferChars, const std::wstring& file) {
    std::wstring result;
    if (auto value = Lookup(UpToNul(section), UpToNul(key), file)) {
        result = std::move(*value);
    } else {
        result = UpToNul(defaultValue);
        while (!result.empty() && (result.back() == L' ' || result.back() == L'\t'))
            result.pop_back();
    }
    const size_t limit = bufferChars == 0 ? 0 : bufferChars - 1;
    if (result.size() > limit)
        result.resize(limit);
    return result;
}

int ReadProfileInt(const std::wstring& section, const std::wstring& key, int defaultValue,
                   const std::wstring& file) {
    const auto value = Lookup(UpToNul(section), UpToNul(key), file);
    return value ? ProfileParseInt(*value, defaultValue) : defaultValue;
}

bool WriteProfileText(const std::wstring& section, const std::wstring& key, const std::wstring& value,
                      const std::wstring& file) {
    const auto host = ProfileHostPath(file);
    if (!host)
        return false;
    std::string bytes;
    if (auto existing = host::ReadHostFile(*host))
        bytes = std::move(*existing);
    else if (errno != ENOENT)
        return false;
    return host::ReplaceHostFile(*host, EditedBytes(bytes, UpToNul(section), UpToNul(key), UpToNul(value)));
}

} // namespace plat
