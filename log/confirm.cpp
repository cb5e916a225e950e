/*
 * Asks the one yes/no question. In window mode it goes through the registered window, with false
 * when none is registered. On the console it reads characters until a Y or N comes.
 */
#include "log/confirm.h"

#include "log/window_link.h"
#include "platform/console.h"
#include "platform/text.h"
#include "shared/run_options.h"

bool ConfirmProceed(const std::string& message) {
    if (RunOptions.gui) {
        WindowLink* window = GetWindowLink();
        return window != nullptr && window->AskYesNo(L"== Warning ==", plat::Widen(message));
    }
    plat::ConsoleWriteA(
        "== == == == == == == == == == == == == Warning == == == == == == == == == == == == ==\n");
    plat::ConsoleWriteA(message);
    plat::ConsoleWriteA("\n");
    plat::ConsoleWriteA("Do you want to proceed [Y/N]?");
    // Any other character, Enter included, is passed over without repeating the prompt.
    for (;;) {
        const int ch = plat::ConsoleReadChar();
        if (ch < 0)
            return false; // the input ended before an answer: leave the step out
        if (ch == 'Y' || ch == 'y')
            return true;
        if (ch == 'N' || ch == 'n')
            return false;
    }
}
