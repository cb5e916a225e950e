#include "platform/format.h"

#include <gtest/gtest.h>

#include <cstdint>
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
