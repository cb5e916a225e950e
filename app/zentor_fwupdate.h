#pragma once
// The entry routine of the updater.

int _tmain(int argc, wchar_t** argv);
