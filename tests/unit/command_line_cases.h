#pragma once
// How a command line splits into words, as a table of cases: the unit test of the splitting rule
// runs it, and the Windows build holds the rows whose program word is a plain name against the C
// runtime's own splitting of the arguments.
#include <string>
#include <vector>

namespace commandlinecases {

struct SplitCase {
    std::wstring line;
    std::vector<std::wstring> words; // the program first
};

inline std::vector<SplitCase> SplitCases() {
    return {
        // The C runtime's documented argument cases, behind a program name.
        {LR"(prog "a b c" d e)", {L"prog", L"a b c", L"d", L"e"}},
        {LR"(prog "ab\"c" "\\" d)", {L"prog", L"ab\"c", L"\\", L"d"}},
        {LR"(prog a\\\b d"e f"g h)", {L"prog", L"a\\\\\\b", L"de fg", L"h"}},
        {LR"(prog a\\\"b c d)", {L"prog", L"a\\\"b", L"c", L"d"}},
        {LR"(prog a\\\\"b c" d e)", {L"prog", L"a\\\\b c", L"d", L"e"}},
        // "" inside quotes is a literal quote and the quoted part goes on.
        {LR"(prog a"b"" c d)", {L"prog", L"ab\" c d"}},
        {LR"(prog "")", {L"prog", L""}},
        {LR"(prog "" x)", {L"prog", L"", L"x"}},
        {LR"(prog a\)", {L"prog", L"a\\"}},
        {LR"(prog "unclosed arg)", {L"prog", L"unclosed arg"}},
        {L"prog\ta\t \tb  ", {L"prog", L"a", L"b"}},
        {L"  prog", {L"prog"}},
        {L"", {}},
        {L" \t ", {}},
        // The program: backslashes are literal and a quote before it runs to the next quote.
        {LR"(C:\x\y.exe "arg 1")", {L"C:\\x\\y.exe", L"arg 1"}},
        {LR"("C:\Program Files\t.exe" /s)", {L"C:\\Program Files\\t.exe", L"/s"}},
        {LR"("C:\dir\\" next)", {L"C:\\dir\\\\", L"next"}},
        {LR"(C:\dir\"x y" z)", {L"C:\\dir\\\"x", L"y z"}},
        {LR"("a"b c)", {L"a", L"b", L"c"}},
        {LR"(HUBIspTool.exe /AFD)", {L"HUBIspTool.exe", L"/AFD"}},
        {LR"("unclosed program)", {L"unclosed program"}},
    };
}

} // namespace commandlinecases
