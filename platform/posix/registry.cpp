// The registry over the simulated PC's registry.ini (see sim/pc/registry_ini.h for its form).
//
// Faults of machine.ini [Faults]: RegistryOpen_<key as its section is named>=fail (for example
// RegistryOpen_HKLM\SYSTEM\CurrentControlSet\Services\nhi=fail), RegistryReadOnly_<key>=fail (the
// key opens for reading only; asked for more, it refuses as for a missing right), RegistryCreate=fail,
// RegistryWrite=fail, RegistryDelete=fail. A key opened for reading takes no writes.
#include "platform/registry.h"

#include "platform/format.h"
#include "platform/text.h"
#include "sim/pc/machine_ini.h"
#include "sim/pc/registry_ini.h"
#include "sim/pc/sim_pc.h"
#include "sim/pc/state_file.h"

namespace plat {
namespace {

using sim::RegistryDoc;
using sim::RegistryIni;

// The section name of a key: hive and path, without leading or trailing backslashes on the path.
std::wstring KeyName(Hive hive, std::wstring_view path) {
    while (!path.empty() && path.front() == L'\\')
        path.remove_prefix(1);
    while (!path.empty() && path.back() == L'\\')
        path.remove_suffix(1);
    std::wstring name = hive == Hive::LocalMachine ? L"HKLM" : L"HKCU";
    if (!path.empty())
        name.append(L"\\").append(path);
    return name;
}

// Writes one value into an existing key; false on the fault, a deleted key or a name or text that
// cannot be stored.
bool WriteValue(std::wstring_view key, std::wstring_view name, std::wstring_view data,
                std::wstring_view shown) {
    const auto stored = sim::StoredName(name);
    if (!stored || data.find_first_of(L"\r\n") != std::wstring_view::npos)
        return false;
    if (sim::FaultRequested(sim::MachineText(), L"RegistryWrite"))
        return false;
    const bool written = sim::EditStateFile(RegistryIni(), [&](std::wstring& text) {
        RegistryDoc doc(text);
        if (!doc.KeyExists(key))
            return false; // deleted since it was opened
        doc.SetValue(key, *stored, data);
        text = doc.Text();
        return true;
    });
    if (written)
        sim::Journal(FmtA("registry value written: %s\\%s=%s", key, *stored, shown));
    return written;
}

} // namespace

// The key's section name in registry.ini, and whether it was opened for writing too.
struct RegKey::Handle {
    std::wstring path;
    bool writable = true;
};

RegKey::RegKey() = default;
RegKey::~RegKey() = default;
RegKey::RegKey(RegKey&& other) noexcept = default;
RegKey& RegKey::operator=(RegKey&& other) noexcept = default;

RegKey RegKey::Open(Hive hive, const std::wstring& path, KeyAccess access) {
    RegKey key;
    const std::wstring name = KeyName(hive, path);
    const std::wstring machine = sim::MachineText();
    if (sim::FaultRequested(machine, L"RegistryOpen_" + name))
        return key;
    if (access == KeyAccess::All && sim::FaultRequested(machine, L"RegistryReadOnly_" + name))
        return key;
    if (RegistryDoc(sim::ReadStateFile(RegistryIni())).KeyExists(name))
        key.handle_ = std::make_unique<Handle>(Handle{name, access == KeyAccess::All});
    return key;
}

RegKey RegKey::Create(Hive hive, const std::wstring& path) {
    RegKey key;
    const std::wstring name = KeyName(hive, path);
    if (sim::FaultRequested(sim::MachineText(), L"RegistryCreate"))
        return key;
    bool existed = false;
    const bool created = sim::EditStateFile(RegistryIni(), [&](std::wstring& text) {
        RegistryDoc doc(text);
        existed = doc.KeyExists(name);
        if (existed)
            return false;
        // The registry makes the missing keys above it too, and they stay when it goes.
        for (size_t slash = name.find(L'\\', name.find(L'\\') + 1); slash != std::wstring::npos;
             slash = name.find(L'\\', slash + 1))
            if (!doc.KeyExists(std::wstring_view(name).substr(0, slash)))
                doc.AddSection(std::wstring_view(name).substr(0, slash));
        doc.AddSection(name);
        text = doc.Text();
        return true;
    });
    if (created)
        sim::Journal("registry key created: " + Narrow(name));
    if (existed || created)
        key.handle_ = std::make_unique<Handle>(Handle{name});
    return key;
}

std::optional<std::wstring> RegKey::ReadString(const std::wstring& name, size_t maxChars) const {
    if (!handle_)
        return std::nullopt;
    const auto stored =
        RegistryDoc(sim::ReadStateFile(RegistryIni())).Value(handle_->path, name.empty() ? L"@" : name);
    auto text = stored ? sim::DataOfType(*stored, {L"sz:", L"expand_sz:"}) : std::nullopt;
    // A value longer than the caller's buffer is not read at all, as the registry reports it.
    if (text && text->size() > maxChars)
        return std::nullopt;
    return text;
}

std::optional<uint32_t> RegKey::ReadDword(const std::wstring& name) const {
    if (!handle_)
        return std::nullopt;
    const auto stored =
        RegistryDoc(sim::ReadStateFile(RegistryIni())).Value(handle_->path, name.empty() ? L"@" : name);
    const auto text = stored ? sim::DataOfType(*stored, {L"dword:"}) : std::nullopt;
    return text ? sim::ParseDword(*text) : std::nullopt;
}

bool RegKey::WriteDword(const std::wstring& name, uint32_t value) {
    return handle_ && handle_->writable &&
           WriteValue(handle_->path, name, Fmt(L"dword:0x%08x", value), Fmt(L"%u", value));
}

bool RegKey::WriteString(const std::wstring& name, const std::wstring& value) {
    return handle_ && handle_->writable &&
           WriteValue(handle_->path, name, L"sz:" + value, L"\"" + value + L"\"");
}

namespace {

// Deletes the key with the keys below it, or (onlyEmpty) only a key that holds nothing.
bool DeleteKey(Hive hive, const std::wstring& parentPath, const std::wstring& subkey, bool onlyEmpty) {
    const std::wstring key = KeyName(hive, parentPath + L"\\" + subkey);
    if (key.find(L'\\') == std::wstring::npos || sim::FaultRequested(sim::MachineText(), L"RegistryDelete"))
        return false;
    const bool deleted = sim::EditStateFile(RegistryIni(), [&](std::wstring& text) {
        RegistryDoc doc(text);
        if ((onlyEmpty && !doc.HoldsNothing(key)) || !doc.DeleteTree(key))
            return false;
        text = doc.Text();
        return true;
    });
    if (deleted)
        sim::Journal("registry key deleted: " + Narrow(key));
    return deleted;
}

} // namespace

bool DeleteRegKey(Hive hive, const std::wstring& parentPath, const std::wstring& subkey) {
    return DeleteKey(hive, parentPath, subkey, false);
}

bool DeleteRegKeyIfEmpty(Hive hive, const std::wstring& parentPath, const std::wstring& subkey) {
    return DeleteKey(hive, parentPath, subkey, true);
}

} // namespace plat
