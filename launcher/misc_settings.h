#pragma once
// The launcher's two settings, from section [Misc] of the hub tools' SpiFlash.ini.
#include <string_view>

struct MiscSettings {
    int hideWindows = 1;
    int returnLog = 0;
};

// Lines are read in pieces of at most this many characters, each taken as a line.
constexpr size_t kMiscLinePieceChars = 199;

// Applies the [Misc] lines of the file's text to settings.
void ParseMiscSettings(std::string_view text, MiscSettings& settings);

// Reads "SpiFlash.ini" of the current folder; false when it cannot be opened.
bool ReadMiscSettings(MiscSettings& settings);
