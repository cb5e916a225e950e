#pragma once
// What a scenario leaves, in a form that compares between the Linux simulated PC and the Windows PC
// under Wine: exit codes, console text, debug-log messages, the dock's end state, the journal's
// device, power, registry and restart actions, and the registry's end state. The differences that
// are by design (docs/windows.md, "Where the Windows PC differs from the Linux one") are named
// rewrites applied before the comparison; any other difference is a fault.
#include <cstdint>
#include <string>
#include <vector>

namespace winepc {

struct Outcome {
    std::vector<uint32_t> exitCodes;  // one per step
    std::vector<std::string> console; // one per step: standard output and error
    std::vector<std::string> log;     // debug-log messages (without their times) of every step
    std::string dock;                 // dock.ini
    std::vector<std::string> journal; // "<program>: <text>" lines, without their times
    std::string registry;             // registry.ini
};

// The folders of one side's scenario as its programs write them, each replaced by a name of its own
// so that both sides read alike ("<PKG>", "<PC>", "<TEMP>").
struct Places {
    std::vector<std::pair<std::string, std::string>> forms; // text, placeholder
};

// Both sides' outcomes after the by-design rewrites, compared: one line per difference, empty when
// they agree.
std::vector<std::string> Compare(Outcome linuxSide, Outcome wineSide, const Places& linuxPlaces,
                                 const Places& winePlaces);

// The journal's actions: devices, power, registry, restart and exit codes.
bool IsAction(const std::string& line);

} // namespace winepc
