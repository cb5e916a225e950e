#pragma once
// Files and folders, addressed by Windows paths ("C:\Windows\SpiFlash.ini", "Z:\opt\pkg\config.ini",
// or relative to the current directory). Every component of a path is matched without regard to
// case against what exists; a new file or folder gets its name as written.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

bool PathExists(const std::wstring& path); // a file or a folder
// One level, like CreateDirectory: false when it exists already or the parent is missing.
bool CreateFolder(const std::wstring& path);
bool DeleteFileAt(const std::wstring& path);
// Copies, replacing an existing target. False when the source cannot be read.
bool CopyFileReplace(const std::wstring& from, const std::wstring& to);

// Whole-file helpers for small files.
std::optional<std::string> ReadFileBytes(const std::wstring& path);
bool AppendFileBytes(const std::wstring& path, std::string_view bytes); // creates when missing

enum class Share { None, Read };

// An open file; closed when the object goes. Opening honours the sharing of other openers:
// a file held without sharing cannot be opened again until it is closed, by any process.
class File {
  public:
    File();
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Read-write, created when missing, never truncated.
    static File OpenReadWrite(const std::wstring& path, Share share);
    // Read only; fails when the file is missing or held by a writer (or without sharing).
    static File OpenRead(const std::wstring& path, Share share);
    // Write only, created or emptied.
    static File Create(const std::wstring& path);

    bool IsOpen() const { return handle_ != nullptr; }
    std::optional<uint64_t> Length() const;
    bool SeekEnd();
    bool Write(std::string_view bytes);
    // Reads up to size bytes; returns the number read (0 at the end), or -1 on error.
    long Read(char* buffer, size_t size);
    bool Flush();
    void Close();

    // What the backend keeps of an open file.
    struct Handle;

  private:
    explicit File(std::unique_ptr<Handle> handle);
    std::unique_ptr<Handle> handle_;
};

// The system's text for the error of the last failed file call (ends with CR LF, as on Windows).
std::wstring LastErrorMessage();

bool SetCurrentDir(const std::wstring& path);

// The full Windows path of the running program file.
std::wstring ModuleFileName();
// The folder for temporary files, with its trailing backslash.
std::wstring TempFolder();
// The system's folder of its own programs and DLLs ("C:\Windows\System32"), no trailing backslash;
// empty when the system does not say.
std::wstring SystemFolder();
// Creates a new empty file with a unique name in folder (like GetTempFileName with a prefix and
// no number); returns its full path, or an empty string when it cannot.
std::wstring CreateUniqueTempFile(const std::wstring& folder, const std::wstring& prefix);

} // namespace plat
