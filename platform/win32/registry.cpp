#include "platform/registry.h"

#include <vector>
#include <windows.h>

namespace plat {
namespace {

HKEY Root(Hive hive) {
    return hive == Hive::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

// The Thunderbolt driver's service key under HKEY_LOCAL_MACHINE is only read, and asks for no more
// (KEY_QUERY_VALUE): a right it does not need could make the open fail. The program's own keys under
// HKEY_CURRENT_USER get every right.
REGSAM AccessFor(Hive hive, KeyAccess access) {
    if (access == KeyAccess::Read)
        return KEY_QUERY_VALUE;
    return hive == Hive::LocalMachine ? KEY_READ | KEY_WRITE : KEY_ALL_ACCESS;
}

} // namespace

struct RegKey::Handle {
    HKEY key = nullptr;
    ~Handle() {
        if (key)
            ::RegCloseKey(key);
    }
};

RegKey::RegKey() = default;
RegKey::~RegKey() = default;
RegKey::RegKey(RegKey&& other) noexcept = default;
RegKey& RegKey::operator=(RegKey&& other) noexcept = default;

RegKey RegKey::Open(Hive hive, const std::wstring& path, KeyAccess access) {
    RegKey result;
    auto handle = std::make_unique<Handle>();
    if (::RegOpenKeyExW(Root(hive), path.c_str(), 0, AccessFor(hive, access), &handle->key) == ERROR_SUCCESS)
        result.handle_ = std::move(handle);
    return result;
}

RegKey RegKey::Create(Hive hive, const std::wstring& path) {
    RegKey result;
    auto handle = std::make_unique<Handle>();
    if (::RegCreateKeyExW(Root(hive), path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                          AccessFor(hive, KeyAccess::All), nullptr, &handle->key, nullptr) == ERROR_SUCCESS)
        result.handle_ = std::move(handle);
    return result;
}

std::optional<std::wstring> RegKey::ReadString(const std::wstring& name, size_t maxChars) const {
    if (!handle_ || maxChars == 0)
        return std::nullopt;
    // Room for the characters and the terminating NUL, which a stored string may or may not carry; a
    // longer value is not read at all, as the registry reports it.
    std::vector<wchar_t> buffer(maxChars + 1, L'\0');
    DWORD type = 0;
    DWORD bytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    if (::RegQueryValueExW(handle_->key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()),
                           &bytes) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return std::nullopt;
    std::wstring text(buffer.data(), bytes / sizeof(wchar_t));
    text.resize(wcsnlen(text.c_str(), text.size()));
    if (text.size() > maxChars)
        return std::nullopt;
    return text;
}

std::optional<uint32_t> RegKey::ReadDword(const std::wstring& name) const {
    if (!handle_)
        return std::nullopt;
    DWORD type = 0, value = 0, bytes = sizeof value;
    if (::RegQueryValueExW(handle_->key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value),
                           &bytes) != ERROR_SUCCESS ||
        type != REG_DWORD || bytes != sizeof value)
        return std::nullopt;
    return value;
}

bool RegKey::WriteDword(const std::wstring& name, uint32_t value) {
    const DWORD data = value;
    return handle_ && ::RegSetValueExW(handle_->key, name.c_str(), 0, REG_DWORD,
                                       reinterpret_cast<const BYTE*>(&data), sizeof data) == ERROR_SUCCESS;
}

bool RegKey::WriteString(const std::wstring& name, const std::wstring& value) {
    const DWORD bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    return handle_ && ::RegSetValueExW(handle_->key, name.c_str(), 0, REG_SZ,
                                       reinterpret_cast<const BYTE*>(value.c_str()), bytes) == ERROR_SUCCESS;
}

// The backup key is deleted naming the 64-bit view (KEY_WOW64_64KEY). HKEY_CURRENT_USER\SOFTWARE is
// shared by both views, so the 32-bit program deletes the very key it created.
bool DeleteRegKey(Hive hive, const std::wstring& parentPath, const std::wstring& subkey) {
    HKEY parent = nullptr;
    if (::RegOpenKeyExW(Root(hive), parentPath.c_str(), 0, KEY_ALL_ACCESS, &parent) != ERROR_SUCCESS)
        return false;
    const LONG rc = ::RegDeleteKeyExW(parent, subkey.c_str(), KEY_WOW64_64KEY, 0);
    ::RegCloseKey(parent);
    return rc == ERROR_SUCCESS;
}

bool DeleteRegKeyIfEmpty(Hive hive, const std::wstring& parentPath, const std::wstring& subkey) {
    DWORD subkeys = 0, values = 0;
    {
        RegKey::Handle key;
        const std::wstring path = parentPath + L"\\" + subkey;
        if (::RegOpenKeyExW(Root(hive), path.c_str(), 0, KEY_QUERY_VALUE, &key.key) != ERROR_SUCCESS ||
            ::RegQueryInfoKeyW(key.key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                               nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            return false;
    }
    return subkeys == 0 && values == 0 && DeleteRegKey(hive, parentPath, subkey);
}

} // namespace plat
