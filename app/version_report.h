#pragma once
// The version listing of "/v" and its per-dock report file.
#include <cstdint>
#include <string>

// The version lines, each ending in "\n".
std::string VersionLines();

// The body of "/v" after the version check: the console listing and, with "/l", the report file.
void ShowVersionReport();
