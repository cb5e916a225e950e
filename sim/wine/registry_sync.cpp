/*
 * Copies two registry trees between registry.ini and the Wine prefix. RegistryToPrefix deletes
 * each kTrees tree in the prefix and recreates its keys from the matching ini sections;
 * RegistryFromPrefix walks the same trees with Collect, compares them with the ini through Same,
 * and replaces those sections only when they differ. Only sz, expand_sz and dword values cross.
 */
#include "sim/wine/registry_sync.h"

#include "platform/format.h"
#include "platform/text.h"
#include "sim/pc/registry_ini.h"
#include "sim/pc/state_file.h"
#include "sim/pc/win32/registry_keys.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include <windows.h>

namespace zsim::wine {
namespace {

using plat::sim::OpenKey;
using plat::sim::SubKeys;

struct Tree {
    const wchar_t* hiveName; // as registry.ini names it
    HKEY hive;
    const wchar_t* path;
};

// Both directions iterate these trees; RegistryToPrefix maps every hive name but HKLM to
// HKEY_CURRENT_USER.
const Tree kTrees[] = {
    {L"HKLM", HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Services\\nhi"},
    {L"HKCU", HKEY_CURRENT_USER, L"SOFTWARE\\Brenmar"},
};

std::wstring Section(const Tree& tree) {
    return std::wstring(tree.hiveName) + L"\\" + tree.path;
}

// A key and its values (name, stored form), as registry.ini holds them.
struct KeyValues {
    std::wstring key;
    std::vector<std::pair<std::wstring, std::wstring>> values;
};

// Case-insensitive, and the match must end at a backslash: "hkcu\software\brenmar\x" is in the
// tree, "HKCU\SOFTWARE\BrenmarX" is not.
bool InTree(const std::wstring& section, const Tree& tree) {
    const std::wstring root = plat::AsciiLower(Section(tree));
    const std::wstring name = plat::AsciiLower(section);
    return name == root || (name.size() > root.size() && name.compare(0, root.size(), root) == 0 &&
                            name[root.size()] == L'\\');
}

void WriteValue(HKEY key, const std::wstring& name, const std::wstring& stored) {
    // "@" stands for the key's default value, which the registry names with an empty string;
    // ValuesOf maps it back.
    const std::wstring valueName = name == L"@" ? std::wstring() : name;
    if (const auto text = plat::sim::DataOfType(stored, {L"sz:", L"expand_sz:"})) {
        // The first test accepted either prefix, so anything not "sz:" here is expand_sz; the
        // string is written with its terminating NUL.
        const DWORD type = plat::sim::DataOfType(stored, {L"sz:"}) ? REG_SZ : REG_EXPAND_SZ;
        ::RegSetValueExW(key, valueName.c_str(), 0, type, reinterpret_cast<const BYTE*>(text->c_str()),
                         static_cast<DWORD>((text->size() + 1) * sizeof(wchar_t)));
    } else if (const auto number = plat::sim::DataOfType(stored, {L"dword:"})) {
        // A dword that ParseDword rejects, like any value of another type, is skipped without a
        // write.
        if (const auto value = plat::sim::ParseDword(*number)) {
            const DWORD dword = *value;
            ::RegSetValueExW(key, valueName.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dword),
                             sizeof dword);
        }
    }
}

// The values of a key in the forms registry.ini stores.
std::vector<std::pair<std::wstring, std::wstring>> ValuesOf(HKEY key) {
    std::vector<std::pair<std::wstring, std::wstring>> values;
    for (DWORD i = 0;; ++i) {
        // Room for the longest value name the registry allows; reset before each call, as
        // RegEnumValueW overwrites it.
        wchar_t name[16384];
        DWORD nameLength = 16384;
        DWORD type = 0;
        DWORD size = 0;
        // The first call asks only for the data size; a failure here, including
        // ERROR_NO_MORE_ITEMS, ends the walk.
        if (::RegEnumValueW(key, i, name, &nameLength, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
            break;
        std::vector<BYTE> data(size + sizeof(wchar_t));
        nameLength = 16384;
        if (::RegEnumValueW(key, i, name, &nameLength, nullptr, &type, data.data(), &size) != ERROR_SUCCESS)
            continue;
        const std::wstring stored = nameLength == 0 ? L"@" : std::wstring(name, nameLength);
        if (type == REG_DWORD && size == sizeof(DWORD)) {
            DWORD value = 0;
            std::memcpy(&value, data.data(), sizeof value);
            // For example a DWORD of 5 is stored as "dword:0x00000005".
            values.emplace_back(stored, Fmt(L"dword:0x%08X", value));
        } else if (type == REG_SZ || type == REG_EXPAND_SZ) {
            // An odd byte count loses its last byte; trailing NULs, normally the stored
            // terminator, are trimmed below.
            std::wstring text(reinterpret_cast<const wchar_t*>(data.data()), size / sizeof(wchar_t));
            while (!text.empty() && text.back() == L'\0')
                text.pop_back();
            values.emplace_back(stored, (type == REG_SZ ? L"sz:" : L"expand_sz:") + text);
        }
    }
    return values;
}

// The keys of a tree of the prefix that hold values. registry.ini keeps no key without values: a key
// exists there through its values or the keys below it, so the parents that Windows keeps after
// their last subkey went (TY-DOCK-FWUPDATE after PWRUSB) are not carried over.
void Collect(HKEY parent, const std::wstring& path, const std::wstring& section,
             std::vector<KeyValues>& out) {
    OpenKey key;
    if (::RegOpenKeyExW(parent, path.c_str(), 0, KEY_READ, key.Receive()) != ERROR_SUCCESS)
        return;
    auto values = ValuesOf(key.Get());
    if (!values.empty())
        out.push_back({section, std::move(values)});
    // Each subkey's section is the parent's plus "\name", so sections mirror the prefix paths
    // under the tree's root.
    for (const auto& sub : SubKeys(key.Get()))
        Collect(key.Get(), sub, section + L"\\" + sub, out);
}

// Sorted, with key and value names in one letter case, so that two readings compare.
std::vector<KeyValues> Normal(std::vector<KeyValues> keys) {
    for (auto& k : keys) {
        // Only names are lowered: a change of letter case inside string data still counts.
        k.key = plat::AsciiLower(k.key);
        for (auto& [name, stored] : k.values)
            name = plat::AsciiLower(name);
        std::sort(k.values.begin(), k.values.end());
    }
    std::sort(keys.begin(), keys.end(), [](const KeyValues& a, const KeyValues& b) { return a.key < b.key; });
    return keys;
}

// Keys without values count as absent on both sides (see Collect).
bool Same(std::vector<KeyValues> a, std::vector<KeyValues> b) {
    const auto empty = [](const KeyValues& k) { return k.values.empty(); };
    // FileTrees can yield a section with no values while Collect never does, so both sides drop
    // them before comparing.
    std::erase_if(a, empty);
    std::erase_if(b, empty);
    const auto x = Normal(std::move(a)), y = Normal(std::move(b));
    if (x.size() != y.size())
        return false;
    for (size_t i = 0; i < x.size(); ++i)
        if (x[i].key != y[i].key || x[i].values != y[i].values)
            return false;
    return true;
}

std::vector<KeyValues> FileTrees(const plat::sim::RegistryDoc& doc) {
    std::vector<KeyValues> keys;
    for (const auto& section : doc.Keys())
        for (const Tree& tree : kTrees)
            if (InTree(section, tree))
                keys.push_back({section, doc.Values(section)});
    return keys;
}

} // namespace

void RegistryToPrefix() {
    const plat::sim::RegistryDoc doc(plat::sim::ReadStateFile(plat::sim::RegistryIni()));
    // Deleting first removes keys and values the ini no longer has; the result is ignored, as a
    // tree may not exist yet.
    for (const Tree& tree : kTrees)
        ::RegDeleteTreeW(tree.hive, tree.path);
    for (const auto& k : FileTrees(doc)) {
        // InTree guarantees a backslash: "HKLM\SYSTEM\..." splits into hive "HKLM" and the path
        // after it.
        const size_t slash = k.key.find(L'\\');
        const HKEY hive = k.key.compare(0, slash, L"HKLM") == 0 ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
        OpenKey key;
        // RegCreateKeyExW creates any missing parents; a key it cannot create is skipped with its
        // values.
        if (::RegCreateKeyExW(hive, k.key.substr(slash + 1).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              key.Receive(), nullptr) != ERROR_SUCCESS)
            continue;
        for (const auto& [name, stored] : k.values)
            WriteValue(key.Get(), name, stored);
    }
}

bool RegistryFromPrefix() {
    std::vector<KeyValues> prefix;
    for (const Tree& tree : kTrees)
        Collect(tree.hive, tree.path, Section(tree), prefix);
    const plat::sim::RegistryDoc before(plat::sim::ReadStateFile(plat::sim::RegistryIni()));
    if (Same(FileTrees(before), prefix))
        return true;
    // The edit re-parses the text it is given; the trees' sections are deleted and the prefix's
    // keys added, so other sections stay as they were.
    return plat::sim::EditStateFile(plat::sim::RegistryIni(), [&](std::wstring& text) {
        plat::sim::RegistryDoc doc(text);
        for (const Tree& tree : kTrees)
            doc.DeleteTree(Section(tree));
        for (const auto& k : prefix) {
            doc.AddSection(k.key);
            for (const auto& [name, stored] : k.values)
                doc.SetValue(k.key, name, stored);
        }
        text = doc.Text();
        return true;
    });
}

} // namespace zsim::wine
