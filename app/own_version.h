#pragma once
// The program's own version strings: the tool version (FileVersion) and the version of the firmware
// package it was built for (ProductVersion), read back from the program file's version information
// whenever they are needed, so that they always say what the file on disk says.
#include <optional>
#include <string>

namespace plat {
class VersionInfo;
}

// One value of the running program's string table ("FileVersion", "ProductVersion"); nothing when
// any step fails.
std::optional<std::wstring> ReadVersionString(const std::wstring& key);

struct OwnVersions {
    std::optional<std::wstring> toolVersion;    // FileVersion
    std::optional<std::wstring> productVersion; // ProductVersion
};

// Both values through one load of a program file's version information.
OwnVersions ReadVersionStringsOf(const std::wstring& programFile);
// Both values of the running program.
OwnVersions ReadOwnVersionStrings();

// The path of the string table that the first entry of the translation list names, such as
// "\StringFileInfo\040904b0\"; nothing when the translation list cannot be read.
std::optional<std::wstring> StringTablePath(const plat::VersionInfo& info);
// Both values from loaded version information; neither is queried without a translation list.
OwnVersions LookupOwnVersions(const plat::VersionInfo& info);

// For the window's ReadOwnVersions: a found value replaces its member and leaves a debug-log line;
// a value not found leaves its member as it was and writes nothing.
void StoreOwnVersions(const OwnVersions& found, std::wstring& toolVersion, std::wstring& productVersion);
// Reads the running program's values and stores them so.
void RefreshOwnVersions(std::wstring& toolVersion, std::wstring& productVersion);
