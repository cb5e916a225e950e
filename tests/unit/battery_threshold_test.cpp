// The battery threshold of config.ini (MinBatteryPercent): what counts as a threshold, and what is
// taken for a bad value (for which the update keeps the default of 25 %).
#include "guard/battery_check.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(MinBatteryPercent, WholeNumbersFromZeroToHundredOnly) {
    struct Case {
        const wchar_t* text;
        std::optional<int> threshold;
    };
    const Case cases[] = {
        {L"25", 25},
        {L"0", 0},
        {L"100", 100},
        {L" 30\t", 30},
        {L"007", 7},
        {L"101", {}},
        {L"-1", {}},
        {L"+25", {}},
        {L"abc", {}},
        {L"", {}},
        {L"   ", {}},
        {L"25%", {}},
        {L"2 5", {}},
        {L"25.0", {}},
        {L"0x19", {}},
        {L"1e2", {}},
        {L"99999999999999999999", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseMinBatteryPercent(c.text), c.threshold) << std::wstring(c.text).size();
}

} // namespace
