/*
 * Resolves package sub-folders against the program folder and enters them as the current
 * directory.
 */
#include "tools/tool_folder.h"

#include "log/debug_log.h"
#include "platform/files.h"
#include "platform/format.h"
#include "shared/program_paths.h"

std::wstring ToolFolder(const std::wstring& sub) {
    // Plain concatenation with no separator added, so sub carries its own leading backslash.
    return ProgramPaths.programFolder + sub;
}

bool SetToolFolder(const std::wstring& sub) {
    const std::wstring folder = ToolFolder(sub);
    if (plat::SetCurrentDir(folder))
        return true;
    DebugLog(Fmt(L"Tool folder %s cannot be entered, the step is not run", folder));
    return false;
}
