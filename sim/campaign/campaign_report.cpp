/*
 * Prints a simulation campaign's results in three ways: one line per trial, a table of counts per
 * fault kind with a total row, and the details of each trial that failed checks. A finding counts
 * at most once per trial, so two problems with the same finding add one to that column. Findings
 * follow the order of AllFindings and rows follow AllFaultKinds; kinds with no trials get no row.
 */
#include "sim/campaign/campaign_report.h"

#include <map>
#include <set>
#include <string>

namespace zcamp {
namespace {

std::string Outcome(const TrialResult& r) {
    // A trial with no problems reads as ok, and "long by design" wins over whether the fault
    // struck. Otherwise the distinct finding names are joined in first-seen order, so findings X,
    // Y, X give "X, Y".
    if (r.problems.empty() && r.longByDesign)
        return "ok (taken for hung: long by design)";
    if (r.problems.empty())
        return r.struck ? "ok" : "ok (the fault did not strike)";
    std::set<Finding> seen;
    std::string text;
    for (const Problem& p : r.problems)
        if (seen.insert(p.finding).second)
            text += std::string(text.empty() ? "" : ", ") + FindingName(p.finding);
    return text;
}

} // namespace

void PrintTrialLines(const std::vector<TrialResult>& results, std::FILE* out) {
    // The header's field widths match those of the row format below, so the columns line up.
    std::fprintf(out, "%-10s %-6s %-24s %-28s %s\n", "seed", "cmd", "fault kind", "exit codes", "outcome");
    for (const TrialResult& r : results)
        std::fprintf(out, "%-10llu %-6s %-24s %-28s %s\n", static_cast<unsigned long long>(r.seed),
                     r.command.c_str(), KindName(r.fault.kind), r.exitCodes.c_str(), Outcome(r).c_str());
}

void PrintTable(const std::vector<TrialResult>& results, std::FILE* out) {
    struct Row {
        int trials = 0, ok = 0, notStruck = 0, longByDesign = 0;
        std::map<Finding, int> counts;
    };
    std::map<FaultKind, Row> rows;
    Row total;
    for (const TrialResult& r : results) {
        // Each trial counts twice: once in its kind's row, which operator[] creates on first use,
        // and once in the total.
        for (Row* row : {&rows[r.fault.kind], &total}) {
            ++row->trials;
            // Ok counts every problem-free trial whatever its struck or long flags. The "not
            // struck" and "long by design" columns therefore overlap ok and are not subtracted
            // from it.
            if (r.problems.empty())
                ++row->ok;
            if (!r.struck)
                ++row->notStruck;
            if (r.longByDesign)
                ++row->longByDesign;
            std::set<Finding> seen;
            for (const Problem& p : r.problems)
                if (seen.insert(p.finding).second)
                    ++row->counts[p.finding];
        }
    }
    std::fprintf(out, "\n%-24s %6s %5s", "fault kind", "trials", "ok");
    for (Finding f : AllFindings())
        std::fprintf(out, " %*s", static_cast<int>(std::string(FindingName(f)).size()), FindingName(f));
    // Not outcomes: trials whose run ended before their fault's moment came, and trials with a run
    // killed at the limit that was long by design.
    std::fprintf(out, " %s %s\n", "not struck", "long by design");
    const auto print = [&](const char* name, const Row& row) {
        std::fprintf(out, "%-24s %6d %5d", name, row.trials, row.ok);
        for (Finding f : AllFindings()) {
            const auto it = row.counts.find(f);
            std::fprintf(out, " %*d", static_cast<int>(std::string(FindingName(f)).size()),
                         it == row.counts.end() ? 0 : it->second);
        }
        // The widths 10 and 14 are the lengths of "not struck" and "long by design".
        std::fprintf(out, " %10d %14d\n", row.notStruck, row.longByDesign);
    };
    for (FaultKind kind : AllFaultKinds())
        if (rows.count(kind))
            print(KindName(kind), rows[kind]);
    print("all", total);
}

void PrintProblems(const std::vector<TrialResult>& results, std::FILE* out) {
    bool any = false;
    for (const TrialResult& r : results) {
        if (r.problems.empty())
            continue;
        // The heading prints once, before the first failing trial, so nothing prints when every
        // trial passed.
        if (!any)
            std::fprintf(out, "\nFailed checks (replay one with --replay SEED):\n");
        any = true;
        std::fprintf(out, "seed %llu: %s \"%s\": %s; exit codes %s\n",
                     static_cast<unsigned long long>(r.seed), KindName(r.fault.kind), r.fault.detail.c_str(),
                     r.command.c_str(), r.exitCodes.c_str());
        for (const Problem& p : r.problems)
            std::fprintf(out, "    %s: %s\n", FindingName(p.finding), p.detail.c_str());
        // Notes print only for trials with problems, since trials without problems were skipped
        // above.
        for (const std::string& note : r.notes)
            std::fprintf(out, "    note: %s\n", note.c_str());
    }
}

} // namespace zcamp
