#pragma once
// registry.ini of the simulated PC (<Root()>/registry.ini), one section per key, named by its hive
// (HKLM or HKCU) and path, holding the key's values:
//
//   [HKLM\SYSTEM\CurrentControlSet\Services\nhi]
//   ImagePath=expand_sz:\SystemRoot\System32\drivers\TbtBusDrv.sys
//   [HKCU\SOFTWARE\Brenmar\TY-DOCK-FWUPDATE\PWRUSB]
//   ACPowerIndex=dword:0x00000001
//   defaultExecutionPolicy=sz:RemoteSigned
//
// Key paths and value names compare without regard to case. A key exists when its section does, or
// when a section below it does: parents need no sections of their own. Value types: "sz:" and
// "expand_sz:" strings, the text being everything after the colon up to the end of the line (an
// expand_sz value is returned unexpanded, as the registry returns it); "dword:" 32-bit numbers,
// written as 0x and eight hex digits, read in hex (0x) or decimal. "@" names a key's default value.
// Lines starting with ';' are comments. A string with a line break and a name with '=' cannot be
// stored: writing them fails.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plat::sim {

std::string RegistryIni();

// registry.ini as lines, so that comments and the order of everything survive a change. Keys are
// named by their sections ("HKCU\SOFTWARE\...").
class RegistryDoc {
  public:
    explicit RegistryDoc(std::wstring_view text);
    std::wstring Text() const;

    bool KeyExists(std::wstring_view key) const;
    // The keys that have sections, in file order (a name standing twice counts once), and the
    // values of one as name and stored form, in file order.
    std::vector<std::wstring> Keys() const;
    std::vector<std::pair<std::wstring, std::wstring>> Values(std::wstring_view key) const;
    // The stored form of a value ("dword:0x00000001"); nothing when the key's section lacks it.
    std::optional<std::wstring> Value(std::wstring_view key, std::wstring_view name) const;
    void SetValue(std::wstring_view key, std::wstring_view name, std::wstring_view data);
    void AddSection(std::wstring_view key);
    // Removes the key's sections and those of the keys below it; false when there were none.
    bool DeleteTree(std::wstring_view key);
    // The key exists and holds neither a value nor a key below it.
    bool HoldsNothing(std::wstring_view key) const;

  private:
    // The first section of that name: the one that counts.
    size_t FindSection(std::wstring_view key) const;

    std::vector<std::wstring> lines_;
};

// The text of a value of one of the types, or nothing for another type.
std::optional<std::wstring> DataOfType(std::wstring_view stored,
                                       std::initializer_list<std::wstring_view> types);
// A "dword:" number, in hex after 0x or in decimal.
std::optional<uint32_t> ParseDword(std::wstring_view text);
// A value name as the file stores it; nothing for a name that a line cannot hold.
std::optional<std::wstring> StoredName(std::wstring_view name);

} // namespace plat::sim
