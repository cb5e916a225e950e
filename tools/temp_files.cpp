#include "tools/temp_files.h"

#include "platform/files.h"

TempFilesRecord TempFiles;

// The scripts need only the folder. The unique file that the platform makes there is removed at
// once, so that no run leaves an empty file in the user's temporary folder; its name stays known.
void MakeTempFile() {
    TempFiles.tempFolder = plat::TempFolder();
    TempFiles.tempFile = plat::CreateUniqueTempFile(TempFiles.tempFolder, L"");
    if (!TempFiles.tempFile.empty())
        plat::DeleteFileAt(TempFiles.tempFile);
}
