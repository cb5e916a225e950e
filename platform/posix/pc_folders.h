#pragma once
// Folders of the PC that only the backend needs by name.
#include <string>

namespace plat {

// The Windows directory ("C:\Windows"), where a profile file given by bare name lives.
std::wstring WindowsDirectory();

} // namespace plat
