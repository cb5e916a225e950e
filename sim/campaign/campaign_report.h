#pragma once
// The campaign's printed record: one line per trial, the table of fault kinds against outcomes,
// and the failed checks of every trial that had some.
#include "sim/campaign/trial.h"

#include <cstdio>
#include <vector>

namespace zcamp {

void PrintTrialLines(const std::vector<TrialResult>& results, std::FILE* out);
void PrintTable(const std::vector<TrialResult>& results, std::FILE* out);
void PrintProblems(const std::vector<TrialResult>& results, std::FILE* out);

} // namespace zcamp
