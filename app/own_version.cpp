/*
 * Reads FileVersion and ProductVersion from a program file's version information. It loads that
 * information, builds the string-table path from the first translation entry, and queries each key
 * under that path. Any step that fails yields nullopt rather than an error. StoreOwnVersions
 * overwrites only the values that were found.
 */
#include "app/own_version.h"

#include "log/debug_log.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/version_info.h"

namespace {

constexpr wchar_t kToolVersionKey[] = L"FileVersion";
constexpr wchar_t kProductVersionKey[] = L"ProductVersion";

std::optional<std::wstring> Lookup(const plat::VersionInfo& info, const std::wstring& tablePath,
                                   const std::wstring& key) {
    return info.QueryString(tablePath + key);
}

} // namespace

std::optional<std::wstring> StringTablePath(const plat::VersionInfo& info) {
    const auto translations = info.QueryValue(L"\\VarFileInfo\\Translation");
    // Only the first entry counts; a list too short to hold one is no list.
    if (!translations || translations->size() < 4)
        return std::nullopt;
    const auto byte = [&](size_t i) {
        return static_cast<unsigned>(static_cast<unsigned char>((*translations)[i]));
    };
    // The bytes are little-endian: 09 04 B0 04 give language 0x0409 and code page 0x04b0, which
    // form "\StringFileInfo\040904b0\".
    const uint16_t language = static_cast<uint16_t>(byte(0) | byte(1) << 8);
    const uint16_t codePage = static_cast<uint16_t>(byte(2) | byte(3) << 8);
    return Fmt(L"\\StringFileInfo\\%04x%04x\\", language, codePage);
}

OwnVersions LookupOwnVersions(const plat::VersionInfo& info) {
    OwnVersions found;
    const auto table = StringTablePath(info);
    // Without a table path, both values stay empty.
    if (!table)
        return found;
    found.toolVersion = Lookup(info, *table, kToolVersionKey);
    found.productVersion = Lookup(info, *table, kProductVersionKey);
    return found;
}

OwnVersions ReadVersionStringsOf(const std::wstring& programFile) {
    const auto info = plat::VersionInfo::Load(programFile);
    return info ? LookupOwnVersions(*info) : OwnVersions{};
}

OwnVersions ReadOwnVersionStrings() {
    return ReadVersionStringsOf(plat::ModuleFileName());
}

std::optional<std::wstring> ReadVersionString(const std::wstring& key) {
    // Loads the version information again on every call; ReadOwnVersionStrings gets both values
    // from a single load.
    const auto info = plat::VersionInfo::Load(plat::ModuleFileName());
    if (!info)
        return std::nullopt;
    const auto table = StringTablePath(*info);
    if (!table)
        return std::nullopt;
    return Lookup(*info, *table, key);
}

void StoreOwnVersions(const OwnVersions& found, std::wstring& toolVersion, std::wstring& productVersion) {
    if (found.toolVersion) {
        DebugLog(Fmt(L"Tool version: %s", *found.toolVersion));
        toolVersion = *found.toolVersion;
    }
    if (found.productVersion) {
        DebugLog(Fmt(L"Product version: %s", *found.productVersion));
        productVersion = *found.productVersion;
    }
}

void RefreshOwnVersions(std::wstring& toolVersion, std::wstring& productVersion) {
    StoreOwnVersions(ReadOwnVersionStrings(), toolVersion, productVersion);
}
