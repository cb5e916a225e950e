#pragma once
// The user of the simulated PC's screen: a script of what a person does at the window, one step a
// line, "<when> <action>", in the PC folder's user.txt.
//
//   when:   now | after <PC seconds> | log "<text>" | box "<caption>" | idle
//   action: click "<label>" | escape | close | snapshot | answer OK|Yes|No (only after box)
//
// Texts are in double quotes; inside them \" \\ \r \n \t stand for themselves. Blank lines and
// lines whose first word starts with # are skipped; a word starting with # ends a line.
#include <string>
#include <string_view>
#include <vector>

namespace plat::sim {

enum class StepWhen : unsigned char { Now, After, Log, Box, Idle };
enum class StepAction : unsigned char { Click, Escape, Close, Snapshot, Answer };

struct UserStep {
    int line = 0; // line number in the script, from 1
    StepWhen when = StepWhen::Now;
    std::wstring whenText; // Log: the text looked for; Box: the caption
    double afterSeconds = 0;
    StepAction action = StepAction::Snapshot;
    std::wstring actionText; // Click: the label; Answer: "OK", "Yes" or "No"
    bool operator==(const UserStep&) const = default;
};

struct UserScript {
    std::vector<UserStep> steps;
    std::string error; // empty, or "user.txt line N: what is wrong: the line"
};

// Parses the whole script; the first bad line stops it with an error.
UserScript ParseUserScript(std::string_view text);

// A button label as the user reads it: without the blanks around it.
std::wstring TrimBlanksW(std::wstring_view text);

// Root() + "/user.txt".
std::string UserScriptPath();

// A text as the screen's files show it: UTF-8, with backslash, CR, LF, tab and other control
// characters written as \\ \r \n \t \xNN, so that one text stays on one line.
std::string EscapeScreenText(std::wstring_view text);

} // namespace plat::sim
