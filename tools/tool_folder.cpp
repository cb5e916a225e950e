#include "tools/tool_folder.h"

#include "platform/files.h"
#include "shared/program_paths.h"

std::wstring ToolFolder(const std::wstring& sub) {
    return ProgramPaths.programFolder + sub;
}

void SetToolFolder(const std::wstring& sub) {
    plat::SetCurrentDir(ToolFolder(sub));
}
