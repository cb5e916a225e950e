// The screen user's script: each line a step, or the line's error that stops the run.
#include "sim/pc/user_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using plat::sim::ParseUserScript;
using plat::sim::StepAction;
using plat::sim::StepWhen;
using plat::sim::UserStep;

// Builds the step a one-line script must parse to. The line is fixed at 1 because every case in
// EachFormOfAStep is a whole script of one line, and each field compared by operator== is set
// here.
UserStep Step(StepWhen when, std::wstring whenText, double after, StepAction action,
              std::wstring actionText) {
    UserStep step;
    step.line = 1;
    step.when = when;
    step.whenText = std::move(whenText);
    step.afterSeconds = after;
    step.action = action;
    step.actionText = std::move(actionText);
    return step;
}

// Pairs a script line with the single step it must produce.
struct GoodLine {
    const char* line;
    UserStep step;
};

TEST(UserScript, EachFormOfAStep) {
    // The cases fix the parser's rules. Time and action words match in any letter case. Quoted
    // texts keep their inner blanks, as " Check " does. An after step takes fractional seconds,
    // including zero. Log and box texts go into whenText, click labels into actionText. An answer
    // word is stored in one spelling, so "yes" becomes "Yes". A "#" inside quotes is text, not a
    // comment, and a trailing carriage return is dropped. UTF-8 bytes become wide characters.
    const GoodLine cases[] = {
        {"now click \" Check \"", Step(StepWhen::Now, L"", 0, StepAction::Click, L" Check ")},
        {"NOW Click \"Update\"", Step(StepWhen::Now, L"", 0, StepAction::Click, L"Update")},
        {"after 2.5 escape", Step(StepWhen::After, L"", 2.5, StepAction::Escape, L"")},
        {"after 30 close", Step(StepWhen::After, L"", 30, StepAction::Close, L"")},
        {"after 0 snapshot", Step(StepWhen::After, L"", 0, StepAction::Snapshot, L"")},
        {"idle snapshot", Step(StepWhen::Idle, L"", 0, StepAction::Snapshot, L"")},
        {"log \"MAC Address = \" click \"Exit\"",
         Step(StepWhen::Log, L"MAC Address = ", 0, StepAction::Click, L"Exit")},
        {"box \"== Warning ==\" answer yes",
         Step(StepWhen::Box, L"== Warning ==", 0, StepAction::Answer, L"Yes")},
        {"box \"Error\" answer OK", Step(StepWhen::Box, L"Error", 0, StepAction::Answer, L"OK")},
        {"box \"Warnning\" answer No", Step(StepWhen::Box, L"Warnning", 0, StepAction::Answer, L"No")},
        // Escapes inside texts, blanks around words, a comment after the step.
        {"  log  \"a \\\"b\\\"\\r\\n\\\\\\t\"   escape  # then stop",
         Step(StepWhen::Log, L"a \"b\"\r\n\\\t", 0, StepAction::Escape, L"")},
        {"log \"#1\" close", Step(StepWhen::Log, L"#1", 0, StepAction::Close, L"")},
        {"log \"\xC3\xA9t\xC3\xA9\" close\r",
         Step(StepWhen::Log, L"\u00e9t\u00e9", 0, StepAction::Close, L"")},
    };
    for (const auto& c : cases) {
        const auto script = ParseUserScript(c.line);
        EXPECT_EQ(script.error, "") << c.line;
        // ASSERT rather than EXPECT, so steps[0] is never read when the parse produced no step.
        ASSERT_EQ(script.steps.size(), 1u) << c.line;
        EXPECT_EQ(script.steps[0], c.step) << c.line;
    }
}

TEST(UserScript, StepsKeepTheirOrderAndLineNumbers) {
    const auto script = ParseUserScript("\xEF\xBB\xBF# the user\r\n\r\nnow click \"Check\"\n   \n"
                                        "  # waits\nlog \"Audio\" snapshot\nidle close");
    ASSERT_EQ(script.error, "");
    ASSERT_EQ(script.steps.size(), 3u);
    EXPECT_EQ(script.steps[0].line, 3);
    EXPECT_EQ(script.steps[0].action, StepAction::Click);
    EXPECT_EQ(script.steps[1].line, 6);
    EXPECT_EQ(script.steps[1].when, StepWhen::Log);
    EXPECT_EQ(script.steps[2].line, 7);
    EXPECT_EQ(script.steps[2].when, StepWhen::Idle);
    // Empty input and a script of only comments and blank lines both give no steps.
    EXPECT_TRUE(ParseUserScript("").steps.empty());
    EXPECT_TRUE(ParseUserScript("# nothing\n\n").steps.empty());
}

TEST(UserScript, ABadLineStopsTheScriptWithItsNumberAndReason) {
    const struct {
        const char* line;
        const char* reason;
    } cases[] = {
        {"soon click \"Check\"", "unknown time \"soon\""},
        {"now clik \"Check\"", "unknown action \"clik\""},
        {"now", "no action"},
        {"now click Check", "click needs a text in double quotes"},
        {"now click \"   \"", "click needs a button label"},
        {"now click \"Check", "text without its closing quote"},
        {"now click \"a\\qb\"", "unknown escape \\q"},
        {"after click \"Check\"", "after needs a number of PC seconds"},
        {"after -1 close", "after needs a number of PC seconds"},
        {"after 1.2.3 close", "after needs a number of PC seconds"},
        {"log escape", "log needs a text in double quotes"},
        {"box \"Error\" click \"OK\"", "a message box step takes an answer"},
        {"now answer Yes", "answer only follows box"},
        {"box \"Error\"", "no action"},
        {"box \"Error\" answer", "answer needs OK, Yes or No"},
        {"box \"Error\" answer Maybe", "answer needs OK, Yes or No, not \"Maybe\""},
        {"now close now", "more after the action: \"now\""},
        {"\"now\" close", "a step starts with when it happens"},
        {"now \"close\"", "an action is a word"},
    };
    for (const auto& c : cases) {
        const auto script = ParseUserScript(std::string("now snapshot\n") + c.line + "\nnow close\n");
        EXPECT_TRUE(script.steps.empty()) << c.line;
        // rfind with start 0 only matches at position 0, so this is a prefix test: the message
        // must begin with the file name and line number.
        EXPECT_EQ(script.error.rfind("user.txt line 2: ", 0), 0u) << script.error;
        EXPECT_NE(script.error.find(c.reason), std::string::npos) << c.line << " gave " << script.error;
        // Besides the reason, the message must quote the offending line as written.
        EXPECT_NE(script.error.find(c.line), std::string::npos) << script.error;
    }
}

TEST(UserScript, ScreenTextsStayOnOneLine) {
    // Carriage return, line feed, backslash and tab each become a two-character escape, so the
    // text fits on one line.
    EXPECT_EQ(plat::sim::EscapeScreenText(L"a\r\nb\\c\td"), "a\\r\\nb\\\\c\\td");
    // The explicit length takes exactly four units. Other control characters, 0x7F included,
    // become \x with two upper-case hex digits.
    EXPECT_EQ(plat::sim::EscapeScreenText(std::wstring(L"x\x01y\x7F", 4)), "x\\x01y\\x7F");
    // Double quotes pass through unescaped, and é comes out as its UTF-8 bytes.
    EXPECT_EQ(plat::sim::EscapeScreenText(L" Check \u00e9\"q\""), " Check \xC3\xA9\"q\"");
    // TrimBlanksW strips spaces and tabs from both ends but keeps the word itself.
    EXPECT_EQ(plat::sim::TrimBlanksW(L"  Check \t"), L"Check");
}

} // namespace
