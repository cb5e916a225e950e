/*
 * Reads a file's version resource from disk into a byte block and answers lookups in it with
 * VerQueryValueW from the system folder's version.dll. Load fetches the block's size, then the
 * block, and keeps it. QueryValue returns raw bytes and QueryString returns text; both go through
 * Query, which looks up a private copy and refuses an answer that points outside it. Each length
 * is clamped to what is left of the copy after the answer's start.
 */
#include "platform/version_info.h"

#include "platform/text.h"
#include "platform/win32/system_library.h"

#include <cstring>
#include <vector>
#include <windows.h>

namespace plat {

namespace {

// The version calls, from version.dll of the system folder (see system_library.h).
using GetSizeFn = DWORD(WINAPI*)(LPCWSTR, LPDWORD);
using GetInfoFn = BOOL(WINAPI*)(LPCWSTR, DWORD, DWORD, LPVOID);
using QueryFn = BOOL(WINAPI*)(LPCVOID, LPCWSTR, LPVOID*, PUINT);

// Looked up once; when the function is missing, every query fails as if the value were absent.
BOOL VerQueryValueCall(LPCVOID block, LPCWSTR subBlock, LPVOID* value, PUINT length) {
    static const auto call = win::SystemFunction<QueryFn>(L"version.dll", "VerQueryValueW");
    return call ? call(block, subBlock, value, length) : FALSE;
}

// VerQueryValueW reads the block it is given and may write into it; each query gets its own copy.
struct Answer {
    std::vector<char> copy;
    const char* data = nullptr;
    UINT length = 0; // characters for a string value, bytes otherwise
};

std::optional<Answer> Query(const std::string& block, std::wstring_view subBlock) {
    Answer answer;
    answer.copy.assign(block.begin(), block.end());
    const std::wstring path(subBlock);
    void* value = nullptr;
    if (answer.copy.empty() || !VerQueryValueCall(answer.copy.data(), path.c_str(), &value, &answer.length) ||
        value == nullptr)
        return std::nullopt;
    answer.data = static_cast<const char*>(value);
    const char* end = answer.copy.data() + answer.copy.size();
    // An answer pointing exactly at the end is kept; the callers then find no room and return an
    // empty result.
    if (answer.data < answer.copy.data() || answer.data > end)
        return std::nullopt;
    return answer;
}

bool IsStringValue(std::wstring_view subBlock) {
    // Only a path with something after this prefix counts; VerQueryValueW gives such a value's
    // length in characters, not bytes.
    constexpr std::wstring_view kStrings = L"\\StringFileInfo\\";
    return subBlock.size() > kStrings.size() && EqualsNoCase(subBlock.substr(0, kStrings.size()), kStrings);
}

} // namespace

// Read from the file at every call, never from the running image, so that the answer is what the
// file on disk says now.
std::optional<VersionInfo> VersionInfo::Load(const std::wstring& path) {
    static const auto getSize = win::SystemFunction<GetSizeFn>(L"version.dll", "GetFileVersionInfoSizeW");
    static const auto getInfo = win::SystemFunction<GetInfoFn>(L"version.dll", "GetFileVersionInfoW");
    if (!getSize || !getInfo)
        return std::nullopt;
    DWORD ignored = 0;
    // A size of 0 means the file has no version resource or could not be read.
    const DWORD size = getSize(path.c_str(), &ignored);
    if (size == 0)
        return std::nullopt;
    std::vector<char> block(size, '\0');
    if (!getInfo(path.c_str(), 0, size, block.data()))
        return std::nullopt;
    return VersionInfo(std::string(block.data(), block.size()));
}

std::optional<std::string> VersionInfo::QueryValue(std::wstring_view subBlock) const {
    const auto answer = Query(block_, subBlock);
    if (!answer)
        return std::nullopt;
    // A string of 5 characters becomes 10 bytes, cut down to the bytes left if fewer remain.
    const size_t bytes = IsStringValue(subBlock) ? size_t{answer->length} * 2 : answer->length;
    const size_t room = static_cast<size_t>(answer->copy.data() + answer->copy.size() - answer->data);
    return std::string(answer->data, bytes < room ? bytes : room);
}

std::optional<std::wstring> VersionInfo::QueryString(std::wstring_view subBlock) const {
    const auto answer = Query(block_, subBlock);
    if (!answer)
        return std::nullopt;
    // Room in whole UTF-16 characters: 7 bytes left gives 3.
    const size_t room = static_cast<size_t>(answer->copy.data() + answer->copy.size() - answer->data) / 2;
    const size_t chars = answer->length < room ? answer->length : room;
    std::wstring text(chars, L'\0');
    std::memcpy(text.data(), answer->data, chars * sizeof(wchar_t));
    // The reported length may include the terminating null, so the text is cut at the first null.
    text.resize(wcsnlen(text.c_str(), text.size()));
    return text;
}

} // namespace plat
