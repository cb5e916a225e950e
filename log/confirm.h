#pragma once
// The one yes/no question of the program: a message box with the window, Y/N on the console without.
#include <string>

bool ConfirmProceed(const std::string& message);
