// cmd.exe: "/c <command line>" with the few internal commands the updater's runs need (pause,
// echo, rem) and batch files, whose lines run one after the other; anything else is started as a
// program with the same standard handles, and its exit code becomes ours.
#include "platform/command_words.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/spawn.h"
#include "platform/text.h"
#include "sim/system/system_tool.h"

#include <string_view>

namespace zsim::system {
namespace {

// What cmd.exe answers for a command it cannot find.
constexpr uint32_t kNotRecognised = 9009;

std::string Trim(std::string_view text) {
    const size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string_view::npos)
        return "";
    return std::string(text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1));
}

bool IsBatchName(const std::string& name) {
    const std::string lower = plat::AsciiLower(name);
    return lower.ends_with(".bat") || lower.ends_with(".cmd");
}

uint32_t NotRecognised(const std::string& word) {
    PrintError(
        "'" + word +
        "' is not recognized as an internal or external command,\r\noperable program or batch file.\r\n");
    return kNotRecognised;
}

uint32_t Pause() {
    Print("Press any key to continue . . . ");
    plat::ConsoleReadChar(); // the end of the input counts as a key
    Print("\r\n");
    return 0;
}

uint32_t RunBatch(const std::string& path);

// One command line; lastCode is the exit code that an empty or comment line leaves as it was.
uint32_t RunLine(std::string_view text, uint32_t lastCode) {
    std::string line = Trim(text);
    if (line.starts_with("@"))
        line = Trim(std::string_view(line).substr(1));
    const auto words = plat::SplitCommandLine(plat::Widen(line));
    if (line.empty() || line.starts_with("::") || words.empty())
        return lastCode;
    const std::string first = plat::Narrow(words[0]);
    const std::string command = plat::AsciiLower(first);
    if (command == "rem")
        return lastCode;
    if (command == "pause")
        return Pause();
    if (command == "echo") {
        const std::string rest = Trim(std::string_view(line).substr(4));
        if (!plat::EqualsNoCase(rest, "off") && !plat::EqualsNoCase(rest, "on"))
            Print(rest + "\r\n");
        return 0;
    }
    if (IsBatchName(first))
        return RunBatch(first);

    plat::Process process;
    uint32_t error = 0;
    if (!plat::StartProcess(plat::Widen(line), plat::Output::Inherit, false, process, error)) {
        if (error == 2)
            return NotRecognised(first);
        PrintError("Access is denied.\r\n");
        return 1;
    }
    process.Wait(plat::kInfinite);
    return process.ExitCode();
}

uint32_t RunBatch(const std::string& path) {
    const std::wstring wide = plat::Widen(path);
    const auto bytes = IsFolder(wide) ? std::nullopt : plat::ReadFileBytes(wide);
    if (!bytes)
        return NotRecognised(path);
    std::string_view text(*bytes);
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    uint32_t code = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        code = RunLine(text.substr(0, end), code);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return code;
}

} // namespace

uint32_t CmdMain(const std::vector<std::string>& args) {
    size_t i = 0;
    while (i < args.size() && args[i].starts_with("/") && !plat::EqualsNoCase(args[i], "/c") &&
           !plat::EqualsNoCase(args[i], "/k"))
        ++i; // /d, /q, /s and the like change nothing here
    if (i == args.size()) {
        PrintError("The simulated command interpreter has no prompt: give /c and a command.\r\n");
        return 1;
    }
    // The words come back together as the command line they were split from.
    std::string line;
    for (size_t w = i + 1; w < args.size(); ++w) {
        const bool quote = args[w].find_first_of(" \t") != std::string::npos;
        line += (line.empty() ? "" : " ") + (quote ? "\"" + args[w] + "\"" : args[w]);
    }
    return RunLine(line, 0);
}

} // namespace zsim::system
