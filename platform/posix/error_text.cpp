// The Windows system texts for the errors that the file calls of the Linux platform layer leave in
// errno. File::OpenRead and its kin fail a sharing conflict with the EWOULDBLOCK of their lock.
#include "platform/files.h"

#include <cerrno>
#include <string_view>

namespace plat {
namespace {

struct ErrorText {
    int error;
    std::wstring_view text;
};

constexpr ErrorText kTexts[] = {
    {0, L"The operation completed successfully.\r\n"},
    {ENOENT, L"The system cannot find the file specified.\r\n"},
    {ENOTDIR, L"The system cannot find the path specified.\r\n"},
    {ELOOP, L"The system cannot find the path specified.\r\n"},
    {EACCES, L"Access is denied.\r\n"},
    {EPERM, L"Access is denied.\r\n"},
    {EISDIR, L"Access is denied.\r\n"}, // what opening a folder as a file gives on Windows
    {EWOULDBLOCK, L"The process cannot access the file because it is being used by another process.\r\n"},
    {EAGAIN, L"The process cannot access the file because it is being used by another process.\r\n"},
    {EBUSY, L"The process cannot access the file because it is being used by another process.\r\n"},
    {ETXTBSY, L"The process cannot access the file because it is being used by another process.\r\n"},
    {EMFILE, L"The system cannot open the file.\r\n"},
    {ENFILE, L"The system cannot open the file.\r\n"},
    {EBADF, L"The handle is invalid.\r\n"},
    {ENOMEM, L"Not enough memory resources are available to process this command.\r\n"},
    {EROFS, L"The media is write protected.\r\n"},
    {EEXIST, L"The file exists.\r\n"},
    {ENOSPC, L"There is not enough space on the disk.\r\n"},
    {EDQUOT, L"There is not enough space on the disk.\r\n"},
    {ENAMETOOLONG, L"The filename or extension is too long.\r\n"},
    {EIO, L"The request could not be performed because of an I/O device error.\r\n"},
};

} // namespace

std::wstring LastErrorMessage() {
    const int error = errno;
    for (const auto& entry : kTexts) {
        if (entry.error == error)
            return std::wstring(entry.text);
    }
    return L"The parameter is incorrect.\r\n";
}

} // namespace plat
