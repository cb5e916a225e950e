/*
 * Splits a command line into words without starting anything. Leading blanks are skipped, and the
 * first word is taken by the file-name rule. Each later word is built character by character,
 * tracking whether a quote is open and how many backslashes stand before a quote.
 */
#include "platform/command_words.h"

namespace plat {
namespace {

bool IsBlank(wchar_t c) {
    return c == L' ' || c == L'\t';
}

} // namespace

std::vector<std::wstring> SplitCommandLine(const std::wstring& commandLine) {
    // Like the platform, the line ends at the first null character.
    const std::wstring_view line(commandLine.c_str());
    const size_t n = line.size();
    std::vector<std::wstring> words;
    size_t pos = 0;
    while (pos < n && IsBlank(line[pos]))
        ++pos;
    if (pos == n)
        return words;

    // The program: a file name, so no escapes; a quoted one runs to the next quote.
    std::wstring program;
    if (line[pos] == L'"') {
        const size_t close = line.find(L'"', pos + 1);
        // A quote that never closes takes the rest of the line as the program.
        const size_t end = close == std::wstring_view::npos ? n : close;
        program = line.substr(pos + 1, end - pos - 1);
        pos = close == std::wstring_view::npos ? n : close + 1;
    } else {
        const size_t start = pos;
        while (pos < n && !IsBlank(line[pos]))
            ++pos;
        program = line.substr(start, pos - start);
    }
    words.push_back(std::move(program));

    for (;;) {
        while (pos < n && IsBlank(line[pos]))
            ++pos;
        if (pos == n)
            break;
        std::wstring word;
        bool quoted = false;
        for (;;) {
            // Backslashes count only before a quote. An even run of 2n gives n backslashes and the
            // quote opens or closes quoting; an odd run gives n and a literal quote, so three
            // backslashes and a quote give one backslash and a quote. Anywhere else they are kept
            // as written.
            size_t backslashes = 0;
            while (pos < n && line[pos] == L'\\') {
                ++backslashes;
                ++pos;
            }
            if (pos < n && line[pos] == L'"') {
                word.append(backslashes / 2, L'\\');
                if (backslashes % 2 == 1) {
                    word += L'"';
                    ++pos;
                } else if (quoted && pos + 1 < n && line[pos + 1] == L'"') {
                    word += L'"'; // "" inside quotes: a literal quote, still quoted
                    pos += 2;
                } else {
                    quoted = !quoted;
                    ++pos;
                }
                continue;
            }
            word.append(backslashes, L'\\');
            // A word ends only at the end of the line or at a blank outside quotes, so an unclosed
            // quote runs to the end of the line.
            if (pos == n || (!quoted && IsBlank(line[pos])))
                break;
            word += line[pos++];
        }
        words.push_back(std::move(word));
    }
    return words;
}

} // namespace plat
