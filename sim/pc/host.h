#pragma once
// What the simulated PC's library needs from the operating system it runs on: whole-file reads and
// replacements, the journal's appends, the PC's lock, the environment and the clock. One
// implementation per OS (sim/pc/posix/, sim/pc/win32/); the Linux build's programs and the Windows
// build's test programs under Wine work on the same PC folder through them.
//
// Host paths are UTF-8 texts in the OS's own form: "/tmp/pc/machine.ini" on Linux, "Z:\tmp\pc/machine.ini"
// on Windows (which takes either separator, so the library joins with "/" on both).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace plat::host {

// Reads a whole file, without taking any lock; nothing when it is missing or a folder.
std::optional<std::string> ReadHostFile(const std::string& path);
// Replaces a file by renaming a complete new one over it, so that a reader in another process sees
// either the old contents or the new, never half of them.
bool ReplaceHostFile(const std::string& path, std::string_view bytes);
// Appends in one write, creating the file when missing, so that lines of concurrent programs stay whole.
bool AppendHostFile(const std::string& path, std::string_view bytes);
// Creates a folder and its missing parents (like mkdir -p).
bool MakeFolders(const std::string& path);
bool HostPathExists(const std::string& path);
bool IsHostFolder(const std::string& path);
// The host path of a Windows path as the PC's programs see it (on Linux through the simulated PC's
// drive map; on Windows the path itself); nothing when it names no drive.
std::optional<std::string> HostPathOfWindowsPath(const std::wstring& path);
// The current folder as the PC's programs see it ("C:\Windows\Temp"); empty when it cannot be told.
std::wstring CurrentWindowsFolder();

// Creates or empties path and writes bytes while holding the file without sharing, the way the
// package's tools write their result files; whileHeld runs before the file is let go.
bool WriteHeldFile(const std::string& path, std::string_view bytes, const std::function<void()>& whileHeld);

// The absolute form of a host path (a relative one counts from the current folder; on Windows a
// Unix path "/tmp/pc" is the same folder on drive Z:, where Wine shows the host's root).
std::string AbsoluteHostPath(const std::string& path);
// The folder part of a host path and its last component, either separator counting.
std::string HostFolderOf(const std::string& path);
std::string HostNameOf(const std::string& path);

// An environment variable as UTF-8; nothing when it is not set.
std::optional<std::string> EnvironmentValue(const char* name);
void SetEnvironmentValue(const char* name, const std::string& value);

// The host path of the running program's file.
std::string ProgramFile();
// The file name the running program was started under: the file the system found for its command
// line (a copy of ours, hard-linked or copied under a tool's name, has that name).
std::string StartedName();

struct Stamp {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
};
// The host's local time, to the millisecond.
Stamp LocalNow();

// The exclusive lock of one file, held from construction until the object goes; waits for another
// holder. Both OSes lock the file's first byte with the same kind of lock (Linux: an open-file-
// description lock; Windows: LockFileEx, which Wine keeps as a POSIX record lock on the same byte),
// so a Linux program and a Windows program under Wine exclude each other. A holder that ends in
// any way lets go. Not re-entrant: a second lock of the same file in one process waits for ever.
class FileLock {
  public:
    explicit FileLock(const std::string& path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool Held() const { return held_; }

  private:
    intptr_t handle_ = -1;
    bool held_ = false;
};

// Keeps the calling program's last error (errno, GetLastError) as it was: the state files are the
// simulator's, and the program reports its own file calls' errors.
class ErrorKeeper {
  public:
    ErrorKeeper();
    ~ErrorKeeper();
    ErrorKeeper(const ErrorKeeper&) = delete;
    ErrorKeeper& operator=(const ErrorKeeper&) = delete;

  private:
    uint32_t saved_;
};

} // namespace plat::host
