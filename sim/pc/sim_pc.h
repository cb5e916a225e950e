#pragma once
// The simulated PC behind the Linux platform layer: a folder (ZENTOR_SIM_ROOT) that stands for the
// Windows PC, with drive_c/, machine.ini (the hardware) and journal.log (what was done to it).
// Also used by the simulator's own programs in sim/.
#include <string>
#include <string_view>

namespace plat::sim {

// Host path of the simulated PC (ZENTOR_SIM_ROOT, or the documented default), without trailing slash.
std::string Root();
std::string DriveC();      // Root() + "/drive_c"
std::string MachineIni();  // Root() + "/machine.ini"
std::string JournalPath(); // Root() + "/journal.log"

// ZENTOR_SIM_TIME_SCALE: how many times faster sleeps and the tick count run (at least 1).
double TimeScale();

// Appends one time-stamped line naming the running program to the journal, in one write.
void Journal(std::string_view text);
// The same for another program, which a test program reports for.
void JournalAs(std::string_view program, std::string_view text);

// The running program's file name (for the journal).
std::string ProgramName();
// Journals this process's lines under another name from now on: the stand-in DLLs inside the
// updater under Wine journal under the name the Linux package gives it.
void SetProgramName(std::string name);

} // namespace plat::sim
