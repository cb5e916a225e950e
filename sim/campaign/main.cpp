// zentor-campaign: runs many updates, each in a fresh simulated PC with one random fault, checks
// that the PC and the dock lost nothing, and prints what it tried and found.
#include "sim/campaign/campaign_report.h"
#include "sim/campaign/trial.h"

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* kUsage =
    "usage: zentor-campaign [--seed N] [--trials K] [--jobs J] [--time-scale S] [--work DIR] [--keep]\n"
    "                       [--kind NAME]\n"
    "       zentor-campaign --replay SEED [--kind NAME] [--time-scale S] [--work DIR]\n"
    "  --seed N        the first trial's seed (default 1); trial i has seed N+i\n"
    "  --trials K      number of trials (default 100)\n"
    "  --jobs J        trials run at the same time (1 or 2, default 2)\n"
    "  --time-scale S  ZENTOR_SIM_TIME_SCALE of the trials' PCs (default 1000)\n"
    "  --work DIR      folder for the trials' PCs (default a new folder in /tmp)\n"
    "  --keep          keep every trial's folder\n"
    "  --kind NAME     every trial gets a fault of that kind (a replay needs the same --kind);\n"
    "                  NAME is a kind of the table with dashes, e.g. updater-killed, dock-lost\n"
    "  --replay SEED   run that one trial, tell every step and keep its folder\n"
    "Exit code: 0 every check held, 1 some check failed, 2 bad usage.\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

// end != text rejects an empty value, and *end == '\0' rejects trailing characters such as in
// "10x".
bool Number(const char* text, unsigned long long& value) {
    char* end = nullptr;
    value = std::strtoull(text, &end, 10);
    return end && *end == '\0' && end != text;
}

// The running executable's folder, read from the /proc/self/exe link; "." when the link cannot be
// read. The simulator and the updater are looked for there.
std::string OwnFolder() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : self.parent_path().string();
}

} // namespace

int main(int argc, char** argv) {
    unsigned long long seed = 1, trials = 100, jobs = 2;
    bool replay = false;
    zcamp::CampaignSetup setup;
    setup.binDir = OwnFolder();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Every option except --keep takes a value, so any other option given last, without a
        // value, is bad usage.
        const bool hasValue = i + 1 < argc;
        unsigned long long n = 0;
        if (arg == "--keep") {
            setup.keep = true;
        } else if (!hasValue) {
            return Usage();
        } else if (arg == "--seed" && Number(argv[i + 1], n)) {
            seed = n;
            ++i;
        } else if (arg == "--trials" && Number(argv[i + 1], n) && n > 0) {
            trials = n;
            ++i;
        } else if (arg == "--jobs" && Number(argv[i + 1], n) && n >= 1 && n <= 2) {
            jobs = n;
            ++i;
        } else if (arg == "--replay" && Number(argv[i + 1], n)) {
            seed = n;
            trials = 1;
            replay = true;
            ++i;
        } else if (arg == "--time-scale" && Number(argv[i + 1], n) && n >= 1) {
            setup.timeScale = static_cast<double>(n);
            ++i;
        } else if (arg == "--kind") {
            // hasValue already guarantees a value here. The name must equal one kind's slug, such
            // as "dock-lost"; with no match setup.only stays empty and the run ends in usage.
            const std::string name = argv[++i];
            for (zcamp::FaultKind kind : zcamp::AllFaultKinds())
                if (zcamp::KindSlug(kind) == name)
                    setup.only = kind;
            if (!setup.only)
                return Usage();
        } else if (arg == "--work") {
            setup.workDir = argv[++i];
        } else {
            return Usage();
        }
    }
    // A replay always tells every step and keeps its folder, with or without --keep.
    if (replay)
        setup.verbose = setup.keep = true;
    if (!fs::exists(fs::path(setup.binDir) / "zentor-sim") ||
        !fs::exists(fs::path(setup.binDir) / "Zentor_FwUpdate")) {
        std::fprintf(stderr,
                     "zentor-campaign: zentor-sim and Zentor_FwUpdate must be built beside it in %s\n",
                     setup.binDir.c_str());
        return 2;
    }
    bool ownWork = false;
    // Only a folder made here is removed at the end, and only without --keep; a folder given with
    // --work is left in place.
    if (setup.workDir.empty()) {
        char pattern[] = "/tmp/zentor-campaign-XXXXXX";
        if (!::mkdtemp(pattern)) {
            std::perror("zentor-campaign: mkdtemp");
            return 2;
        }
        setup.workDir = pattern;
        ownWork = !setup.keep;
    }
    std::error_code ec;
    // Errors here are only collected in ec; a work folder that cannot be made shows up in the
    // trials themselves.
    setup.workDir = fs::absolute(setup.workDir, ec).string();
    fs::create_directories(setup.workDir, ec);

    // One slot per trial, written only by the thread that took that index, so results stay in seed
    // order whatever order the trials finish in.
    std::vector<zcamp::TrialResult> results(trials);
    std::atomic<unsigned long long> next{0};
    std::atomic<unsigned long long> done{0};
    const auto worker = [&] {
        // next++ hands each index to exactly one worker; each worker keeps taking indices until
        // the counter passes the number of trials.
        for (unsigned long long i = next++; i < trials; i = next++) {
            results[i] = zcamp::RunTrial(seed + i, setup);
            const unsigned long long finished = ++done;
            // Progress goes to stderr after every 50th trial and after the last, e.g. 50, 100 and
            // 120 for 120 trials.
            if (!replay && (finished % 50 == 0 || finished == trials))
                std::fprintf(stderr, "zentor-campaign: %llu of %llu trials done\n", finished, trials);
        }
    };
    std::vector<std::thread> threads;
    // Never more threads than trials, so a single trial or a replay runs on one thread.
    for (unsigned long long j = 0; j < jobs && j < trials; ++j)
        threads.emplace_back(worker);
    for (auto& t : threads)
        t.join();

    std::printf("zentor-campaign: seeds %llu to %llu, time scale %g\n\n", seed, seed + trials - 1,
                setup.timeScale);
    zcamp::PrintTrialLines(results, stdout);
    zcamp::PrintTable(results, stdout);
    zcamp::PrintProblems(results, stdout);
    if (replay)
        std::printf("\nThe trial's PC and package: %s\n", results[0].folder.c_str());
    if (ownWork)
        fs::remove_all(setup.workDir, ec);
    // Exit code 1 when any trial has a problem, else 0, as the usage text promises.
    for (const auto& r : results)
        if (!r.problems.empty())
            return 1;
    return 0;
}
