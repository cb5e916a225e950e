#pragma once
// The version check: reads every component, compares with the package and leaves the update plan.
#include <cstdint>
#include <string>

// 1 when at least one component needs an update, 0 when none does.
uint16_t ReadVersion();

// True when the component needs an update; compares the first n characters of both texts.
bool CompareVersionIfUpdateRequird(int n, std::wstring current, std::wstring package);
