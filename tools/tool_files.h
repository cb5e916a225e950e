#pragma once
// Reading single values out of the files the tools leave.
#include <string>

// The word after "key =" in a file of "key = value" triples; "" when the file cannot be opened,
// "0" when the key is not found within 201 reads.
std::wstring ReadLogValue(const std::wstring& key, const std::wstring& fileName);

// 0 when a line of the file contains pattern, -1 when none does, -2 when the file cannot be opened.
int FileHasLine(const std::string& fileName, const std::string& pattern);

// Words longer than this are cut: the rest of the word is passed over.
constexpr size_t kMaxLogWordBytes = 255;
// Lines are read in pieces of at most this many bytes, each counted as a line.
constexpr size_t kMaxLinePieceBytes = 5119;
