/*
 * Formats a printf-style pattern against typed arguments, for wide or 8-bit output from one
 * template. FormatImpl walks the pattern, parses each conversion into flags, width, precision and
 * letter, takes arguments in order and hands each to FormatOne. Strings and characters are padded
 * here; numbers are rebuilt as an ASCII pattern for snprintf. A "%1!d!" template formats its
 * chosen argument by a recursive call without moving the running argument position.
 */
#include "platform/format.h"

#include "platform/text.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace plat {
namespace {

// Widths and precisions beyond this are taken as this, whether written as digits or passed as a
// "*" argument, so that no conversion can ask for more than a few kilobytes.
constexpr int kMaxWidth = 4096;

// A width or precision of -1 means none was given; flags keeps the flag characters in the order
// written.
struct Conversion {
    std::string flags;
    int width = -1;
    int precision = -1;
    char conv = 0;
};

template <typename Char> void AppendAscii(std::basic_string<Char>& out, std::string_view text) {
    for (char c : text)
        out += static_cast<Char>(static_cast<unsigned char>(c));
}

template <typename Char>
void Pad(std::basic_string<Char>& out, const std::basic_string<Char>& body, const Conversion& sp) {
    // Pads only with spaces, even under the 0 flag: width 5 on "ab" gives "   ab", or "ab   " with
    // "-". A body already as wide is left whole.
    const bool left = sp.flags.find('-') != std::string::npos;
    const size_t width = sp.width < 0 ? 0 : static_cast<size_t>(sp.width);
    if (!left && body.size() < width)
        out.append(width - body.size(), static_cast<Char>(' '));
    out += body;
    if (left && body.size() < width)
        out.append(width - body.size(), static_cast<Char>(' '));
}

// A double beyond an integer's range (or not a number) cannot be converted as it stands: it is
// held to the range, and NaN reads as 0.
int64_t DoubleAsSigned(double f) {
    // True only for NaN.
    if (f != f)
        return 0;
    // The bound is compared as a double, where it is 2^63, so any value at or above it would
    // overflow the cast.
    if (f >= 9223372036854775807.0)
        return INT64_MAX;
    if (f <= -9223372036854775808.0)
        return INT64_MIN;
    return static_cast<int64_t>(f);
}

uint64_t DoubleAsUnsigned(double f) {
    if (f < 0)
        return static_cast<uint64_t>(DoubleAsSigned(f));
    if (f >= 18446744073709551615.0)
        return UINT64_MAX;
    return f == f ? static_cast<uint64_t>(f) : 0;
}

int64_t AsSigned(const FmtArg& a) {
    switch (a.kind) {
    case FmtArg::Kind::Signed:
        return a.s;
    case FmtArg::Kind::Unsigned:
        // An unsigned argument of 4 bytes or less is read as its signed 32-bit value, as %d of an
        // unsigned int does in C: 0xFFFFFFFF gives -1.
        return a.size <= 4 ? static_cast<int32_t>(static_cast<uint32_t>(a.u)) : static_cast<int64_t>(a.u);
    case FmtArg::Kind::Float:
        return DoubleAsSigned(a.f);
    default:
        return 0;
    }
}

uint64_t AsUnsigned(const FmtArg& a) {
    switch (a.kind) {
    case FmtArg::Kind::Signed:
        // A signed argument of 4 bytes or less keeps only 32 bits, so -1 under %x prints FFFFFFFF
        // rather than sixteen Fs.
        return a.size <= 4 ? static_cast<uint32_t>(static_cast<int32_t>(a.s)) : static_cast<uint64_t>(a.s);
    case FmtArg::Kind::Unsigned:
        return a.u;
    case FmtArg::Kind::Float:
        return DoubleAsUnsigned(a.f);
    case FmtArg::Kind::Pointer:
        return reinterpret_cast<uintptr_t>(a.p);
    default:
        return 0;
    }
}

// One C-library conversion, measured first so that the text is never cut short.
template <typename T> std::string CFormat(const std::string& pattern, T value) {
    // With a null buffer snprintf returns the length it would write; zero or a negative error
    // gives an empty string.
    const int length = std::snprintf(nullptr, 0, pattern.c_str(), value);
    if (length <= 0)
        return {};
    std::vector<char> buf(static_cast<size_t>(length) + 1);
    std::snprintf(buf.data(), buf.size(), pattern.c_str(), value);
    return std::string(buf.data(), static_cast<size_t>(length));
}

// Numbers are formatted by the C library on plain ASCII specs, where it behaves the same everywhere.
std::string NumberText(const Conversion& sp, const FmtArg& a) {
    // Rebuilds the spec as a C pattern and adds "ll" so the 64-bit value matches it: "%-8.3d"
    // becomes "%-8.3lld".
    std::string pattern = "%" + sp.flags;
    if (sp.width >= 0)
        pattern += std::to_string(sp.width);
    if (sp.precision >= 0)
        pattern += "." + std::to_string(sp.precision);
    switch (sp.conv) {
    case 'd':
    case 'i':
        return CFormat(pattern + "lld", static_cast<long long>(AsSigned(a)));
    case 'u':
    case 'x':
    case 'X':
    case 'o':
        return CFormat(pattern + "ll" + sp.conv, static_cast<unsigned long long>(AsUnsigned(a)));
    case 'p':
        // Flags, width and precision are ignored; the value prints after 0x as at least eight
        // upper-case hex digits.
        return CFormat("0x%08llX", static_cast<unsigned long long>(AsUnsigned(a)));
    default: {
        // The floating conversions take integers as doubles; any other kind gives its u field,
        // which stays 0 for strings and pointers.
        const double v = a.kind == FmtArg::Kind::Float    ? a.f
                         : a.kind == FmtArg::Kind::Signed ? static_cast<double>(a.s)
                                                          : static_cast<double>(a.u);
        return CFormat(pattern + sp.conv, v);
    }
    }
}

// A run of decimal digits at fmt[i], read up to the cap without overflowing.
template <typename Char> int CappedDigits(std::basic_string_view<Char> fmt, size_t& i) {
    int value = 0;
    while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') {
        // Digits past the cap are consumed but no longer added, so value cannot overflow: 99999
        // yields 4096.
        if (value <= kMaxWidth)
            value = value * 10 + static_cast<int>(fmt[i] - '0');
        ++i;
    }
    return value > kMaxWidth ? kMaxWidth : value;
}

// A "*" width or precision taken from an argument, within the cap on either side of zero.
int CappedArgument(const FmtArg& a) {
    const int64_t v = AsSigned(a);
    // A "*" argument of -5000 gives -4096, which the width code turns into a left-justified width
    // of 4096.
    return static_cast<int>(v > kMaxWidth ? kMaxWidth : v < -kMaxWidth ? -kMaxWidth : v);
}

template <typename Char> std::basic_string<Char> StringText(const FmtArg& a) {
    if constexpr (std::is_same_v<Char, wchar_t>) {
        if (a.kind == FmtArg::Kind::Wide)
            return std::wstring(a.ws);
        if (a.kind == FmtArg::Kind::Narrow)
            return Widen(a.ns);
    } else {
        if (a.kind == FmtArg::Kind::Narrow)
            return std::string(a.ns);
        if (a.kind == FmtArg::Kind::Wide)
            return Narrow(a.ws);
    }
    return {};
}

template <typename Char> void AppendChar(std::basic_string<Char>& body, uint64_t code) {
    if constexpr (std::is_same_v<Char, wchar_t>) {
        body += static_cast<wchar_t>(code);
    } else {
        // In 8-bit output a code below 0x80 is one byte; any other goes through Narrow as a
        // one-character wide string.
        if (code < 0x80)
            body += static_cast<char>(code);
        else
            body += Narrow(std::wstring(1, static_cast<wchar_t>(code)));
    }
}

template <typename Char> void FormatOne(std::basic_string<Char>& out, const Conversion& sp, const FmtArg* a) {
    std::basic_string<Char> body;
    if (a == nullptr)
        return; // a missing argument prints nothing rather than reading beyond the list
    switch (sp.conv) {
    case 's':
    case 'S': {
        body = StringText<Char>(*a);
        // A number given to %s prints as its decimal value with the spec's flags, and the
        // precision then cuts it like text: %.2s of 12345 gives "12".
        if (a->kind != FmtArg::Kind::Wide && a->kind != FmtArg::Kind::Narrow)
            AppendAscii(body, NumberText(Conversion{sp.flags, -1, -1, 'd'}, *a));
        if (sp.precision >= 0 && body.size() > static_cast<size_t>(sp.precision))
            body.resize(static_cast<size_t>(sp.precision));
        Pad(out, body, sp);
        return;
    }
    case 'c':
    case 'C':
        AppendChar(body, AsUnsigned(*a));
        Pad(out, body, sp);
        return;
    default:
        AppendAscii(out, NumberText(sp, *a));
    }
}

template <typename Char>
std::basic_string<Char> FormatImpl(std::basic_string_view<Char> fmt, std::initializer_list<FmtArg> list) {
    // The list is copied so templates can index it. next is the running position shared by plain
    // conversions and "*" arguments, and take returns null once the list runs out.
    const std::vector<FmtArg> args(list);
    std::basic_string<Char> out;
    out.reserve(fmt.size() + 16 * args.size());
    size_t next = 0;
    const auto take = [&]() -> const FmtArg* { return next < args.size() ? &args[next++] : nullptr; };
    for (size_t i = 0; i < fmt.size(); ++i) {
        if (fmt[i] != '%') {
            out += fmt[i];
            continue;
        }
        const size_t start = i++;
        if (i >= fmt.size()) {
            out += '%';
            break;
        }
        if (fmt[i] == '%') {
            out += '%';
            continue;
        }
        const FmtArg* positional = nullptr;
        bool isTemplate = false;
        // Digits are a template only when a "!...!" pair follows; otherwise i still points at them
        // and they are read below as a width, so %10d is a width of 10.
        if (fmt[i] >= '1' && fmt[i] <= '9') {
            // "%1!d!" inserts argument 1 with the printf pattern between the marks; a bare "%1" takes "%s".
            size_t j = i;
            const int index = CappedDigits(fmt, j); // an index past the cap names no argument either
            if (j < fmt.size() && fmt[j] == '!') {
                const size_t close = fmt.find('!', j + 1);
                if (close != std::basic_string_view<Char>::npos) {
                    // An index of 0 or past the list formats nothing but still consumes the
                    // template text.
                    const bool named = index >= 1 && static_cast<size_t>(index) <= args.size();
                    positional = named ? &args[static_cast<size_t>(index) - 1] : nullptr;
                    std::basic_string<Char> inner(fmt.substr(j + 1, close - j - 1));
                    inner.insert(inner.begin(), static_cast<Char>('%'));
                    std::basic_string<Char> piece;
                    if (positional) {
                        // The inner pattern is formatted with only the named argument, so a "*"
                        // inside it uses up that one argument and the outer list stays untouched.
                        piece = FormatImpl<Char>(inner, {*positional});
                    }
                    out += piece;
                    i = close;
                    isTemplate = true;
                }
            }
        }
        if (isTemplate)
            continue;
        Conversion sp;
        while (i < fmt.size() &&
               std::string_view("-+ #0").find(static_cast<char>(fmt[i])) != std::string_view::npos)
            sp.flags += static_cast<char>(fmt[i++]);
        if (i < fmt.size() && fmt[i] == '*') {
            // As in C, a negative width from an argument means left-justified.
            const FmtArg* w = take();
            sp.width = w ? CappedArgument(*w) : -1;
            // The w check leaves a missing argument as no width instead of adding a left-justify
            // flag.
            if (sp.width < 0 && w) {
                sp.flags += '-';
                sp.width = -sp.width;
            }
            ++i;
        } else if (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') {
            sp.width = CappedDigits(fmt, i);
        }
        if (i < fmt.size() && fmt[i] == '.') {
            ++i;
            if (i < fmt.size() && fmt[i] == '*') {
                // As in C, a negative precision from an argument counts as none.
                const FmtArg* p = take();
                sp.precision = p ? CappedArgument(*p) : -1;
                if (sp.precision < 0)
                    sp.precision = -1;
                ++i;
            } else {
                sp.precision = CappedDigits(fmt, i);
            }
        }
        // Length modifiers carry no meaning here: the argument's own type decides.
        while (i < fmt.size()) {
            const auto c = static_cast<char>(fmt[i]);
            if (c == 'h' || c == 'l' || c == 'L' || c == 'z' || c == 'j' || c == 't' || c == 'w' ||
                c == 'q') {
                ++i;
            } else if (c == 'I') {
                ++i;
                if (i + 1 < fmt.size() &&
                    ((fmt[i] == '6' && fmt[i + 1] == '4') || (fmt[i] == '3' && fmt[i + 1] == '2')))
                    i += 2;
            } else {
                break;
            }
        }
        // A conversion cut short by the end of the pattern is copied as written, such as a
        // trailing "%-5".
        if (i >= fmt.size()) {
            out.append(fmt.substr(start));
            break;
        }
        sp.conv = static_cast<char>(fmt[i]);
        // An unknown letter is copied with its whole spec and takes no argument, so "%5y" stays
        // "%5y".
        if (std::string_view("diuxXocCsSpfFeEgGaA").find(sp.conv) == std::string_view::npos) {
            out.append(fmt.substr(start, i - start + 1));
            continue;
        }
        // When the list has run out, nothing is printed and the spec's text is dropped as well.
        FormatOne(out, sp, take());
    }
    return out;
}

} // namespace

std::wstring FormatWide(std::wstring_view format, std::initializer_list<FmtArg> args) {
    return FormatImpl<wchar_t>(format, args);
}

std::string FormatNarrow(std::string_view format, std::initializer_list<FmtArg> args) {
    return FormatImpl<char>(format, args);
}

} // namespace plat
