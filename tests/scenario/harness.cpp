/*
 * Gives each test a temporary folder holding a simulated PC and a firmware package, both built by
 * the zentor-sim tool, and runs programs as forked children with that PC's environment. A run's
 * results come from its pipes or output files, its process status, and the lines it added to the
 * PC's journal.log. SetUp must come first, because MakePc, MakePackage and every run use the paths
 * it sets. Each run records the journal's length before it starts, so Collect reads only the lines
 * that run wrote. A run begun with Start or StartIn stays alive until Finish closes its input and
 * reaps it.
 */
#include "harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

namespace scenario {

fs::path BinDir() {
    return fs::path(ZENTOR_BIN_DIR) / "bin";
}

void Sim::SetUp() {
    // mkdtemp fills in the XXXXXX in place and returns null on failure; the assertion then ends
    // SetUp with base left empty.
    char pattern[] = "/tmp/zentor-scenario-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    base = pattern;
    pc = base / "pc";
    pkg = base / "pkg";
}

void Sim::TearDown() {
    // The folder is removed only when the test passed; the error_code keeps a failing removal from
    // throwing.
    if (!HasFailure()) {
        std::error_code ec;
        fs::remove_all(base, ec);
    } else {
        std::cerr << "kept for inspection: " << base << "\n";
    }
}

void Sim::MakePc(bool withDock) {
    std::vector<std::string> args = {"new-pc", pc.string()};
    if (!withDock)
        args.push_back("--no-dock");
    const RunResult r = SimCmd(args);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
}

void Sim::MakePackage(const std::vector<std::string>& versions) {
    std::vector<std::string> args = {"new-package", pkg.string()};
    args.insert(args.end(), versions.begin(), versions.end());
    const RunResult r = SimCmd(args);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
}

RunResult Sim::SimCmd(const std::vector<std::string>& args) {
    // Every sim command names the PC with --pc except new-pc, which takes the PC's path as its own
    // argument.
    std::vector<std::string> full = {"--pc", pc.string()};
    if (!args.empty() && args[0] == "new-pc")
        full.clear();
    full.insert(full.end(), args.begin(), args.end());
    return RunIn(base, BinDir() / "zentor-sim", full);
}

RunResult Sim::Run(const std::vector<std::string>& args, const std::string& input,
                   const std::string& program) {
    return RunIn(pkg, pkg / program, args, input);
}

namespace {

// One read of at most 4096 bytes. A read that adds nothing (end of file or error) is how RunIn
// tells that the pipe has closed.
void Drain(int fd, std::string& into) {
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0)
        into.append(buffer, static_cast<size_t>(n));
}

} // namespace

// Runs only in the child after fork, so chdir and setenv leave the test process alone. A failed
// chdir exits with 127, the same status as a failed exec.
void Sim::EnterChild(const fs::path& cwd) const {
    if (chdir(cwd.c_str()) != 0)
        _exit(127);
    setenv("ZENTOR_SIM_ROOT", pc.c_str(), 1);
    setenv("ZENTOR_SIM_TIME_SCALE", timeScale.c_str(), 1);
    // These are set after the two fixed variables, so extraEnv can override them.
    for (const auto& [key, value] : extraEnv)
        setenv(key.c_str(), value.c_str(), 1);
}

void Sim::ExecChild(const fs::path& cwd, const fs::path& exe, const std::vector<std::string>& args) const {
    EnterChild(cwd);
    ExecProgram(exe, args);
}

void ExecProgram(const fs::path& exe, const std::vector<std::string>& args) {
    // argv[0] is the program's path. The strings in words must outlive execvp, because argv points
    // into them.
    std::vector<std::string> words = {exe.string()};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    execvp(exe.c_str(), argv.data()); // a bare name from PATH, a path as it is
    // _exit rather than exit, so the child does not run the parent's atexit handlers or flush
    // stdio buffers it copied from the parent.
    _exit(127);
}

RunResult Sim::RunIn(const fs::path& cwd, const fs::path& exe, const std::vector<std::string>& args,
                     const std::string& input) {
    RunResult result;
    // Taken before the fork, so Collect looks only at journal lines this run added.
    const size_t journalBefore = Journal().size();
    int outPipe[2], errPipe[2], inPipe[2];
    // O_CLOEXEC keeps the original pipe ends out of the program; dup2 clears the flag on 0, 1 and
    // 2, so only those stay open in it. If pipe creation fails, the result keeps status -1.
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0 || pipe2(inPipe, O_CLOEXEC) != 0)
        return result;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(inPipe[0], 0);
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        ExecChild(cwd, exe, args);
    }
    // The parent must close its copies of the write ends, or reading would never reach end of
    // file. Closing inPipe[1] after the input is written gives the child end of file on standard
    // input.
    close(outPipe[1]);
    close(errPipe[1]);
    close(inPipe[0]);
    if (!input.empty()) {
        ssize_t written = write(inPipe[1], input.data(), input.size());
        (void)written;
    }
    close(inPipe[1]);
    // Polling both pipes together means a child that fills one pipe cannot stall while the parent
    // waits on the other. If two minutes pass with no output, or poll fails, reading stops, but
    // Collect still waits for the child.
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    int open = 2;
    while (open > 0) {
        if (poll(fds, 2, 120000) <= 0)
            break;
        for (auto& p : fds) {
            // POLLHUP is included because a closed pipe may report only a hang-up.
            if (p.fd >= 0 && (p.revents & (POLLIN | POLLHUP))) {
                std::string& into = p.fd == outPipe[0] ? result.out : result.err;
                const size_t before = into.size();
                Drain(p.fd, into);
                if (into.size() == before) {
                    close(p.fd);
                    p.fd = -1;
                    --open;
                }
            }
        }
    }
    for (auto& p : fds)
        if (p.fd >= 0)
            close(p.fd);
    return Collect(pid, journalBefore, exe.filename().string(), result);
}

RunResult Sim::Collect(int pid, size_t journalBefore, const std::string& program, RunResult result) {
    int status = 0;
    waitpid(pid, &status, 0);
    // A normal exit gives 0 to 255; a signal gives 128 plus its number, so SIGKILL (9) gives 137.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.exitCode = static_cast<uint32_t>(result.status);
    const std::vector<std::string> journal = Journal();
    // A journal line carrying the full 32-bit code overrides the 8-bit status, and the last such
    // line wins. For example, "Halvet: exit code=0xFFFFFFFF" gives exitCode 0xFFFFFFFF while
    // status is 255. stoul stops at the first character that is not a hex digit.
    const std::string marker = program + ": exit code=0x";
    for (size_t i = journalBefore; i < journal.size(); ++i) {
        const size_t at = journal[i].find(marker);
        if (at != std::string::npos) {
            result.exitCode =
                static_cast<uint32_t>(std::stoul(journal[i].substr(at + marker.size()), nullptr, 16));
            result.journalled = true;
        }
    }
    return result;
}

Sim::Background Sim::Start(const std::vector<std::string>& args, const std::string& program) {
    return StartIn(pkg, pkg / program, args);
}

Sim::Background Sim::StartIn(const fs::path& cwd, const fs::path& exe, const std::vector<std::string>& args) {
    Background run;
    run.program = exe.filename().string();
    run.journalBefore = Journal().size();
    // Output goes to files rather than pipes, because nobody reads it while the test goes on. The
    // names come from rand() under base, and the error file is the output path plus ".err".
    run.out = base / ("bg-" + std::to_string(rand()) + ".out");
    run.err = run.out;
    run.err += ".err";
    int inPipe[2];
    if (pipe2(inPipe, O_CLOEXEC) != 0)
        return run;
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(run.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(run.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(inPipe[0], 0);
        dup2(out, 1);
        dup2(err, 2);
        ExecChild(cwd, exe, args);
    }
    close(inPipe[0]);
    run.pid = pid;
    // The parent keeps the write end of the child's standard input, so the child sees end of file
    // only when Finish closes it.
    run.input = inPipe[1];
    return run;
}

RunResult Sim::RunWithClosedOutput(const std::vector<std::string>& args) {
    const size_t journalBefore = Journal().size();
    int outPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0)
        return {};
    // The read end is closed before the fork, so the child's standard output is a pipe with no
    // reader and its writes fail with EPIPE or SIGPIPE.
    close(outPipe[0]);
    const fs::path exe = pkg / "Zentor_FwUpdate";
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(outPipe[1], 1);
        dup2(null, 2);
        ExecChild(pkg, exe, args);
    }
    close(outPipe[1]);
    return Collect(pid, journalBefore, exe.filename().string(), RunResult());
}

RunResult Sim::Finish(Background& run, const std::string& input) {
    RunResult result;
    // A pid of zero or less means the start failed or Finish already ran; the default result with
    // status -1 comes back.
    if (run.pid <= 0)
        return result;
    if (!input.empty()) {
        const ssize_t written = write(run.input, input.data(), input.size());
        (void)written;
    }
    close(run.input);
    result = Collect(run.pid, run.journalBefore, run.program, result);
    // Resetting the pid makes a second Finish return at once. The output files are read only after
    // the child has been reaped, so they are complete.
    run.pid = -1;
    result.out = ReadFile(run.out);
    result.err = ReadFile(run.err);
    return result;
}

std::string Sim::ReadFile(const fs::path& file) {
    // A file that cannot be opened reads as an empty string. SetConfig and SetMachine rely on this
    // to create a file that does not exist yet.
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void Sim::WriteFile(const fs::path& file, const std::string& bytes) {
    // Missing parent folders are created, and any earlier content is replaced.
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

namespace {

// Sets key in section of an INI text, adding what is missing (enough for test set-up).
std::string IniSet(std::string text, const std::string& section, const std::string& key,
                   const std::string& value) {
    const std::string head = "[" + section + "]";
    // Sections match without regard to case, as the profile reader matches them.
    const auto lower = [](std::string t) {
        for (char& c : t)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return t;
    };
    // This finds the first case-insensitive occurrence of the header anywhere in the text, not
    // only at the start of a line.
    size_t at = lower(text).find(lower(head));
    if (at == std::string::npos) {
        if (!text.empty() && text.back() != '\n')
            text += "\r\n";
        // An empty text becomes "[S]\r\nk=v\r\n".
        return text + head + "\r\n" + key + "=" + value + "\r\n";
    }
    size_t lineStart = text.find('\n', at);
    lineStart = lineStart == std::string::npos ? text.size() : lineStart + 1;
    // The search starts at the header's own newline so that an empty section is handled. For
    // "[A]\r\n[B]", lineStart is 5, the match is at 4, end is 5, and the key goes in before "[B]".
    size_t end = text.find("\n[", lineStart - 1);
    end = end == std::string::npos ? text.size() : end + 1;
    for (size_t pos = lineStart; pos < end;) {
        size_t eol = text.find('\n', pos);
        eol = eol == std::string::npos ? text.size() : eol;
        std::string line = text.substr(pos, eol - pos);
        // The key matches only as "key=" at the start of a line, case-sensitively and with no
        // spaces around the sign.
        if (line.rfind(key + "=", 0) == 0) {
            const size_t cr = line.size() && line.back() == '\r' ? 1 : 0;
            // The trailing CR is kept, so the line ending stays the same.
            text.replace(pos, line.size() - cr, key + "=" + value);
            return text;
        }
        pos = eol + 1;
    }
    // A missing key is added as the section's last line, just before the next header.
    text.insert(end, key + "=" + value + "\r\n");
    return text;
}

} // namespace

void Sim::SetConfig(const std::string& section, const std::string& key, const std::string& value) {
    const fs::path file = pkg / "config.ini";
    WriteFile(file, IniSet(ReadFile(file), section, key, value));
}

void Sim::SetMachine(const std::string& section, const std::string& key, const std::string& value) {
    const fs::path file = pc / "machine.ini";
    WriteFile(file, IniSet(ReadFile(file), section, key, value));
}

void Sim::RemoveMachineSection(const std::string& section) {
    const fs::path file = pc / "machine.ini";
    std::string text = ReadFile(file);
    // Unlike IniSet, this matches the header case-sensitively. It erases from the header up to the
    // start of the next header line, or to the end of the file.
    const size_t at = text.find("[" + section + "]");
    if (at == std::string::npos)
        return;
    size_t end = text.find("\n[", at);
    end = end == std::string::npos ? text.size() : end + 1;
    text.erase(at, end - at);
    WriteFile(file, text);
}

void Sim::DockSet(const std::vector<std::string>& assignments) {
    std::vector<std::string> args = {"dock", "set"};
    args.insert(args.end(), assignments.begin(), assignments.end());
    const RunResult r = SimCmd(args);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
}

std::vector<LogRecord> Sim::LogRecords(const fs::path& file) const {
    const std::string bytes = ReadFile(file);
    std::u32string text;
    // The first two bytes are skipped, where a UTF-16LE file keeps its byte order mark. Each
    // following byte pair is one little-endian code unit, and an odd last byte is dropped.
    // Surrogate pairs are not combined, and any code unit of 0x80 or more becomes '?'.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
        text += static_cast<char32_t>(static_cast<unsigned char>(bytes[i]) |
                                      (static_cast<unsigned char>(bytes[i + 1]) << 8));
    std::string narrow;
    for (char32_t c : text)
        narrow += c < 0x80 ? static_cast<char>(c) : '?';
    // A record is CR LF and a time stamp; a CR LF inside a message is not followed by one.
    const auto startsRecord = [&narrow](size_t at) {
        // The 21-character stamp follows the pattern "dddd/dd/dd dd:dd:dd :", for example
        // "2020/03/04 09:05:07 :". A record counts only after a CR LF, so text before the first CR
        // LF is never read as a record.
        if (narrow.compare(at, 2, "\r\n") != 0 || at + 2 + 21 > narrow.size())
            return false;
        const std::string stamp = narrow.substr(at + 2, 21);
        for (size_t i = 0; i < stamp.size(); ++i) {
            const char c = stamp[i];
            const bool digit = c >= '0' && c <= '9';
            const char expected = i == 4 || i == 7                ? '/'
                                  : i == 10 || i == 19            ? ' '
                                  : i == 13 || i == 16 || i == 20 ? ':'
                                                                  : 'd';
            if (expected == 'd' ? !digit : c != expected)
                return false;
        }
        return true;
    };
    std::vector<LogRecord> records;
    for (size_t pos = 0; pos < narrow.size(); ++pos) {
        if (!startsRecord(pos))
            continue;
        size_t next = pos + 2;
        while (next < narrow.size() && !startsRecord(next))
            ++next;
        const std::string record = narrow.substr(pos + 2, next - pos - 2);
        // The stamp is the first 19 characters and the message starts after " :". A message runs
        // up to the next record's CR LF, so any CR LF inside it stays.
        records.push_back({record.substr(0, 19), record.substr(21)});
        // Set one short because the loop's ++pos then lands on the next record.
        pos = next - 1;
    }
    return records;
}

std::vector<std::string> Sim::LogMessages(const fs::path& file) const {
    std::vector<std::string> messages;
    for (const LogRecord& r : LogRecords(file))
        messages.push_back(r.message);
    return messages;
}

std::vector<std::string> Sim::Journal() const {
    std::vector<std::string> lines;
    // Lines are split on '\n' only, so a CR stays at the end of a line that has one.
    std::istringstream in(ReadFile(pc / "journal.log"));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> Sim::JournalTexts(size_t from) const {
    std::vector<std::string> texts;
    const std::vector<std::string> all = Journal();
    for (size_t i = from; i < all.size(); ++i)
        texts.push_back(all[i].size() > 24 ? all[i].substr(24) : all[i]);
    return texts;
}

std::vector<fs::path> Sim::FilesEndingWith(const fs::path& folder, const std::string& suffix) const {
    std::vector<fs::path> found;
    std::error_code ec;
    // Through ec, a missing folder gives no entries instead of throwing.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() >= suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            found.push_back(entry.path());
    }
    // The per-dock names carry their time stamp, so in name order the newest comes last.
    std::sort(found.begin(), found.end());
    return found;
}

int Find(const std::vector<std::string>& messages, const std::string& text, int from) {
    // A negative from is treated as 0.
    for (size_t i = static_cast<size_t>(from < 0 ? 0 : from); i < messages.size(); ++i)
        if (messages[i].find(text) != std::string::npos)
            return static_cast<int>(i);
    return -1;
}

// Counts messages that contain text at least once, not the number of times it occurs.
int Count(const std::vector<std::string>& messages, const std::string& text) {
    int n = 0;
    for (const auto& m : messages)
        if (m.find(text) != std::string::npos)
            ++n;
    return n;
}

} // namespace scenario
