#pragma once
// The one printf-style formatter of the program. Arguments are typed, so "%s" takes a wide or an
// 8-bit string alike and means the same on every platform (Windows' wide printf and the C library
// of Linux disagree on it). Message templates of the form "%1!d!" insert argument 1 as "%d" would.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

namespace plat {

struct FmtArg {
    enum class Kind { Signed, Unsigned, Float, Wide, Narrow, Pointer };
    Kind kind;
    int size = 4; // bytes of the integer it came from: %x of an int prints 32 bits, as in C
    int64_t s = 0;
    uint64_t u = 0;
    double f = 0;
    std::wstring_view ws;
    std::string_view ns;
    const void* p = nullptr;

    template <typename T>
    requires(std::is_integral_v<T>&& std::is_signed_v<T>) FmtArg(T v)
        : kind(Kind::Signed), size(sizeof(T) < 4 ? 4 : int(sizeof(T))), s(v) {}
    template <typename T>
    requires(std::is_integral_v<T>&& std::is_unsigned_v<T> && !std::is_same_v<T, bool>) FmtArg(T v)
        : kind(Kind::Unsigned), size(sizeof(T) < 4 ? 4 : int(sizeof(T))), u(v) {}
    FmtArg(bool v) : kind(Kind::Signed), s(v ? 1 : 0) {}
    FmtArg(wchar_t v) : kind(Kind::Unsigned), u(static_cast<uint32_t>(v)) {}
    FmtArg(double v) : kind(Kind::Float), f(v) {}
    FmtArg(float v) : kind(Kind::Float), f(v) {}
    FmtArg(const wchar_t* v) : kind(Kind::Wide), ws(v ? v : L"(null)") {}
    FmtArg(const std::wstring& v) : kind(Kind::Wide), ws(v) {}
    FmtArg(std::wstring_view v) : kind(Kind::Wide), ws(v) {}
    FmtArg(const char* v) : kind(Kind::Narrow), ns(v ? v : "(null)") {}
    FmtArg(const std::string& v) : kind(Kind::Narrow), ns(v) {}
    FmtArg(std::string_view v) : kind(Kind::Narrow), ns(v) {}
    FmtArg(const void* v) : kind(Kind::Pointer), p(v) {}
};

std::wstring FormatWide(std::wstring_view format, std::initializer_list<FmtArg> args);
std::string FormatNarrow(std::string_view format, std::initializer_list<FmtArg> args);

} // namespace plat

// Fmt(L"...", ...) gives a wide string, FmtA("...", ...) an 8-bit one.
template <typename... Args> std::wstring Fmt(std::wstring_view format, const Args&... args) {
    return plat::FormatWide(format, {plat::FmtArg(args)...});
}
template <typename... Args> std::string FmtA(std::string_view format, const Args&... args) {
    return plat::FormatNarrow(format, {plat::FmtArg(args)...});
}
