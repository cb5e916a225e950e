// Whole-file reads and appends over the file service, the same for every backend.
#include "platform/files.h"

namespace plat {

std::optional<std::string> ReadFileBytes(const std::wstring& path) {
    File file = File::OpenRead(path, Share::Read);
    if (!file.IsOpen())
        return std::nullopt;
    std::string out;
    char buffer[65536];
    for (;;) {
        const long n = file.Read(buffer, sizeof buffer);
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return out;
        out.append(buffer, static_cast<size_t>(n));
    }
}

bool AppendFileBytes(const std::wstring& path, std::string_view bytes) {
    File file = File::OpenReadWrite(path, Share::None);
    return file.IsOpen() && file.SeekEnd() && file.Write(bytes);
}

} // namespace plat
