#pragma once
// The profile-file rules on file contents, apart from any file access (so they can be tested alone).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// Decodes a profile file's bytes: UTF-16LE or UTF-16BE with its byte order mark, otherwise 8-bit
// text in this platform's code page (UTF-8, with or without its byte order mark).
std::wstring DecodeProfileBytes(std::string_view bytes);

// The value of key in section, trimmed, cut at its first NUL and unquoted; nothing when the section
// or key is missing.
std::optional<std::wstring> ProfileLookup(std::wstring_view text, std::wstring_view section,
                                          std::wstring_view key);

// The names of the sections in the order they stand, each name once (as its first section spells it).
std::vector<std::wstring> ProfileSectionNames(std::wstring_view text);

// Text with key set to value: replaced in place, or added after the last key of its section,
// or in a new section at the end. Other lines are kept as they are. New lines end in CR LF.
std::wstring ProfileWrite(std::wstring_view text, std::wstring_view section, std::wstring_view key,
                          std::wstring_view value);

// The integer reader's rule: leading blanks, an optional sign, an optional prefix "0x", "0o" or "0b"
// (lower case only) for base 16, 8 or 2, then the leading digits of that base (decimal without a
// prefix), wrapping around at 32 bits. The default only for a value that is empty or all blanks.
int ProfileParseInt(std::wstring_view value, int defaultValue);

} // namespace plat
