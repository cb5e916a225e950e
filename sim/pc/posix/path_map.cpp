#include "sim/pc/posix/path_map.h"

#include "platform/text.h"
#include "sim/pc/posix/host_io.h"
#include "sim/pc/sim_pc.h"

#include <dirent.h>
#include <limits.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace plat::pathmap {
namespace {

// The process's current directory as the host names it.
std::string CurrentHostDir() {
    return host::AbsoluteHostPath(".");
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

std::string Join(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// The entry of folder that name stands for: the exact name when it exists, otherwise the first
// (in byte order, so that the choice does not depend on the directory's order) that differs only
// in case; nothing when there is none.
std::optional<std::string> MatchEntry(const std::string& folder, const std::string& name) {
    if (Exists(Join(folder, name)))
        return name;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir)
        return std::nullopt;
    std::optional<std::string> best;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view candidate(entry->d_name);
        if (EqualsNoCase(candidate, name) && (!best || candidate < *best))
            best = std::string(candidate);
    }
    return best;
}

// Splits at both separators, dropping empty parts and "." and going up on "..", never above the root.
std::vector<std::wstring> Components(std::wstring_view path) {
    std::vector<std::wstring> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find_first_of(L"\\/", start);
        if (end == std::wstring_view::npos)
            end = path.size();
        const std::wstring_view part = path.substr(start, end - start);
        if (part == L"..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != L".") {
            parts.emplace_back(part);
        }
        start = end + 1;
    }
    return parts;
}

bool IsSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

bool IsDriveLetter(wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

// The rest of path below folder ("" for folder itself), or nothing when path is not inside it.
std::optional<std::string> Below(const std::string& path, const std::string& folder) {
    if (path == folder)
        return std::string();
    if (folder == "/")
        return path.substr(1);
    if (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
        path[folder.size()] == '/')
        return path.substr(folder.size() + 1);
    return std::nullopt;
}

} // namespace

std::optional<std::string> ToHostPath(const std::wstring& winPath) {
    std::wstring_view path(winPath);
    if (path.empty())
        return std::nullopt;
    if (path.size() >= 4 && IsSeparator(path[0]) && IsSeparator(path[1]) && path[2] == L'?' &&
        IsSeparator(path[3]))
        path.remove_prefix(4); // the long-path prefix adds nothing here

    wchar_t drive = 0;
    std::wstring rest;
    if (path.size() >= 2 && path[1] == L':' && IsDriveLetter(path[0])) {
        drive = path[0];
        rest = path.substr(2);
        if (rest.empty() || !IsSeparator(rest[0])) {
            // "C:name" counts from the current directory when that is on the same drive.
            const std::wstring current = ToWindowsPath(CurrentHostDir());
            if (EqualsNoCase(current.substr(0, 1), std::wstring(1, drive)))
                rest = current.substr(2) + L"\\" + rest;
        }
    } else if (!path.empty() && IsSeparator(path[0])) {
        if (path.size() >= 2 && IsSeparator(path[1]))
            return std::nullopt; // network shares do not exist on the simulated PC
        const std::wstring current = ToWindowsPath(CurrentHostDir());
        drive = current[0];
        rest = path;
    } else {
        const std::wstring current = ToWindowsPath(CurrentHostDir());
        drive = current[0];
        rest = current.substr(2) + L"\\" + std::wstring(path);
    }

    const bool onZ = drive == L'Z' || drive == L'z';
    if (!onZ && drive != L'C' && drive != L'c')
        return std::nullopt;
    std::string host = onZ ? std::string(1, '/') : sim::DriveC();

    bool matching = true; // below a missing component nothing can exist
    for (const auto& component : Components(rest)) {
        std::string name = ToUtf8(component);
        if (matching) {
            if (auto entry = MatchEntry(host, name))
                name = *entry;
            else
                matching = false;
        }
        host = Join(host, name);
    }
    return host;
}

std::wstring ToWindowsPath(const std::string& hostPath) {
    const std::string path = host::AbsoluteHostPath(hostPath);

    // The process's current directory comes back resolved, so drive_c is compared in both forms.
    std::vector<std::string> drives{host::AbsoluteHostPath(sim::DriveC())};
    char resolved[PATH_MAX];
    if (::realpath(drives[0].c_str(), resolved) && drives[0] != resolved)
        drives.emplace_back(resolved);

    std::wstring out = L"Z:\\";
    std::string rest = path.substr(1);
    for (const auto& driveC : drives) {
        if (auto below = Below(path, driveC)) {
            out = L"C:\\";
            rest = *below;
            break;
        }
    }
    for (auto& c : rest)
        if (c == '/')
            c = '\\';
    return out + FromUtf8(rest);
}

bool IsFolderAt(const std::wstring& winPath) {
    const auto host = ToHostPath(winPath);
    struct stat st {};
    return host && ::stat(host->c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace plat::pathmap
