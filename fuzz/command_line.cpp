// The console run's words: the input is a command line, split the way the platform splits the
// lines it starts programs with; the words then go through the command word and the option scan.
#include "app/command_line.h"
#include "fuzz/scratch_pc.h"
#include "platform/command_words.h"
#include "platform/text.h"
#include "shared/program_paths.h"
#include "shared/run_options.h"
#include "tools/hub_tool.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ScratchPc::Get().ClearDriveC();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::wstring line = plat::Widen(std::string_view(reinterpret_cast<const char*>(data), size));
    std::vector<std::wstring> words = plat::SplitCommandLine(line);
    IsHubTool(line);

    std::vector<wchar_t*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(words.size());
    if (argc > 1)
        RecognizeCommandWord(words[1]);

    RunOptions = {};
    ProgramPaths.programFolder = L"C:\\work";
    const bool scanned = ScanOptions(argc, argv.data(), argc > 1 ? 2 : argc);
    if (scanned && RunOptions.logToFolder)
        FUZZ_CHECK(!RunOptions.logFolder.empty());
    if (RunOptions.logToFolder)
        ScratchPc::Get().ClearDriveC(); // "/l" may have made folders
    return 0;
}
