/*
 * Turns the command line into a run mode and run options. RecognizeCommandWord maps the first
 * argument to a RunMode. ScanOptions then reads the switches into the shared RunOptions record,
 * after first resetting the log folder and silent. PrintUsage lists the commands when the word is
 * unknown. ScanOptions copies ProgramPaths.programFolder, so that folder must be set before it
 * runs.
 */
#include "app/command_line.h"

#include "platform/console.h"
#include "platform/files.h"
#include "platform/text.h"
#include "shared/program_paths.h"

RunMode RecognizeCommandWord(const std::wstring& word) {
    static const struct {
        const wchar_t* word;
        RunMode mode;
    } kWords[] = {
        {L"1", RunMode::ServiceCheck},       {L"2", RunMode::ServiceUpdate},
        {L"/v", RunMode::VersionReport},     {L"/u", RunMode::Update},
        {L"/r", RunMode::ResetDock},         {L"/forcereboot", RunMode::Reboot},
        {L"/update2", RunMode::QuickUpdate},
    };
    // The match is on the ASCII-lowered word and every table word is lower case, so "/V", "/v" and
    // "/FORCEREBOOT" all match.
    const std::wstring lower = plat::AsciiLower(word);
    for (const auto& entry : kWords)
        if (lower == entry.word)
            return entry.mode;
    return RunMode::None;
}

bool ScanOptions(int argc, wchar_t** argv, int first) {
    RunOptions.logFolder = ProgramPaths.programFolder;
    RunOptions.silent = false;
    bool ok = true;
    // Each switch is tested on its own in every pass, so a word is looked at once however many
    // switches follow it.
    for (int i = first; i < argc; ++i) {
        const std::wstring word = plat::AsciiLower(argv[i]);
        if (word == L"/f")
            RunOptions.force = true;
        if (word == L"/s")
            RunOptions.silent = true;
        if (word != L"/l")
            continue;
        RunOptions.logToFolder = true;
        // "/l" as the last argument logs to the program folder.
        if (i == argc - 1) {
            RunOptions.logFolder = ProgramPaths.programFolder;
            break;
        }
        const std::wstring next = plat::AsciiLower(argv[i + 1]);
        // A switch right after "/l" means no folder was given: "/u /l /s" keeps the program
        // folder, and "/s" is still read on the next pass.
        if (next[0] == L'/') {
            RunOptions.logFolder = ProgramPaths.programFolder;
            continue;
        }
        // Only a drive path such as "C:\logs" passes: at least three characters, with ':' second
        // and '\' third. A relative path like "logs" ends the whole scan with false.
        if (next.size() < 3 || next[1] != L':' || next[2] != L'\\') {
            plat::ConsoleWriteA("Please specify full path!");
            return false;
        }
        // The folder is taken from the original argument, so its case is kept.
        RunOptions.logFolder = argv[i + 1];
        if (!plat::PathExists(RunOptions.logFolder)) {
            // A creation failure does not stop the scan; the function returns that failure unless
            // a later "/l" folder is created.
            ok = plat::CreateFolder(RunOptions.logFolder) && plat::PathExists(RunOptions.logFolder);
            // The message is suppressed only when "/s" came before this "/l" on the line.
            if (!ok && !RunOptions.silent)
                plat::ConsoleWriteA("Create Directory failure!\n\r");
        }
    }
    return ok;
}

void PrintUsage() {
    static const char* const kLines[] = {
        "Incorrect parameters, usage:\n",
        "     Zentor_FwUpdate <command> <parameter>\n",
        "         <no parameter>: GUI mode",
        "         Command=1 :For Ondrix check firmware version.\n",
        "                    ret = 0, updat required.\n",
        "                    ret = 1, firmware is newest, no update required.\n",
        "         Command=2 : For Ondrix Firmware update.\n",
        "                    ret = 0, update scuuess.\n",
        "                    ret = 1, update fail.\n",
        "         Command=/v :Display Firmware information\n",
        "                    [/s] :log version without warning message.\n",
        "         Command=/u [/s] [/f] [/l] :update firmware if new version found.\n",
        "                    [/s] :update firmware without warning message.\n",
        "                    [/f] :force update firmware without warning message.\n",
        ("                    [/l] :Log version infor to [dock name]+[MAC address]+[YYYYMMDD]+[Version].log "
         "\n"),
        "         Command=/r [/s] :reset Dock.\n",
        "                    [/s] : reset dock without warning message.\n",
        "         Command=/forcereboot: reboot computer.\n",
        "                    Parameter=/silent: reboot computer without warning message.\n",
    };
    for (const char* line : kLines)
        plat::ConsoleWriteA(line);
}
