/*
 * Drives ConfirmProceed with scripted standard input and captured standard output, checking the
 * answer, the exact warning text shown and how much input is left unread. RunOptions.gui is global
 * state shared by both tests, so each sets it before calling, and the window test puts it back to
 * console mode at its end.
 */
#include "log/confirm.h"
#include "shared/run_options.h"
#include "stdin_feed.h"

#include <gtest/gtest.h>

TEST(ConfirmProceed, ConsoleAnswersFromFirstYOrNAndReadsNoFurther) {
    struct Case {
        const char* input;
        bool answer;
        // What StdinFeed still holds after the call: reading stops right after the character that
        // settles the answer, so "yes\n" leaves "es\n", and input with no Y or N is read to its
        // end.
        const char* rest;
    } cases[] = {
        {"x\nn\n", false, "\n"}, {"yes\n", true, "es\n"}, {"\n\nY\n", true, "\n"}, {"N", false, ""},
        {"y", true, ""},         {"", false, ""},         {"what?\n", false, ""}, // input that ends before a
                                                                                  // Y or N is a no
    };
    RunOptions.gui = false;
    for (const Case& c : cases) {
        StdinFeed feed(c.input);
        testing::internal::CaptureStdout();
        EXPECT_EQ(ConfirmProceed("The computer will be rebooted now."), c.answer) << c.input;
        const std::string shown = testing::internal::GetCapturedStdout();
        EXPECT_EQ(shown,
                  "== == == == == == == == == == == == == Warning == == == == == == == == == == == == ==\n"
                  "The computer will be rebooted now.\nDo you want to proceed [Y/N]?");
        EXPECT_EQ(StdinFeed::Rest(), c.rest) << c.input;
    }
}

TEST(ConfirmProceed, WindowModeWithoutAWindowAnswersNoAndTouchesNoConsole) {
    RunOptions.gui = true;
    StdinFeed feed("y\n");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(ConfirmProceed("The computer will be rebooted now."));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // The fed line is still there whole, so no console read took place.
    EXPECT_EQ(StdinFeed::Rest(), "y\n");
    RunOptions.gui = false;
}
