/*
 * Turns the text of user.txt into a list of UserSteps, one per non-blank line. ParseUserScript
 * cuts the text at line feeds and hands each line to SplitLine, which yields bare words and quoted
 * texts with their escapes resolved. ParseStep then reads those words as a time followed by an
 * action. The first bad line clears every step and sets an error naming the line number and the
 * line. EscapeScreenText goes the other way, writing wide text as one line of UTF-8.
 */
#include "sim/pc/user_script.h"

#include "platform/text.h"
#include "sim/pc/sim_pc.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace plat::sim {
namespace {

struct Word {
    std::string text;
    // Set for text that came from double quotes, so ParseStep can refuse a quoted "now" or "click"
    // where a keyword belongs.
    bool quoted = false;
};

bool Blank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// Splits a line into words and quoted texts; an error names what is wrong.
std::optional<std::vector<Word>> SplitLine(std::string_view line, std::string& error) {
    std::vector<Word> words;
    size_t i = 0;
    while (i < line.size()) {
        if (Blank(line[i])) {
            ++i;
            continue;
        }
        // A # counts only at the start of a word; inside a bare word such as a#b it is kept as
        // text.
        if (line[i] == '#')
            break;
        Word word;
        if (line[i] == '"') {
            word.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                const char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c != '\\') {
                    word.text += c;
                    continue;
                }
                // A backslash as the last character leaves closed false, so the line is reported
                // as text without its closing quote.
                if (i >= line.size())
                    break;
                switch (const char e = line[i++]) {
                case '"':
                case '\\':
                    word.text += e;
                    break;
                case 'r':
                    word.text += '\r';
                    break;
                case 'n':
                    word.text += '\n';
                    break;
                case 't':
                    word.text += '\t';
                    break;
                default:
                    error = std::string("unknown escape \\") + e;
                    return std::nullopt;
                }
            }
            if (!closed) {
                error = "text without its closing quote";
                return std::nullopt;
            }
        } else {
            // A bare word also stops at a quote, so click"OK" splits into the word click and the
            // quoted text OK.
            while (i < line.size() && !Blank(line[i]) && line[i] != '"')
                word.text += line[i++];
        }
        words.push_back(std::move(word));
    }
    return words;
}

// Case folding covers ASCII letters only; other bytes must match exactly.
bool NoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) {
            return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// Non-negative decimal seconds: digits with at most one point.
std::optional<double> Seconds(const std::string& text) {
    // Forms such as ".5" or "3." pass and strtod reads them, e.g. ".5" gives 0.5; a lone point has
    // no digits and is refused.
    if (text.empty() || text == ".")
        return std::nullopt;
    int points = 0;
    for (char c : text) {
        if (c == '.')
            ++points;
        else if (c < '0' || c > '9')
            return std::nullopt;
    }
    if (points > 1)
        return std::nullopt;
    return std::strtod(text.c_str(), nullptr);
}

// One line into a step; false with an error for a bad line.
bool ParseStep(const std::vector<Word>& words, UserStep& step, std::string& error) {
    size_t at = 0;
    const auto quotedText = [&](const char* what) -> std::optional<std::wstring> {
        if (at >= words.size() || !words[at].quoted) {
            error = std::string(what) + " needs a text in double quotes";
            return std::nullopt;
        }
        return FromUtf8(words[at++].text);
    };

    // ParseStep needs at least one word; ParseUserScript skips lines that split into none.
    const std::string& when = words[at++].text;
    if (words[0].quoted) {
        error = "a step starts with when it happens (now, after, log, box, idle)";
        return false;
    }
    if (NoCase(when, "now")) {
        step.when = StepWhen::Now;
    } else if (NoCase(when, "idle")) {
        step.when = StepWhen::Idle;
    } else if (NoCase(when, "after")) {
        step.when = StepWhen::After;
        // A quoted number is refused. For `after 2.5 click "OK"`, afterSeconds is 2.5 and at moves
        // past the number to the action.
        const auto seconds = at < words.size() && !words[at].quoted ? Seconds(words[at].text) : std::nullopt;
        if (!seconds) {
            error = "after needs a number of PC seconds";
            return false;
        }
        step.afterSeconds = *seconds;
        ++at;
    } else if (NoCase(when, "log") || NoCase(when, "box")) {
        step.when = NoCase(when, "log") ? StepWhen::Log : StepWhen::Box;
        // The error repeats the time word as written, e.g. "LOG needs a text in double quotes".
        const auto text = quotedText(when.c_str());
        if (!text)
            return false;
        step.whenText = *text;
    } else {
        error = "unknown time \"" + when + "\" (now, after, log, box, idle)";
        return false;
    }

    if (at >= words.size()) {
        error = "no action";
        return false;
    }
    if (words[at].quoted) {
        error = "an action is a word (click, escape, close, snapshot, answer)";
        return false;
    }
    const std::string& action = words[at++].text;
    if (NoCase(action, "click")) {
        step.action = StepAction::Click;
        const auto label = quotedText("click");
        if (!label)
            return false;
        // A label of only spaces or tabs is refused, but the label is kept untrimmed in
        // actionText.
        if (TrimBlanksW(*label).empty()) {
            error = "click needs a button label";
            return false;
        }
        step.actionText = *label;
    } else if (NoCase(action, "escape")) {
        step.action = StepAction::Escape;
    } else if (NoCase(action, "close")) {
        step.action = StepAction::Close;
    } else if (NoCase(action, "snapshot")) {
        step.action = StepAction::Snapshot;
    } else if (NoCase(action, "answer")) {
        step.action = StepAction::Answer;
        if (at >= words.size()) {
            error = "answer needs OK, Yes or No";
            return false;
        }
        // The quoted flag is not checked here, so a quoted "yes" is accepted too; the stored
        // answer always has the fixed spelling OK, Yes or No.
        const std::string& answer = words[at++].text;
        if (NoCase(answer, "ok"))
            step.actionText = L"OK";
        else if (NoCase(answer, "yes"))
            step.actionText = L"Yes";
        else if (NoCase(answer, "no"))
            step.actionText = L"No";
        else {
            error = "answer needs OK, Yes or No, not \"" + answer + "\"";
            return false;
        }
    } else {
        error = "unknown action \"" + action + "\" (click, escape, close, snapshot, answer)";
        return false;
    }

    if (at < words.size()) {
        error = "more after the action: \"" + words[at].text + "\"";
        return false;
    }
    // The two flags must agree: a box step needs answer, and answer is accepted only after box.
    if ((step.when == StepWhen::Box) != (step.action == StepAction::Answer)) {
        error = step.when == StepWhen::Box ? "a message box step takes an answer" : "answer only follows box";
        return false;
    }
    return true;
}

} // namespace

UserScript ParseUserScript(std::string_view text) {
    UserScript script;
    int number = 0;
    size_t start = 0;
    while (start < text.size()) {
        // Lines end at LF only; a CR left at the end is a blank to SplitLine and is trimmed from
        // the line shown in an error.
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        // When the text ends with a line feed, start passes the end and no extra empty line is
        // parsed.
        start = end + 1;
        // Blank and comment lines are counted too, so step.line and error numbers match the file's
        // lines.
        ++number;
        // A UTF-8 byte order mark is dropped only from the first line.
        if (line.size() >= 3 && line.substr(0, 3) == "\xEF\xBB\xBF" && number == 1)
            line.remove_prefix(3);

        std::string error;
        const auto words = SplitLine(line, error);
        UserStep step;
        step.line = number;
        // Skipped only when splitting succeeded; a failed split has no words and is reported
        // below.
        if (words && words->empty())
            continue;
        if (!words || !ParseStep(*words, step, error)) {
            std::string shown(line);
            while (!shown.empty() && Blank(shown.back()))
                shown.pop_back();
            script.error = "user.txt line " + std::to_string(number) + ": " + error + ": " + shown;
            // Steps already parsed are dropped, so a script with an error never has steps.
            script.steps.clear();
            return script;
        }
        script.steps.push_back(std::move(step));
    }
    return script;
}

// Only spaces and tabs are trimmed, e.g. L"  OK\t" gives L"OK", and a text of blanks only gives an
// empty string.
std::wstring TrimBlanksW(std::wstring_view text) {
    size_t first = 0;
    size_t last = text.size();
    while (first < last && (text[first] == L' ' || text[first] == L'\t'))
        ++first;
    while (last > first && (text[last - 1] == L' ' || text[last - 1] == L'\t'))
        --last;
    return std::wstring(text.substr(first, last - first));
}

std::string UserScriptPath() {
    return Root() + "/user.txt";
}

std::string EscapeScreenText(std::wstring_view text) {
    std::wstring shown;
    for (wchar_t c : text) {
        switch (c) {
        case L'\\':
            shown += L"\\\\";
            break;
        case L'\r':
            shown += L"\\r";
            break;
        case L'\n':
            shown += L"\\n";
            break;
        case L'\t':
            shown += L"\\t";
            break;
        default:
            // Other control characters and DEL become \x with two hex digits, e.g. 0x1B is written
            // \x1B. Characters from 0x80 up and quotes stay as they are, and ToUtf8 encodes the
            // result.
            if (c < 0x20 || c == 0x7F) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(c));
                shown += FromUtf8(hex);
            } else {
                shown += c;
            }
        }
    }
    return ToUtf8(shown);
}

} // namespace plat::sim
