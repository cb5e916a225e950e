#pragma once
// The temporary folder and file that the Thunderbolt power scripts are written beside.
#include <string>

struct TempFilesRecord {
    std::wstring tempFolder; // with its trailing backslash
    std::wstring tempFile;
};

extern TempFilesRecord TempFiles;

void MakeTempFile();
