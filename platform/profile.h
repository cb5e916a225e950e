#pragma once
// Profile (INI) files with the Windows profile semantics. A bare file name without a folder
// resolves to the Windows directory.
#include <string>

namespace plat {

// Returns at most bufferChars - 1 characters; the default (trailing blanks removed) when the file,
// section or key is missing.
std::wstring ReadProfileText(const std::wstring& section, const std::wstring& key,
                             const std::wstring& defaultValue, size_t bufferChars, const std::wstring& file);
int ReadProfileInt(const std::wstring& section, const std::wstring& key, int defaultValue,
                   const std::wstring& file);
bool WriteProfileText(const std::wstring& section, const std::wstring& key, const std::wstring& value,
                      const std::wstring& file);

} // namespace plat
