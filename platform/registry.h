#pragma once
// The registry: keys under HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER with string and 32-bit values.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace plat {

enum class Hive { LocalMachine, CurrentUser };
// What a key is opened for: reading its values only, or everything.
enum class KeyAccess { Read, All };

class RegKey {
  public:
    RegKey();
    ~RegKey();
    RegKey(RegKey&& other) noexcept;
    RegKey& operator=(RegKey&& other) noexcept;
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;

    // Opens an existing key; IsOpen() is false when it does not exist or cannot be opened with
    // that access. A key opened for reading takes no writes.
    static RegKey Open(Hive hive, const std::wstring& path, KeyAccess access = KeyAccess::All);
    // Opens the key, creating it (and its parents) when missing.
    static RegKey Create(Hive hive, const std::wstring& path);

    bool IsOpen() const { return handle_ != nullptr; }
    // At most maxChars characters; nothing when the value is missing or not a string.
    std::optional<std::wstring> ReadString(const std::wstring& name, size_t maxChars) const;
    std::optional<uint32_t> ReadDword(const std::wstring& name) const;
    bool WriteDword(const std::wstring& name, uint32_t value);
    bool WriteString(const std::wstring& name, const std::wstring& value);

    // What the backend keeps of an open key.
    struct Handle;

  private:
    std::unique_ptr<Handle> handle_;
};

// Deletes the subkey (and its values) of parentPath; false when it cannot.
bool DeleteRegKey(Hive hive, const std::wstring& parentPath, const std::wstring& subkey);
// Deletes the subkey only when it holds no value and no key; false when it holds something, is
// missing or cannot be deleted.
bool DeleteRegKeyIfEmpty(Hive hive, const std::wstring& parentPath, const std::wstring& subkey);

} // namespace plat
