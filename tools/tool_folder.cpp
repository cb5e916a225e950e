#include "tools/tool_folder.h"

#include "shared/program_paths.h"
#include "platform/files.h"

std::wstring ToolFolder(const std::wstring& sub) {
    return ProgramPaths.programFolder + sub;
}

void SetToolFolder(const std::wstring& sub) {
    plat::SetCurrentDir(ToolFolder(sub));
}
