#include "platform/version_info.h"

#include "platform/elf_section.h"
#include "platform/version_block.h"
#include "sim/pc/posix/host_io.h"
#include "sim/pc/posix/path_map.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {
namespace {

// The section that the build adds to the program file; the same block a Windows program carries
// as its version resource.
constexpr std::string_view kSectionName = ".versioninfo";
// A version block states its length in 16 bits, so nothing larger is one.
constexpr size_t kMaxBlock = 0xFFFF;

} // namespace

std::optional<VersionInfo> VersionInfo::Load(const std::wstring& path) {
    const auto host = pathmap::ToHostPath(path);
    if (!host)
        return std::nullopt;
    // Read from the file itself at every call, never from the running image, so that the answer is
    // what the file on disk says now.
    host::UniqueFd fd(::open(host->c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (!fd.Valid() || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    const uint64_t fileSize = static_cast<uint64_t>(st.st_size);
    const int descriptor = fd.Get();
    auto read = [descriptor, fileSize](uint64_t offset, size_t size, std::string& out) {
        if (offset > fileSize || size > fileSize - offset)
            return false;
        out.assign(size, '\0');
        size_t done = 0;
        while (done < size) {
            const ssize_t n =
                ::pread(descriptor, out.data() + done, size - done, static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += static_cast<size_t>(n);
        }
        return true;
    };
    auto block = elf::ReadSection(read, kSectionName, kMaxBlock);
    if (!block || block->empty())
        return std::nullopt;
    return VersionInfo(std::move(*block));
}

std::optional<std::string> VersionInfo::QueryValue(std::wstring_view subBlock) const {
    const auto value = verblock::FindValue(block_, subBlock);
    if (!value)
        return std::nullopt;
    return std::string(value->bytes);
}

std::optional<std::wstring> VersionInfo::QueryString(std::wstring_view subBlock) const {
    const auto value = verblock::FindValue(block_, subBlock);
    if (!value)
        return std::nullopt;
    return verblock::TextOf(value->bytes);
}

} // namespace plat
