// The registry of the simulated PC: <Root()>/registry.ini, one section per key, named by its hive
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
//
// Faults of machine.ini [Faults]: RegistryOpen_<key as its section is named>=fail (for example
// RegistryOpen_HKLM\SYSTEM\CurrentControlSet\Services\nhi=fail), RegistryCreate=fail,
// RegistryWrite=fail, RegistryDelete=fail.
#include "platform/registry.h"

#include "platform/format.h"
#include "sim/pc/machine_ini.h"
#include "sim/pc/sim_pc.h"
#include "sim/pc/state_file.h"
#include "platform/text.h"

#include <vector>

namespace plat {
namespace {

std::string RegistryIni() {
    return sim::Root() + "/registry.ini";
}

std::wstring_view Trim(std::wstring_view s) {
    while (!s.empty() && (s.front() == L' ' || s.front() == L'\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == L' ' || s.back() == L'\t'))
        s.remove_suffix(1);
    return s;
}

bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix) {
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// The key itself or a key below it.
bool InTree(std::wstring_view section, std::wstring_view key) {
    return EqualsNoCase(section, key) ||
           (section.size() > key.size() && section[key.size()] == L'\\' && StartsWithNoCase(section, key));
}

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

// registry.ini as lines, so that comments and the order of everything survive a change.
class RegDoc {
  public:
    explicit RegDoc(std::wstring_view text) {
        size_t pos = 0;
        while (pos < text.size()) {
            size_t end = pos;
            while (end < text.size() && text[end] != L'\r' && text[end] != L'\n')
                ++end;
            lines_.emplace_back(text.substr(pos, end - pos));
            if (end < text.size())
                end += (text[end] == L'\r' && end + 1 < text.size() && text[end + 1] == L'\n') ? 2 : 1;
            pos = end;
        }
    }

    std::wstring Text() const {
        std::wstring out;
        for (const auto& line : lines_)
            out.append(line).append(L"\r\n");
        return out;
    }

    bool KeyExists(std::wstring_view key) const {
        if (key.find(L'\\') == std::wstring_view::npos)
            return true; // a hive's root
        for (const auto& line : lines_) {
            const auto header = Header(line);
            if (header && InTree(*header, key))
                return true;
        }
        return false;
    }

    // The stored form of a value ("dword:0x00000001"); nothing when the key's section lacks it.
    std::optional<std::wstring> Value(std::wstring_view key, std::wstring_view name) const {
        const size_t header = FindSection(key);
        if (header == kNone)
            return std::nullopt;
        for (size_t i = header + 1; i < lines_.size() && !Header(lines_[i]); ++i) {
            std::wstring_view lineName, data;
            if (Entry(lines_[i], lineName, data) && EqualsNoCase(lineName, name))
                return std::wstring(data);
        }
        return std::nullopt;
    }

    void SetValue(std::wstring_view key, std::wstring_view name, std::wstring_view data) {
        size_t header = FindSection(key);
        if (header == kNone) {
            lines_.push_back(L"[" + std::wstring(key) + L"]");
            header = lines_.size() - 1;
        }
        size_t insertAt = header + 1;
        for (size_t i = header + 1; i < lines_.size() && !Header(lines_[i]); ++i) {
            std::wstring_view lineName, old;
            if (!Entry(lines_[i], lineName, old))
                continue;
            if (EqualsNoCase(lineName, name)) {
                lines_[i] = std::wstring(lineName) + L"=" + std::wstring(data);
                return;
            }
            insertAt = i + 1;
        }
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt),
                      std::wstring(name) + L"=" + std::wstring(data));
    }

    void AddSection(std::wstring_view key) { lines_.push_back(L"[" + std::wstring(key) + L"]"); }

    // Removes the key's sections and those of the keys below it; false when there were none.
    bool DeleteTree(std::wstring_view key) {
        std::vector<std::wstring> kept;
        bool removing = false;
        bool removed = false;
        for (auto& line : lines_) {
            if (const auto header = Header(line))
                removing = InTree(*header, key);
            removed = removed || removing;
            if (!removing)
                kept.push_back(std::move(line));
        }
        lines_ = std::move(kept);
        return removed;
    }

  private:
    static constexpr size_t kNone = static_cast<size_t>(-1);

    static std::optional<std::wstring_view> Header(std::wstring_view line) {
        line = Trim(line);
        const size_t close = line.rfind(L']');
        if (line.empty() || line.front() != L'[' || close == std::wstring_view::npos)
            return std::nullopt;
        return Trim(line.substr(1, close - 1));
    }

    static bool Entry(std::wstring_view line, std::wstring_view& name, std::wstring_view& data) {
        const std::wstring_view content = Trim(line);
        if (content.empty() || content.front() == L';' || content.front() == L'[')
            return false;
        const size_t equals = line.find(L'=');
        if (equals == std::wstring_view::npos)
            return false;
        name = Trim(line.substr(0, equals));
        data = line.substr(equals + 1);
        while (!data.empty() && (data.front() == L' ' || data.front() == L'\t'))
            data.remove_prefix(1);
        return true;
    }

    // The first section of that name: the one that counts.
    size_t FindSection(std::wstring_view key) const {
        for (size_t i = 0; i < lines_.size(); ++i) {
            const auto header = Header(lines_[i]);
            if (header && EqualsNoCase(*header, key))
                return i;
        }
        return kNone;
    }

    std::vector<std::wstring> lines_;
};

// The text of a value of one of the types, or nothing for another type.
std::optional<std::wstring> DataOfType(std::wstring_view stored,
                                       std::initializer_list<std::wstring_view> types) {
    for (const auto type : types) {
        if (StartsWithNoCase(stored, type))
            return std::wstring(stored.substr(type.size()));
    }
    return std::nullopt;
}

std::optional<uint32_t> ParseDword(std::wstring_view text) {
    text = Trim(text);
    unsigned base = 10;
    if (StartsWithNoCase(text, L"0x")) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty())
        return std::nullopt;
    uint64_t value = 0;
    for (const wchar_t c : text) {
        unsigned digit;
        if (c >= L'0' && c <= L'9')
            digit = static_cast<unsigned>(c - L'0');
        else if (base == 16 && c >= L'a' && c <= L'f')
            digit = static_cast<unsigned>(c - L'a' + 10);
        else if (base == 16 && c >= L'A' && c <= L'F')
            digit = static_cast<unsigned>(c - L'A' + 10);
        else
            return std::nullopt;
        value = value * base + digit;
        if (value > 0xFFFFFFFFull)
            return std::nullopt;
    }
    return static_cast<uint32_t>(value);
}

// A value name as the file stores it; nothing for a name that a line cannot hold.
std::optional<std::wstring> StoredName(std::wstring_view name) {
    if (name.empty())
        return std::wstring(L"@");
    if (name.find_first_of(L"=\r\n") != std::wstring_view::npos || Trim(name) != name ||
        name.front() == L';' || name.front() == L'[')
        return std::nullopt;
    return std::wstring(name);
}

// Writes one value into an existing key; false on the fault, a deleted key or a name or text that
// cannot be stored.
bool WriteValue(std::wstring_view key, std::wstring_view name, std::wstring_view data,
                std::wstring_view shown) {
    const auto stored = StoredName(name);
    if (!stored || data.find_first_of(L"\r\n") != std::wstring_view::npos)
        return false;
    if (sim::FaultRequested(sim::MachineText(), L"RegistryWrite"))
        return false;
    const bool written = sim::EditStateFile(RegistryIni(), [&](std::wstring& text) {
        RegDoc doc(text);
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

RegKey RegKey::Open(Hive hive, const std::wstring& path) {
    RegKey key;
    key.hive_ = hive;
    key.path_ = KeyName(hive, path);
    if (sim::FaultRequested(sim::MachineText(), L"RegistryOpen_" + key.path_))
        return key;
    key.open_ = RegDoc(sim::ReadStateFile(RegistryIni())).KeyExists(key.path_);
    return key;
}

RegKey RegKey::Create(Hive hive, const std::wstring& path) {
    RegKey key;
    key.hive_ = hive;
    key.path_ = KeyName(hive, path);
    if (sim::FaultRequested(sim::MachineText(), L"RegistryCreate"))
        return key;
    bool existed = false;
    const bool created = sim::EditStateFile(RegistryIni(), [&](std::wstring& text) {
        RegDoc doc(text);
        existed = doc.KeyExists(key.path_);
        if (existed)
            return false;
        doc.AddSection(key.path_);
        text = doc.Text();
        return true;
    });
    if (created)
        sim::Journal("registry key created: " + Narrow(key.path_));
    key.open_ = existed || created;
    return key;
}

std::optional<std::wstring> RegKey::ReadString(const std::wstring& name, size_t maxChars) const {
    if (!open_)
        return std::nullopt;
    const auto stored = RegDoc(sim::ReadStateFile(RegistryIni())).Value(path_, name.empty() ? L"@" : name);
    auto text = stored ? DataOfType(*stored, {L"sz:", L"expand_sz:"}) : std::nullopt;
    // A value longer than the caller's buffer is not read at all, as the registry reports it.
    if (text && text->size() > maxChars)
        return std::nullopt;
    return text;
}

std::optional<uint32_t> RegKey::ReadDword(const std::wstring& name) const {
    if (!open_)
        return std::nullopt;
    const auto stored = RegDoc(sim::ReadStateFile(RegistryIni())).Value(path_, name.empty() ? L"@" : name);
    const auto text = stored ? DataOfType(*stored, {L"dword:"}) : std::nullopt;
    return text ? ParseDword(*text) : std::nullopt;
}

bool RegKey::WriteDword(const std::wstring& name, uint32_t value) {
    return open_ && WriteValue(path_, name, Fmt(L"dword:0x%08x", value), Fmt(L"%u", value));
}

bool RegKey::WriteString(const std::wstring& name, const std::wstring& value) {
    return open_ && WriteValue(path_, name, L"sz:" + value, L"\"" + value + L"\"");
}

bool DeleteRegKey(Hive hive, const std::wstring& parentPath, const std::wstring& subkey) {
    const std::wstring key = KeyName(hive, parentPath + L"\\" + subkey);
    if (key.find(L'\\') == std::wstring::npos || sim::FaultRequested(sim::MachineText(), L"RegistryDelete"))
        return false;
    const bool deleted = sim::EditStateFile(RegistryIni(), [&](std::wstring& text) {
        RegDoc doc(text);
        if (!doc.DeleteTree(key))
            return false;
        text = doc.Text();
        return true;
    });
    if (deleted)
        sim::Journal("registry key deleted: " + Narrow(key));
    return deleted;
}

} // namespace plat
