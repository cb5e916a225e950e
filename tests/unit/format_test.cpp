#include "platform/format.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>

TEST(Format, BehavesTheSameForWideAndNarrowArguments) {
    const std::wstring wide = L"wide";
    const std::string narrow = "narrow";
    EXPECT_EQ(Fmt(L"%s|%s|%S", wide, narrow, L"lit"), L"wide|narrow|lit");
    EXPECT_EQ(FmtA("%s|%s", wide, narrow), "wide|narrow");
    EXPECT_EQ(Fmt(L"%10s]", L"1.0.5"), L"     1.0.5]");
    EXPECT_EQ(Fmt(L"%-6s]", L"ab"), L"ab    ]");
    EXPECT_EQ(Fmt(L"%.3s", L"abcdef"), L"abc");
    EXPECT_EQ(Fmt(L"%s", L"100%"), L"100%");
}

TEST(Format, IntegersFollowTheCRules) {
    EXPECT_EQ(Fmt(L"%04X", 0x1001), L"1001");
    EXPECT_EQ(Fmt(L"%04x", 259u), L"0103");
    EXPECT_EQ(Fmt(L"%d", -1), L"-1");
    EXPECT_EQ(Fmt(L"%d", 0xFFFFFFFFu), L"-1");
    EXPECT_EQ(Fmt(L"%u", 7u), L"7");
    EXPECT_EQ(Fmt(L"%x", static_cast<int>(static_cast<int8_t>(0x9A))), L"ffffff9a");
    EXPECT_EQ(Fmt(L"%02x", 5), L"05");
    EXPECT_EQ(FmtA("%02X-%02X", uint8_t{0xAB}, uint8_t{1}), "AB-01");
    EXPECT_EQ(Fmt(L"%x.%x", 1, 0x2a), L"1.2a");
    EXPECT_EQ(Fmt(L"%02d.%02d", 9, 9), L"09.09");
    EXPECT_EQ(Fmt(L"0x%xh", 2u), L"0x2h");
}

TEST(Format, MessageTemplatesAndOddInput) {
    EXPECT_EQ(Fmt(L"Return code=%1!d!", -5), L"Return code=-5");
    EXPECT_EQ(Fmt(L"CM_Locate_DevNode failed: %1!d!", 13u), L"CM_Locate_DevNode failed: 13");
    EXPECT_EQ(Fmt(L"%d and %d", 1), L"1 and "); // a missing argument prints nothing
    EXPECT_EQ(Fmt(L"%q%"), L"%q%");             // unknown conversions stay as written
    EXPECT_EQ(Fmt(L"%c%c", 'A', L'b'), L"Ab");
    EXPECT_EQ(Fmt(L"%%"), L"%");
}

// Widths, precisions and argument numbers that a format from a file could carry: each is held to
// the cap, and a number that names no argument prints nothing.
TEST(Format, OversizedNumbersInTheFormatAreCapped) {
    const struct {
        std::wstring text;
        size_t length;
    } rows[] = {
        {Fmt(L"%99999999999d", 7), 4096},         // width digits beyond int
        {Fmt(L"%.99999999999d", 7), 4096},        // precision digits beyond int
        {Fmt(L"%4097d", 7), 4096},                // just past the cap
        {Fmt(L"%4096d", 7), 4096},                // at the cap
        {Fmt(L"%.4096f", 1e300), 301 + 1 + 4096}, // the whole number, not cut at a buffer's end
        {Fmt(L"%99999999999s", L"7"), 4096},      // strings are padded to the same cap
        {Fmt(L"%.99999999999s", L"7"), 1},        // a huge precision keeps the whole string
    };
    for (size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(rows[i].text.size(), rows[i].length) << "row " << i;
    EXPECT_EQ(FmtA("%99999999999x", 7u).size(), 4096u);
}

TEST(Format, StarWidthAndPrecisionFromArgumentsAreCapped) {
    EXPECT_EQ(Fmt(L"%*d", 1 << 30, 7).size(), 4096u);
    EXPECT_EQ(Fmt(L"%*d", int64_t{1} << 40, 7).size(), 4096u); // not cut to 32 bits first
    const std::wstring left = Fmt(L"%*d", INT32_MIN, 7);       // negative: left-justified
    ASSERT_EQ(left.size(), 4096u);
    EXPECT_EQ(left.front(), L'7');
    EXPECT_EQ(FmtA("%*d|", -3, 7), "7  |");
    EXPECT_EQ(Fmt(L"%.*d", 1 << 30, 7).size(), 4096u);
    EXPECT_EQ(Fmt(L"%.*s|", -1, L"abc"), L"abc|"); // negative precision: none
    EXPECT_EQ(Fmt(L"%.*s|", 2, L"abc"), L"ab|");
}

TEST(Format, TemplateIndexThatNamesNoArgumentPrintsNothing) {
    EXPECT_EQ(Fmt(L"[%2!d!]", 5), L"[]");
    EXPECT_EQ(Fmt(L"[%18446744073709551616!d!]", 5), L"[]"); // 2^64: would wrap to 0
    EXPECT_EQ(Fmt(L"[%18446744073709551617!d!]", 5), L"[]"); // 2^64 + 1: would wrap to 1
    EXPECT_EQ(FmtA("[%99999999999999999999999!s!]", "x"), "[]");
    EXPECT_EQ(Fmt(L"[%2!x!]", 1, 0x2a), L"[2a]");
}

// A floating-point argument given to an integer conversion or to "*" is held to the integer's range.
TEST(Format, FloatingPointArgumentsOfIntegerConversions) {
    const struct {
        std::string text;
        const char* expected;
    } rows[] = {
        {FmtA("%d", 2.7e180), "9223372036854775807"},
        {FmtA("%d", -2.7e180), "-9223372036854775808"},
        {FmtA("%d", std::nan("")), "0"},
        {FmtA("%u", 1e30), "18446744073709551615"},
        {FmtA("%u", std::nan("")), "0"},
        {FmtA("%d", -3.9), "-3"},
        {FmtA("[%*d]", 3.0, 7), "[  7]"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.text, row.expected);
    EXPECT_EQ(FmtA("%*d", 1e300, 7).size(), 4096u);
}
