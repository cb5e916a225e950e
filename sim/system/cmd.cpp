// cmd.exe: "/c <command line>" with the few internal commands the updater's runs need (pause,
// echo, rem) and batch files, whose lines run one after the other with their %-variables expanded;
// anything else is started as a program with the same standard handles, and its exit code becomes
// ours. The text after /c is taken from the whole command line, as the real interpreter takes it,
// with its rules for the quotes around it (see CommandAfterSwitch).
#include "platform/command_words.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/spawn.h"
#include "platform/text.h"
#include "sim/pc/host.h"
#include "sim/system/system_tool.h"

#include <cctype>
#include <cstdlib>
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

uint32_t RunBatch(const std::string& invoked, const std::vector<std::string>& args);

// The full Windows path of a file named relative to the current directory, or as given.
std::string FullPath(const std::string& path) {
    if (path.size() >= 2 && path[1] == ':')
        return path;
    std::string folder = plat::Narrow(plat::host::CurrentWindowsFolder());
    if (folder.empty())
        return path;
    if (!folder.empty() && folder.back() != '\\')
        folder += '\\';
    return folder + (path.starts_with("\\") ? path.substr(1) : path);
}

std::string StripQuotes(std::string text) {
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        return text.substr(1, text.size() - 2);
    return text;
}

// %~<modifiers>N of a batch argument: f the full path, d its drive, p its folder (with the
// backslash at its end), n its name, x its extension; no modifier: the argument without quotes.
std::string ModifiedArgument(const std::string& argument, std::string_view modifiers) {
    const std::string plain = StripQuotes(argument);
    if (modifiers.empty())
        return plain;
    const std::string full = FullPath(plain);
    const size_t slash = full.find_last_of('\\');
    const std::string folder = slash == std::string::npos ? "" : full.substr(0, slash + 1);
    const std::string file = slash == std::string::npos ? full : full.substr(slash + 1);
    const size_t dot = file.rfind('.');
    if (modifiers.find('f') != std::string_view::npos)
        return full;
    std::string result;
    if (modifiers.find('d') != std::string_view::npos)
        result += folder.substr(0, 2);
    if (modifiers.find('p') != std::string_view::npos)
        result += folder.size() > 2 ? folder.substr(2) : "";
    if (modifiers.find('n') != std::string_view::npos)
        result += file.substr(0, dot);
    if (modifiers.find('x') != std::string_view::npos && dot != std::string::npos)
        result += file.substr(dot);
    return result;
}

std::string EnvironmentValue(const std::string& name) {
    if (const char* value = std::getenv(name.c_str()))
        return value;
    // Windows' variables are named without regard to case.
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view text(*entry);
        const size_t equals = text.find('=');
        if (equals != std::string_view::npos && plat::EqualsNoCase(text.substr(0, equals), name))
            return std::string(text.substr(equals + 1));
    }
    return "";
}

// A batch line with its variables replaced, as the interpreter reads it: %% is one %, %0 to %9 the
// batch file as it was named and its arguments, %* all arguments, %~dp0 and the like parts of
// them, %NAME% an environment variable (empty when it is not set).
std::string ExpandBatchLine(std::string_view line, const std::vector<std::string>& args) {
    std::string out;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '%' || i + 1 >= line.size()) {
            out += line[i];
            continue;
        }
        const char next = line[i + 1];
        if (next == '%') {
            out += '%';
            ++i;
        } else if (next >= '0' && next <= '9') {
            const size_t n = static_cast<size_t>(next - '0');
            out += n < args.size() ? args[n] : "";
            ++i;
        } else if (next == '*') {
            for (size_t a = 1; a < args.size(); ++a)
                out += (a > 1 ? " " : "") + args[a];
            ++i;
        } else if (next == '~') {
            size_t end = i + 2;
            while (end < line.size() &&
                   std::string_view("fdpnxsatz").find(line[end]) != std::string_view::npos)
                ++end;
            if (end < line.size() && line[end] >= '0' && line[end] <= '9') {
                const size_t n = static_cast<size_t>(line[end] - '0');
                out += n < args.size() ? ModifiedArgument(args[n], line.substr(i + 2, end - i - 2)) : "";
                i = end;
            } else {
                out += line[i];
            }
        } else {
            const size_t close = line.find('%', i + 1);
            if (close == std::string_view::npos) {
                out += line.substr(i);
                break;
            }
            out += EnvironmentValue(std::string(line.substr(i + 1, close - i - 1)));
            i = close;
        }
    }
    return out;
}

// The words of a batch file's command line as the interpreter splits them: at blanks outside quotes,
// each word keeping its quotes. The first is the batch file as it was named (%0).
std::vector<std::string> BatchArguments(std::string_view line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        if (i == line.size())
            break;
        std::string word;
        bool quoted = false;
        for (; i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t')); ++i) {
            if (line[i] == '"')
                quoted = !quoted;
            word += line[i];
        }
        words.push_back(word);
    }
    return words;
}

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
        return RunBatch(first, BatchArguments(line));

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

uint32_t RunBatch(const std::string& path, const std::vector<std::string>& args) {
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
        code = RunLine(ExpandBatchLine(text.substr(0, end), args), code);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return code;
}

} // namespace

// The interpreter's rule for the text after /c (or /k). Its quotes stay as they are when there is no
// /s, the text holds exactly two quotes, nothing of &<>()@^| stands between them, a blank does, and
// what they enclose names a program file. Otherwise a quote at its start goes, with the last quote
// of the text (what follows that quote stays).
std::string CommandAfterSwitch(std::string text, bool stripSwitch) {
    const size_t begin = text.find_first_not_of(" \t");
    text = begin == std::string::npos ? "" : text.substr(begin);
    const size_t first = text.find('"');
    const size_t last = text.rfind('"');
    if (!stripSwitch && first != std::string::npos && last != first && text.find('"', first + 1) == last) {
        const std::string inside = text.substr(first + 1, last - first - 1);
        const auto host = plat::host::HostPathOfWindowsPath(plat::Widen(inside));
        if (inside.find_first_of("&<>()@^|") == std::string::npos &&
            inside.find_first_of(" \t") != std::string::npos && host && plat::host::HostPathExists(*host) &&
            !plat::host::IsHostFolder(*host))
            return text;
    }
    if (text.starts_with('"')) {
        text.erase(0, 1);
        const size_t closing = text.rfind('"');
        if (closing != std::string::npos)
            text.erase(closing, 1);
    }
    return text;
}

// The command line as the program got it; the platform hands it on beside the split words.
std::string WholeCommandLine(const std::vector<std::string>& args) {
    if (const char* line = std::getenv("ZENTOR_SIM_COMMAND_LINE"))
        return line;
    std::string line = "cmd.exe";
    for (const auto& arg : args)
        line += " " + (arg.find_first_of(" \t") != std::string::npos ? "\"" + arg + "\"" : arg);
    return line;
}

uint32_t CmdMain(const std::vector<std::string>& args) {
    const std::string line = WholeCommandLine(args);
    // Past the program word (quoted, or up to the first blank), then the switches up to /c or /k.
    size_t pos = 0;
    if (line.starts_with('"')) {
        const size_t close = line.find('"', 1);
        pos = close == std::string::npos ? line.size() : close + 1;
    } else {
        pos = line.find_first_of(" \t");
        pos = pos == std::string::npos ? line.size() : pos;
    }
    bool stripSwitch = false;
    for (;;) {
        pos = line.find_first_not_of(" \t", pos);
        if (pos == std::string::npos || line[pos] != '/' || pos + 1 >= line.size()) {
            PrintError("The simulated command interpreter has no prompt: give /c and a command.\r\n");
            return 1;
        }
        const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(line[pos + 1])));
        pos += 2;
        if (letter == 'c' || letter == 'k')
            break;
        if (letter == 's')
            stripSwitch = true;
        // /d, /q and the like change nothing here; a longer switch word (/u:...) is passed over.
        while (pos < line.size() && line[pos] != ' ' && line[pos] != '\t' && line[pos] != '/')
            ++pos;
    }
    return RunLine(CommandAfterSwitch(line.substr(pos), stripSwitch), 0);
}

} // namespace zsim::system
