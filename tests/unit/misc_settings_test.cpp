#include "launcher/misc_settings.h"

#include <gtest/gtest.h>

#include <string>

TEST(MiscSettings, ReadsHideWindowsAndReturnLogFromTheMiscSection) {
    struct Case {
        std::string text;
        int hide, log;
    } cases[] = {
        {"[Misc]\r\nHideWindows=0\r\nReturnLog=1\r\n", 0, 1},
        {"", 1, 0},
        {"[Other]\nHideWindows=0\nReturnLog=1\n", 1, 0},         // no [Misc]: defaults
        {"[Other]\nReturnLog=1\n[Misc]\nHideWindows=0\n", 0, 0}, // a key before [Misc] counts not
        {"[Misc]\nHideWindows=0\n[Next]\nReturnLog=1\n", 0, 0},  // the next section ends it
        {"[Misc]\nHideWindows =   0\nReturnLog=  -3\n", 0, -3},  // blanks before the number
        {"[Misc]\nHideWindows=abc\nReturnLog=+2\n", 1, 2},       // no digits: unchanged
        {"[Misc]\nReturnLog=1\nReturnLog=0\n", 1, 0},            // a later key overrides
        {"[Misc]\nHideWindows ReturnLog=5\n", 5, 5},             // one line sets both
        {"  [Misc] extra\nxHideWindowsx=0\n", 0, 0},             // substrings anywhere
        {"[Misc]\nHideWindows\nReturnLog=1\n", 1, 1},            // no "=": no key
        {"[Misc]\n" + std::string(250, ' ') + "=7 ReturnLog\nReturnLog=4\n", 1, 4}, // a long line in pieces
    };
    for (const Case& c : cases) {
        MiscSettings s;
        ParseMiscSettings(c.text, s);
        EXPECT_EQ(s.hideWindows, c.hide) << c.text;
        EXPECT_EQ(s.returnLog, c.log) << c.text;
    }
}
