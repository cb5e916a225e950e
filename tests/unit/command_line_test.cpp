/*
 * Runs every row of the shared split-case table through plat::SplitCommandLine and prints the
 * line, narrowed, beside any row whose words differ.
 */
#include "command_line_cases.h"
#include "platform/command_words.h"
#include "platform/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(SplitCommandLine, FollowsTheCRuntimeRules) {
    const auto cases = commandlinecases::SplitCases();
    for (const auto& c : cases)
        EXPECT_EQ(plat::SplitCommandLine(c.line), c.words)
            << "command line: [" << plat::Narrow(c.line) << "]";
}

} // namespace
