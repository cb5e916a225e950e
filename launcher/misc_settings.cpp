/*
 * Reads the launcher's [Misc] settings from SpiFlash.ini. The text's CR LF pairs become LF, and it
 * is cut into pieces of at most kMiscLinePieceChars. Lines after the [Misc] header that hold '='
 * set HideWindows and ReturnLog, until a line with '[' ends the parse. Settings that are not found
 * keep their defaults.
 */
#include "launcher/misc_settings.h"

#include "platform/console.h"
#include "platform/files.h"

#include <climits>
#include <string>

namespace {

// A decimal number after blanks, with an optional sign; no digits leave the setting as it was.
void ReadNumberAfterEquals(const std::string& line, int& setting) {
    // Callers only pass lines holding '=', so pos starts just after the first one.
    size_t pos = line.find('=') + 1;
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t' || line[pos] == '\r' ||
                                 line[pos] == '\v' || line[pos] == '\f' || line[pos] == '\n'))
        ++pos;
    bool negative = false;
    if (pos < line.size() && (line[pos] == '+' || line[pos] == '-'))
        negative = line[pos++] == '-';
    if (pos >= line.size() || line[pos] < '0' || line[pos] > '9')
        return;
    // Digits stop counting once value passes INT_MAX, so a long run cannot overflow long long. The
    // clamp then gives a bound, e.g. "-99999999999" becomes INT_MIN.
    long long value = 0;
    for (; pos < line.size() && line[pos] >= '0' && line[pos] <= '9'; ++pos)
        if (value <= INT_MAX)
            value = value * 10 + (line[pos] - '0');
    if (negative)
        value = -value;
    setting = static_cast<int>(value < INT_MIN ? INT_MIN : value > INT_MAX ? INT_MAX : value);
}

} // namespace

void ParseMiscSettings(std::string_view text, MiscSettings& settings) {
    // The file is read as text: CR LF counts as one line feed.
    std::string lines;
    lines.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            lines += text[i];

    bool inSection = false;
    size_t pos = 0;
    while (pos < lines.size()) {
        size_t end = pos;
        // The rest of a longer line is read as a line of its own, so a key beyond the piece size
        // is not seen as part of its line.
        while (end < lines.size() && end - pos < kMiscLinePieceChars) {
            if (lines[end++] == '\n')
                break;
        }
        std::string line = lines.substr(pos, end - pos);
        pos = end;
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        if (!inSection) {
            inSection = line.find("[Misc]") != std::string::npos;
            continue;
        }
        if (line.find('[') != std::string::npos)
            return;
        if (line.find('=') == std::string::npos)
            continue;
        // Both keys are tested on each line, so a line naming both sets both to the same number.
        if (line.find("HideWindows") != std::string::npos)
            ReadNumberAfterEquals(line, settings.hideWindows);
        if (line.find("ReturnLog") != std::string::npos)
            ReadNumberAfterEquals(line, settings.returnLog);
    }
}

bool ReadMiscSettings(MiscSettings& settings) {
    const auto bytes = plat::ReadFileBytes(L"SpiFlash.ini");
    if (!bytes) {
        plat::ConsoleWriteA("!!!Error SpiFlash.ini not found!\n");
        return false;
    }
    ParseMiscSettings(*bytes, settings);
    return true;
}
