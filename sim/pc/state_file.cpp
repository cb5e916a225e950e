/*
 * Reads and rewrites the simulated PC's state files. ReadStateFile only decodes a file's bytes.
 * EditStateFile holds the PcLock around the whole read, decode, caller edit, re-encode and
 * replace. It writes in the encoding the old bytes showed and passes a changed machine.ini to
 * MachineChanged before the lock is released. Both keep the caller's last error through
 * host::ErrorKeeper.
 */
#include "sim/pc/state_file.h"

#include "platform/profile_text.h"
#include "platform/text.h"
#include "sim/pc/sim_pc.h"

namespace plat::sim {
namespace {

// The lock file of the PC in root, with the folder made when missing.
std::string LockFileIn(const std::string& root) {
    // The folder is made first so that a lock file can be created under a fresh root.
    host::MakeFolders(root);
    return root + "/sim.lock";
}

enum class Encoding { Utf8, Utf8Bom, Utf16Le, Utf16Be };

// Detection goes by byte-order mark; no mark, including an empty or missing file, means UTF-8
// without a mark.
Encoding EncodingOf(const std::string& bytes) {
    const auto starts = [&](std::string_view mark) { return bytes.compare(0, mark.size(), mark) == 0; };
    if (starts("\xFF\xFE"))
        return Encoding::Utf16Le;
    if (starts("\xFE\xFF"))
        return Encoding::Utf16Be;
    if (starts("\xEF\xBB\xBF"))
        return Encoding::Utf8Bom;
    return Encoding::Utf8;
}

std::string Encode(std::wstring_view text, Encoding encoding) {
    if (encoding == Encoding::Utf8)
        return ToUtf8(text);
    if (encoding == Encoding::Utf8Bom)
        return "\xEF\xBB\xBF" + ToUtf8(text);
    // UTF-16 is written code unit by code unit after its mark: unit 0x00E9 becomes E9 00
    // little-endian and 00 E9 big-endian.
    const bool little = encoding == Encoding::Utf16Le;
    std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
    for (char16_t unit : ToUtf16(text)) {
        const char low = static_cast<char>(unit & 0xFF);
        const char high = static_cast<char>(unit >> 8);
        out += little ? low : high;
        out += little ? high : low;
    }
    return out;
}

} // namespace

PcLock::PcLock() : PcLock(Root()) {}
PcLock::PcLock(const std::string& root) : lock_(LockFileIn(root)) {}

std::wstring ReadStateFile(const std::string& hostPath) {
    const host::ErrorKeeper keep;
    const auto bytes = host::ReadHostFile(hostPath);
    return bytes ? DecodeProfileBytes(*bytes) : std::wstring();
}

bool EditStateFile(const std::string& hostPath, const std::function<bool(std::wstring& text)>& edit) {
    const host::ErrorKeeper keep;
    const PcLock lock;
    // Without the lock nothing is read or written.
    if (!lock.Held())
        return false;
    auto bytes = host::ReadHostFile(hostPath);
    // Only a missing file counts as empty: one that cannot be read must not be replaced.
    if (!bytes && host::HostPathExists(hostPath))
        return false;
    bytes = bytes.value_or(std::string());
    std::wstring text = DecodeProfileBytes(*bytes);
    if (!edit(text))
        return false;
    // The text is written back in the encoding found in the old bytes; a missing file was empty,
    // so it becomes plain UTF-8.
    if (!host::ReplaceHostFile(hostPath, Encode(text, EncodingOf(*bytes))))
        return false;
    // This is an exact string comparison with MachineIni(). lock still lives here, so
    // MachineChanged runs under the PC's lock.
    if (hostPath == MachineIni())
        MachineChanged(text);
    return true;
}

} // namespace plat::sim
