// How quickly ExecAndWait notices a tool's end, and how much processor time it spends waiting.
// Usage: exec_wait_bench [tool seconds, default 3] [runs, default 3]
#include "shared/program_paths.h"
#include "shared/run_options.h"
#include "tools/exec_and_wait.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// Processor time this process has used so far, user plus system, in seconds: 1 s 200000 us user
// and 0 s 300000 us system give 1.5.
double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    // atoi gives 0 for a word that is not a number; with runs at 0 only the header lines are
    // printed.
    const int toolSeconds = argc > 1 ? std::atoi(argv[1]) : 3;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    // mkdtemp replaces the XXXXXX in place, so the pattern must be a writable array.
    char pattern[] = "/tmp/zentor-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return 1;
    const fs::path root = pattern;
    fs::create_directories(root / "drive_c" / "Windows" / "System32");
    fs::create_directories(root / "drive_c" / "tools");
    // A tool that does nothing but run for the given time.
    fs::copy_file("/bin/sleep", root / "drive_c" / "tools" / "sleeper.exe");
    setenv("ZENTOR_SIM_ROOT", root.c_str(), 1);
    setenv("ZENTOR_SIM_TIME_SCALE", "1", 1);
    chdir((root / "drive_c" / "tools").c_str());
    // The program folder is given in Windows form as C:\tools, while the working folder is
    // drive_c/tools under the root.
    ProgramPaths.programFolder = L"C:\\tools";
    ProgramPaths.configPath = L"C:\\tools\\config.ini";
    RunOptions.gui = false;
    RunOptions.silent = true;
    RunOptions.mode = RunMode::ServiceCheck;

    std::printf("tool run time %d s, %d runs\n", toolSeconds, runs);
    std::printf("%-6s %-14s %-16s %-14s\n", "run", "wall [s]", "end delay [ms]", "cpu [% core]");
    for (int run = 1; run <= runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = CpuSeconds();
        // Each run starts the copied sleep program with the tool seconds as its argument, and
        // passes toolSeconds + 5 as ExecAndWait's second argument.
        const uint16_t code =
            ExecAndWait(L"sleeper.exe " + std::to_wstring(toolSeconds), toolSeconds + 5, false);
        const double cpu = CpuSeconds() - cpuStart;
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // A 3.012 s run with 0.03 s of processor time shows an end delay of 12.0 ms and about 1
        // percent of one core.
        std::printf("%-6d %-14.3f %-16.1f %-14.3f%s\n", run, wall, (wall - toolSeconds) * 1000.0,
                    100.0 * cpu / wall, code == 0 ? "" : "  (tool failed)");
    }
    std::printf("end delay = wall time - tool run time (includes starting the tool and the debug log)\n");
    // The whole temporary tree goes, the copied tool included.
    fs::remove_all(root);
    return 0;
}
