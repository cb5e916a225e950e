/*
 * Matches a command line's program name against the two hub tool names.
 */
#include "tools/hub_tool.h"

#include "platform/text.h"

bool IsHubTool(const std::wstring& commandLine) {
    // "HUBIspTool.exe -x" gives "hubisptool"; with no dot the whole line is taken before the cut.
    std::wstring name = commandLine.substr(0, commandLine.find(L'.'));
    if (name.size() > 10)
        name.resize(10);
    name = plat::AsciiLower(name);
    return name == L"hubisptool" || name == L"reloadhalv";
}
