#pragma once
// One trial: a fresh simulated PC and package, one fault, the update, a follow-up run where the
// fault calls for one, and the checks.
#include "sim/campaign/fault_kinds.h"
#include "sim/campaign/pc_checks.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zcamp {

struct CampaignSetup {
    std::string binDir;  // the build's bin/ folder: zentor-sim and the programs it copies
    std::string workDir; // trials make their folders below it
    double timeScale = 1000;
    bool verbose = false;          // tell every step on standard output
    bool keep = false;             // keep the trial's folder
    std::optional<FaultKind> only; // every trial draws a fault of this kind
};

struct TrialResult {
    uint64_t seed = 0;
    std::string command;
    Fault fault;
    std::string exitCodes; // for people: "0x8041", "killed, then 0x0000"
    bool struck = true;    // false when the run ended before the fault's moment came
    // A run killed at the limit that a tool ending with 259 made long by design (not a hang).
    bool longByDesign = false;
    std::vector<std::string> notes;
    std::vector<Problem> problems;
    std::string folder;
};

TrialResult RunTrial(uint64_t seed, const CampaignSetup& setup);

} // namespace zcamp
