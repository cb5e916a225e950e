// A full update of the emulated dock: the wall time beside what the update must take anyway (the
// prescribed waits and the tools' own run times), so that the program's own overhead shows.
// Usage: full_update_bench [time scale, default 20]
// Needs zentor-sim, zentor-dock-tool and Zentor_FwUpdate beside it (the build's bin/ folder).
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Starts words[0] by its path, since execv does no PATH search, in cwd with stdin and stdout on
// /dev/null and stderr kept. It returns the exit status, -1 after a signal, and 127 when chdir or
// exec failed in the child.
int RunProgram(const fs::path& cwd, const std::vector<std::string>& words) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(cwd.c_str()) != 0)
            _exit(127);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        std::vector<char*> argv;
        for (const auto& w : words)
            argv.push_back(const_cast<char*>(w.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Milliseconds of the day from a journal line "YYYY/MM/DD HH:MM:SS.mmm ...".
long StampMs(const std::string& line) {
    // Too short a line counts as 0; 10:02:03.456 gives ((10*60+2)*60+3)*1000+456 = 36123456.
    if (line.size() < 23)
        return 0;
    const long h = std::stol(line.substr(11, 2)), m = std::stol(line.substr(14, 2)),
               s = std::stol(line.substr(17, 2));
    return ((h * 60 + m) * 60 + s) * 1000 + std::stol(line.substr(20, 3));
}

// The debug log's messages (UTF-16LE, ASCII content).
std::vector<std::string> LogMessages(const fs::path& file) {
    const std::string bytes = ReadAll(file);
    std::string text;
    // The first two bytes, the byte-order mark, are skipped; each later pair yields its low byte
    // when the high byte is 0, else '?'.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
        text += bytes[i + 1] == 0 ? bytes[i] : '?';
    std::vector<std::string> messages;
    size_t pos = 0;
    // A message starts at each CR LF followed by "20", the start of a stamp, and runs from 23
    // characters past the CR to the next such CR or the text's end; text before the first CR LF is
    // not taken.
    while ((pos = text.find("\r\n20", pos)) != std::string::npos) {
        const size_t next = text.find("\r\n20", pos + 2);
        messages.push_back(
            text.substr(pos + 23, next == std::string::npos ? std::string::npos : next - pos - 23));
        pos += 2;
    }
    return messages;
}

} // namespace

int main(int argc, char** argv) {
    const double scale = argc > 1 ? std::atof(argv[1]) : 20.0;
    // The benchmark's own folder, found through Linux's /proc/self/exe, is where the other
    // programs are looked for.
    const fs::path bin = fs::canonical("/proc/self/exe").parent_path();
    char pattern[] = "/tmp/zentor-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return 1;
    const fs::path base = pattern, pc = base / "pc", pkg = base / "pkg";
    const std::string sim = (bin / "zentor-sim").string();
    // When either step fails, the temporary folder is left behind.
    if (RunProgram(base, {sim, "new-pc", pc.string()}) != 0 ||
        RunProgram(base, {sim, "--pc", pc.string(), "new-package", pkg.string()}) != 0) {
        std::fprintf(stderr, "cannot make the simulated PC and package (is zentor-sim built?)\n");
        return 1;
    }
    // The updater started below inherits these variables.
    setenv("ZENTOR_SIM_ROOT", pc.c_str(), 1);
    setenv("ZENTOR_SIM_TIME_SCALE", std::to_string(scale).c_str(), 1);

    // Lines already in the journal are counted, so that only the lines the update adds are read
    // below.
    const size_t journalBefore = [&] {
        std::istringstream in(ReadAll(pc / "journal.log"));
        size_t n = 0;
        for (std::string line; std::getline(in, line);)
            ++n;
        return n;
    }();
    const auto start = std::chrono::steady_clock::now();
    const int status = RunProgram(pkg, {(pkg / "Zentor_FwUpdate").string(), "/u", "/s"});
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    // The tools' own run times, from their "started" and "exit code" journal lines.
    std::map<std::string, long> started;
    double toolSeconds = 0;
    int toolRuns = 0;
    std::istringstream journal(ReadAll(pc / "journal.log"));
    size_t index = 0;
    // A line is a 23-character stamp, a space, then "program: text", which puts the program name
    // at column 24; the updater's own lines are skipped.
    for (std::string line; std::getline(journal, line); ++index) {
        if (index < journalBefore || line.find("Zentor_FwUpdate:") != std::string::npos)
            continue;
        const size_t colon = line.find(": ", 24);
        if (colon == std::string::npos)
            continue;
        const std::string program = line.substr(24, colon - 24);
        const std::string text = line.substr(colon + 2);
        // A start line pairs with that program's next exit line: a start at 10:00:01.000 and an
        // exit at 10:00:03.500 add 2.5 s. An exit without a start is ignored, and erase lets the
        // next run pair afresh.
        if (text.rfind("started", 0) == 0) {
            started[program] = StampMs(line);
        } else if (text.rfind("exit code=", 0) == 0 && started.count(program)) {
            toolSeconds += (StampMs(line) - started[program]) / 1000.0;
            started.erase(program);
            ++toolRuns;
        }
    }

    // The waits the updater prescribes, in PC seconds, from its debug log.
    double waitPcSeconds = 0;
    for (const auto& entry : fs::directory_iterator(pkg)) {
        const std::string name = entry.path().filename().string();
        if (name.find("_UPDATE.log") == std::string::npos && name != "debug.log")
            continue;
        for (const auto& m : LogMessages(entry.path())) {
            // Each message kind adds a fixed number of PC seconds; "Wait 15 seconds" adds the 15
            // that atoi reads after "Wait ".
            if (m.rfind("Wait ", 0) == 0 && m.find(" seconds") != std::string::npos)
                waitPcSeconds += std::atoi(m.c_str() + 5);
            else if (m == "|   ReLoadVIADriver()")
                waitPcSeconds += 15;
            else if (m.find(" not exist, retry=") != std::string::npos)
                waitPcSeconds += 0.2;
            else if (m == "Pull down BC_CTL...")
                waitPcSeconds += 1;
            else if (m == "---checkHubSpeed to make sure filter driver")
                waitPcSeconds += 0.5;
        }
    }
    // At scale 20, 300 PC seconds are 15 real seconds.
    const double waitSeconds = waitPcSeconds / scale;
    const double needed = waitSeconds + toolSeconds;
    std::printf("full update of the emulated dock, time scale %.0f, exit status %d\n", scale, status);
    std::printf("%-44s %10.3f s\n", "wall time", wall);
    std::printf("%-44s %10.3f s  (%.0f PC seconds)\n", "prescribed waits", waitSeconds, waitPcSeconds);
    std::printf("%-44s %10.3f s  (%d runs)\n", "tools' own run times", toolSeconds, toolRuns);
    // With nothing needed the share shows 0 rather than dividing by zero.
    std::printf("%-44s %10.3f s  = %.2f%%\n", "overhead (wall - waits - tools)", wall - needed,
                needed > 0 ? 100.0 * (wall - needed) / needed : 0.0);
    fs::remove_all(base);
    return 0;
}
