/*
 * Reads values from config.ini through the profile calls; every key carries its own section, name
 * and default. ProgramPaths.configPath must be set before the first read. Package versions come
 * from [NewVersion], as at most 20 characters, and are empty when missing.
 */
#include "app/config.h"

#include "app/program_paths.h"
#include "platform/profile.h"

int ReadConfigInt(const ConfigIntKey& key) {
    return plat::GetProfileInt(key.section, key.name, key.defaultValue, ProgramPaths.configPath);
}

std::wstring ReadConfigString(const ConfigStringKey& key) {
    return plat::GetProfileString(key.section, key.name, key.defaultValue, key.maxChars,
                                  ProgramPaths.configPath);
}

std::wstring ReadPackageVersion(const wchar_t* componentKey) {
    return plat::GetProfileString(L"NewVersion", componentKey, L"", 20, ProgramPaths.configPath);
}
