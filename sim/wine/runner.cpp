// zentor-run: starts one program of the Windows PC under Wine as a script on Windows starts it, and
// reports what the Linux simulated PC reports for its programs. Wine hands a Linux shell only the
// low 8 bits of an exit code; this Windows parent sees all 32 and journals them, so the journals of
// both platforms compare.
//
//   zentor-run [--bits 16|32] [--kill-on TEXT] PROGRAM [ARGUMENT...]
//   zentor-run --sync
//   zentor-run --hold-desktop
//
// Before the start it brings the prefix in line with the simulated PC named by ZENTOR_SIM_ROOT: the
// devices of machine.ini as registry device keys, and registry.ini's trees (registry_sync.h). The
// program (a Windows path, or a host path such as /tmp/pkg/Zentor_FwUpdate.exe) is started in the
// current folder with the runner's standard handles, under the command line "<name> <arguments>"
// where <name> is its file name without ".exe", as the Linux scenario tests start the package's
// programs. When it ends, the journal gets "<name>: exit code=0x%04X" (--bits 16, a program whose
// results are 16-bit codes, like the updater) or 0x%08X, and registry.ini takes the prefix's trees.
// A session end the program asks for (the updater's restart) is refused, so that the prefix lives
// on, and journalled as the Linux platform layer journals a restart, "<name>: restart requested",
// before the exit-code line (session_end.h).
// --kill-on ends the program (TerminateProcess) as soon as a journal line written after its start
// contains TEXT; a killed program leaves no exit-code line, as a killed one on Linux.
//
// --hold-desktop keeps Wine's desktop up until the prefix's server ends (scripts/wine-pc.sh starts
// it once): Wine ends its desktop process some seconds after the last program that used it, and
// starting it again costs each later program up to ten seconds (its shell waits for an RPC service
// that does not come up in a prefix without a session).
//
// The runner's own exit code is the program's, cut to what Wine passes on; 255 when it was killed;
// 2 when it could not be started (the reason on standard error).
#include "platform/format.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/win32/unique_handle.h"
#include "sim/pc/host.h"
#include "sim/pc/machine_ini.h"
#include "sim/pc/sim_pc.h"
#include "sim/pc/state_file.h"
#include "sim/wine/linux_name.h"
#include "sim/wine/registry_sync.h"
#include "sim/wine/session_end.h"

#include <cstdio>
#include <string>
#include <vector>
#include <windows.h>

namespace {

constexpr uint32_t kKilled = 255;
constexpr uint32_t kNotStarted = 2;

// One word of a command line as the C runtime splits it back: quoted when it holds blanks or
// quotes, with backslashes before a quote doubled.
std::wstring Quote(const std::wstring& word) {
    if (!word.empty() && word.find_first_of(L" \t\"") == std::wstring::npos)
        return word;
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (const wchar_t c : word) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

// Devices first, under the PC's lock, then the registry's trees.
void SyncPrefix() {
    {
        const plat::sim::PcLock lock;
        plat::sim::MachineChanged(plat::sim::MachineText());
    }
    zsim::wine::RegistryToPrefix();
}

uint64_t JournalSize() {
    const auto bytes = plat::host::ReadHostFile(plat::sim::JournalPath());
    return bytes ? bytes->size() : 0;
}

bool JournalHasSince(uint64_t from, const std::string& text) {
    const auto bytes = plat::host::ReadHostFile(plat::sim::JournalPath());
    return bytes && bytes->size() > from && bytes->find(text, static_cast<size_t>(from)) != std::string::npos;
}

int RunnerMain(int argc, wchar_t** argv) {
    std::vector<std::wstring> args(argv + 1, argv + argc);
    int bits = 32;
    std::string killOn;
    size_t i = 0;
    for (; i < args.size(); ++i) {
        if (args[i] == L"--sync" && args.size() == 1) {
            SyncPrefix();
            return 0;
        }
        if (args[i] == L"--hold-desktop" && args.size() == 1) {
            ::GetDesktopWindow(); // attaches this process to the desktop, starting it when needed
            ::Sleep(INFINITE);
        }
        if (args[i] == L"--bits" && i + 1 < args.size())
            bits = args[++i] == L"16" ? 16 : 32;
        else if (args[i] == L"--kill-on" && i + 1 < args.size())
            killOn = plat::ToUtf8(args[++i]);
        else
            break;
    }
    if (i >= args.size()) {
        std::fputs("usage: zentor-run [--bits 16|32] [--kill-on TEXT] PROGRAM [ARGUMENT...] | --sync | "
                   "--hold-desktop\n",
                   stderr);
        return kNotStarted;
    }
    const std::wstring program = plat::FromUtf8(plat::host::AbsoluteHostPath(plat::ToUtf8(args[i])));
    const std::wstring name = plat::FromUtf8(zsim::wine::LinuxName(plat::ToUtf8(program)));
    std::wstring line = Quote(name);
    for (size_t a = i + 1; a < args.size(); ++a)
        line += L" " + Quote(args[a]);

    SyncPrefix();
    if (!zsim::wine::WatchSessionEnd())
        std::fputs("zentor-run: no window for the end of the session; a restart would end the prefix\n",
                   stderr);
    // The program gets our standard handles, whatever they are (Wine's console, pipes, files).
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    for (auto [which, slot] :
         {std::pair{STD_INPUT_HANDLE, &startup.hStdInput}, std::pair{STD_OUTPUT_HANDLE, &startup.hStdOutput},
          std::pair{STD_ERROR_HANDLE, &startup.hStdError}}) {
        *slot = ::GetStdHandle(which);
        ::SetHandleInformation(*slot, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    }
    std::vector<wchar_t> buffer(line.begin(), line.end());
    buffer.push_back(L'\0');
    const uint64_t journalAtStart = JournalSize();
    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(program.c_str(), buffer.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                          &startup, &info)) {
        std::fprintf(stderr, "zentor-run: cannot start %s (error %lu)\n", plat::ToUtf8(program).c_str(),
                     ::GetLastError());
        return kNotStarted;
    }
    const plat::win::UniqueHandle process(info.hProcess);
    const plat::win::UniqueHandle thread(info.hThread);

    bool killed = false;
    while (::WaitForSingleObject(process.Get(), killOn.empty() ? INFINITE : 10) == WAIT_TIMEOUT) {
        if (JournalHasSince(journalAtStart, killOn)) {
            ::TerminateProcess(process.Get(), kKilled);
            ::WaitForSingleObject(process.Get(), INFINITE);
            std::fprintf(stderr, "zentor-run: killed at \"%s\"\n", killOn.c_str());
            killed = true;
            break;
        }
    }
    DWORD code = 0;
    ::GetExitCodeProcess(process.Get(), &code);
    if (!killed && zsim::wine::SessionEndAsked())
        plat::sim::JournalAs(plat::ToUtf8(name), "restart requested");
    if (!killed)
        plat::sim::JournalAs(plat::ToUtf8(name),
                             FmtA("exit code=0x%0*X", bits / 4, static_cast<uint32_t>(code)));
    if (!zsim::wine::RegistryFromPrefix())
        std::fputs("zentor-run: cannot write registry.ini\n", stderr);
    return static_cast<int>(killed ? kKilled : code & 0xFF);
}

} // namespace

int main(int argc, char** argv) {
    return plat::RunWideMain(argc, argv, RunnerMain);
}
