/*
 * Reads config.ini values through the platform's profile reader. Each call goes to the file at
 * ProgramPaths.configPath, so ComputeProgramPaths must already have run.
 */
#include "shared/config.h"

#include "platform/profile.h"
#include "shared/program_paths.h"

int ReadConfigInt(const ConfigIntKey& key) {
    return plat::ReadProfileInt(key.section, key.name, key.defaultValue, ProgramPaths.configPath);
}

std::wstring ReadConfigString(const ConfigStringKey& key) {
    return plat::ReadProfileText(key.section, key.name, key.defaultValue, key.maxChars,
                                 ProgramPaths.configPath);
}

std::wstring ReadPackageVersion(const wchar_t* componentKey) {
    // A missing key reads as empty text, and the same 20-character buffer as VersionName applies.
    return plat::ReadProfileText(L"NewVersion", componentKey, L"", 20, ProgramPaths.configPath);
}
