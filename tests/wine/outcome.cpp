#include "outcome.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <regex>

namespace winepc {
namespace {

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The text after "<program>: ".
std::string ActionOf(const std::string& line) {
    const size_t colon = line.find(": ");
    return colon == std::string::npos ? line : line.substr(colon + 2);
}

std::string Lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Every form of a place replaced by its name, in any letter case (Windows paths are), and Windows'
// backslashes after a place made slashes, so that the rest of a path reads alike on both sides.
std::string Placed(const std::string& text, const Places& places) {
    std::string out = text;
    for (const auto& [form, name] : places.forms) {
        if (form.empty())
            continue;
        const std::string key = Lower(form);
        for (size_t at = Lower(out).find(key); at != std::string::npos;
             at = Lower(out).find(key, at + name.size())) {
            out.replace(at, form.size(), name);
            for (size_t i = at + name.size();
                 i < out.size() && !std::isspace(static_cast<unsigned char>(out[i])) && out[i] != '"' &&
                 out[i] != '\'';
                 ++i)
                if (out[i] == '\\')
                    out[i] = '/';
        }
    }
    return out;
}

std::string WithoutCr(const std::string& text) {
    std::string out;
    for (const char c : text)
        if (c != '\r')
            out += c;
    return out;
}

// What differs between any two runs: the times in the log's banner and in per-dock file names, and
// the process IDs of the tools.
std::string Masked(const std::string& text) {
    static const std::regex time(R"(\d{4}/\d\d/\d\d, \d\d:\d\d:\d\d)");
    static const std::regex stamp(R"(_\d{14}_)");
    static const std::regex processId(R"(ProcessID=\d+)");
    std::string out = std::regex_replace(text, time, "<TIME>");
    out = std::regex_replace(out, stamp, "_<STAMP>_");
    return std::regex_replace(out, processId, "ProcessID=<N>");
}

void Normalise(Outcome& o, const Places& places) {
    for (std::string& text : o.console)
        text = Masked(Placed(WithoutCr(text), places));
    for (std::string& line : o.log)
        line = Masked(Placed(WithoutCr(line), places));
    for (std::string& line : o.journal)
        line = Placed(line, places);
    o.dock = WithoutCr(o.dock);
    o.registry = WithoutCr(o.registry);
}

// The by-design differences, by name (docs/windows.md).

// "registry journal": the Windows PC's registry is Wine's, which journals nothing; the registry is
// compared by its end state instead.
void RegistryJournal(Outcome& linuxSide) {
    std::erase_if(linuxSide.journal,
                  [](const std::string& l) { return StartsWith(ActionOf(l), "registry "); });
}

// "Wine's command interpreter": the batch files run in Wine's own cmd.exe, which journals nothing.
void WinesCommandInterpreter(Outcome& linuxSide) {
    std::erase_if(linuxSide.journal, [](const std::string& l) { return StartsWith(l, "cmd.exe: "); });
}

// "registry layout": Wine's registry keeps a key's values in the order of their names and
// zentor-run carries only keys that hold values into registry.ini; the simulated PC keeps the order
// of writing and the empty keys above a written one. Compared: each key with values, its values in
// name order.
std::string RegistryLayout(const std::string& text) {
    std::map<std::string, std::map<std::string, std::string>> keys;
    std::string key;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (line.empty())
            continue;
        if (line.front() == '[') {
            key = line;
            continue;
        }
        const size_t eq = line.find('=');
        keys[key][Lower(line.substr(0, eq))] = line;
    }
    std::string out;
    for (const auto& [name, values] : keys) {
        out += name + "\n";
        for (const auto& [lower, line] : values)
            out += line + "\n";
    }
    return out;
}

// "the time a tool takes": a tool's run lasts longer in PC time under Wine, whose process starts
// cost a good part of a PC second at its time scale, so the once-a-second lines of a wait for a
// tool that is still running ("state=0x0103"), its "Used N seconds" and the run's "Total took time"
// may count differently. Compared: whether a wait saw the tool running, not for how many seconds.
void TimeAToolTakes(Outcome& side) {
    static const std::regex used(R"(Used \d+ seconds|\d+ minutes and \d+ seconds)");
    std::vector<std::string> out;
    for (const std::string& line : side.log) {
        const bool running = line.find("state=0x0103") != std::string::npos;
        if (running && !out.empty() && out.back() == line)
            continue;
        out.push_back(std::regex_replace(line, used, "<N seconds>"));
    }
    side.log = out;
}

// "power request": Wine has no power requests; the updater falls back to the thread's execution
// state, which the Windows PC does not journal.
void PowerRequest(Outcome& linuxSide) {
    std::erase_if(linuxSide.journal,
                  [](const std::string& l) { return StartsWith(ActionOf(l), "power request "); });
}

// "restart at the end": the Windows PC's restart is noted by the runner when Wine asks its window
// whether the session may end, after the program ended: the line moves to just before the program's
// exit-code line.
void RestartAtTheEnd(Outcome& side) {
    std::vector<std::string> out;
    std::vector<std::string> pending;
    for (const std::string& line : side.journal) {
        if (ActionOf(line) == "restart requested") {
            pending.push_back(line);
            continue;
        }
        if (StartsWith(ActionOf(line), "exit code=")) {
            out.insert(out.end(), pending.begin(), pending.end());
            pending.clear();
        }
        out.push_back(line);
    }
    out.insert(out.end(), pending.begin(), pending.end());
    side.journal = out;
}

void CompareLines(const std::string& what, const std::vector<std::string>& a,
                  const std::vector<std::string>& b, std::vector<std::string>& differences) {
    const size_t n = std::max(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const std::string left = i < a.size() ? a[i] : "(nothing)";
        const std::string right = i < b.size() ? b[i] : "(nothing)";
        if (left != right) {
            differences.push_back(what + " line " + std::to_string(i + 1) + ": Linux \"" + left +
                                  "\", Wine \"" + right + "\"");
            return; // the first is enough to find it; the rest usually follows from it
        }
    }
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return lines;
}

} // namespace

bool IsAction(const std::string& line) {
    const std::string action = ActionOf(line);
    for (const char* kind : {"device ", "power ", "registry ", "restart requested", "exit code="})
        if (StartsWith(action, kind))
            return true;
    return false;
}

std::vector<std::string> Compare(Outcome linuxSide, Outcome wineSide, const Places& linuxPlaces,
                                 const Places& winePlaces) {
    Normalise(linuxSide, linuxPlaces);
    Normalise(wineSide, winePlaces);
    RegistryJournal(linuxSide);
    WinesCommandInterpreter(linuxSide);
    linuxSide.registry = RegistryLayout(linuxSide.registry);
    wineSide.registry = RegistryLayout(wineSide.registry);
    PowerRequest(linuxSide);
    RestartAtTheEnd(linuxSide);
    RestartAtTheEnd(wineSide);
    TimeAToolTakes(linuxSide);
    TimeAToolTakes(wineSide);

    std::vector<std::string> differences;
    for (size_t i = 0; i < std::max(linuxSide.exitCodes.size(), wineSide.exitCodes.size()); ++i) {
        const auto code = [i](const Outcome& o) {
            return i < o.exitCodes.size() ? std::to_string(o.exitCodes[i]) : std::string("(none)");
        };
        if (code(linuxSide) != code(wineSide))
            differences.push_back("exit code of step " + std::to_string(i + 1) + ": Linux " +
                                  code(linuxSide) + ", Wine " + code(wineSide));
    }
    for (size_t i = 0; i < std::max(linuxSide.console.size(), wineSide.console.size()); ++i) {
        const auto text = [i](const Outcome& o) {
            return i < o.console.size() ? o.console[i] : std::string();
        };
        CompareLines("console of step " + std::to_string(i + 1), Lines(text(linuxSide)),
                     Lines(text(wineSide)), differences);
    }
    CompareLines("debug log", linuxSide.log, wineSide.log, differences);
    CompareLines("dock.ini", Lines(linuxSide.dock), Lines(wineSide.dock), differences);
    CompareLines("journal", linuxSide.journal, wineSide.journal, differences);
    CompareLines("registry.ini", Lines(linuxSide.registry), Lines(wineSide.registry), differences);
    return differences;
}

} // namespace winepc
