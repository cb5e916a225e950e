#include "sim/pc/state_file.h"

#include "platform/profile_text.h"
#include "platform/text.h"
#include "sim/pc/host_io.h"
#include "sim/pc/sim_pc.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace plat::sim {
namespace {

// Keeps errno as the caller left it: LastErrorMessage reports the program's own file calls.
class ErrnoKeeper {
  public:
    ErrnoKeeper() : saved_(errno) {}
    ~ErrnoKeeper() { errno = saved_; }
    ErrnoKeeper(const ErrnoKeeper&) = delete;
    ErrnoKeeper& operator=(const ErrnoKeeper&) = delete;

  private:
    int saved_;
};

// The simulator's lock file of the PC; held until the object goes.
class PcLock {
  public:
    PcLock() {
        host::MakeFolders(Root());
        fd_ = host::UniqueFd(::open((Root() + "/sim.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
        if (!fd_.Valid())
            return;
        int rc;
        do {
            rc = ::flock(fd_.Get(), LOCK_EX);
        } while (rc != 0 && errno == EINTR);
        held_ = rc == 0;
    }
    bool Held() const { return held_; }

  private:
    host::UniqueFd fd_;
    bool held_ = false;
};

enum class Encoding { Utf8, Utf8Bom, Utf16Le, Utf16Be };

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

std::wstring ReadStateFile(const std::string& hostPath) {
    const ErrnoKeeper keep;
    const auto bytes = host::ReadHostFile(hostPath);
    return bytes ? DecodeProfileBytes(*bytes) : std::wstring();
}

bool EditStateFile(const std::string& hostPath, const std::function<bool(std::wstring& text)>& edit) {
    const ErrnoKeeper keep;
    const PcLock lock;
    if (!lock.Held())
        return false;
    auto bytes = host::ReadHostFile(hostPath);
    // Only a missing file counts as empty: one that cannot be read must not be replaced.
    if (!bytes && ::access(hostPath.c_str(), F_OK) == 0)
        return false;
    bytes = bytes.value_or(std::string());
    std::wstring text = DecodeProfileBytes(*bytes);
    if (!edit(text))
        return false;
    return host::ReplaceHostFile(hostPath, Encode(text, EncodingOf(*bytes)));
}

} // namespace plat::sim
