#include "platform/profile.h"

#include "platform/files.h"
#include "platform/posix/pc_folders.h"
#include "platform/profile_text.h"
#include "platform/text.h"
#include "sim/pc/host_io.h"
#include "sim/pc/path_map.h"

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

std::optional<std::wstring> Lookup(const std::wstring& section, const std::wstring& key,
                                   const std::wstring& file) {
    const auto host = ProfileHostPath(file);
    if (!host)
        return std::nullopt;
    const auto bytes = host::ReadHostFile(*host);
    if (!bytes)
        return std::nullopt;
    return ProfileLookup(DecodeProfileBytes(*bytes), section, key);
}

// 8-bit files are edited byte by byte (each byte one character), so that lines the edit does not
// touch come back exactly as they were, even where they are not valid UTF-8.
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

std::string EditedBytes(std::string_view bytes, const std::wstring& section, const std::wstring& key,
                        const std::wstring& value) {
    const auto starts = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
    if (starts("\xFF\xFE")) {
        std::u16string units;
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                           (static_cast<unsigned char>(bytes[i + 1]) << 8));
        const std::u16string edited = ToUtf16(ProfileWrite(FromUtf16(units), section, key, value));
        std::string out = "\xFF\xFE";
        for (char16_t u : edited) {
            out += static_cast<char>(u & 0xFF);
            out += static_cast<char>(u >> 8);
        }
        return out;
    }
    std::string out;
    if (starts("\xEF\xBB\xBF")) {
        out = "\xEF\xBB\xBF";
        bytes.remove_prefix(3);
    }
    const auto asChars = [](const std::wstring& text) { return BytesAsChars(Narrow(text)); };
    out += CharsAsBytes(ProfileWrite(BytesAsChars(bytes), asChars(section), asChars(key), asChars(value)));
    return out;
}

} // namespace

std::wstring ReadProfileText(const std::wstring& section, const std::wstring& key,
                             const std::wstring& defaultValue, size_t bufferChars, const std::wstring& file) {
    std::wstring result;
    if (auto value = Lookup(section, key, file)) {
        result = std::move(*value);
    } else {
        result = defaultValue;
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
    const auto value = Lookup(section, key, file);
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
    return host::ReplaceHostFile(*host, EditedBytes(bytes, section, key, value));
}

} // namespace plat
