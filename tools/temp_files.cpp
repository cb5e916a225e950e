#include "tools/temp_files.h"

#include "platform/files.h"

TempFilesRecord TempFiles;

void MakeTempFile() {
    TempFiles.tempFolder = plat::TempFolder();
    TempFiles.tempFile = plat::CreateUniqueTempFile(TempFiles.tempFolder, L"");
}
