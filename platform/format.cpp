#include "platform/format.h"

#include "platform/text.h"

#include <cstdio>
#include <vector>

namespace plat {
namespace {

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
    const bool left = sp.flags.find('-') != std::string::npos;
    const size_t width = sp.width < 0 ? 0 : static_cast<size_t>(sp.width);
    if (!left && body.size() < width)
        out.append(width - body.size(), static_cast<Char>(' '));
    out += body;
    if (left && body.size() < width)
        out.append(width - body.size(), static_cast<Char>(' '));
}

int64_t AsSigned(const FmtArg& a) {
    switch (a.kind) {
    case FmtArg::Kind::Signed:
        return a.s;
    case FmtArg::Kind::Unsigned:
        return a.size <= 4 ? static_cast<int32_t>(static_cast<uint32_t>(a.u)) : static_cast<int64_t>(a.u);
    case FmtArg::Kind::Float:
        return static_cast<int64_t>(a.f);
    default:
        return 0;
    }
}

uint64_t AsUnsigned(const FmtArg& a) {
    switch (a.kind) {
    case FmtArg::Kind::Signed:
        return a.size <= 4 ? static_cast<uint32_t>(static_cast<int32_t>(a.s)) : static_cast<uint64_t>(a.s);
    case FmtArg::Kind::Unsigned:
        return a.u;
    case FmtArg::Kind::Float:
        return static_cast<uint64_t>(a.f);
    case FmtArg::Kind::Pointer:
        return reinterpret_cast<uintptr_t>(a.p);
    default:
        return 0;
    }
}

// Numbers are formatted by the C library on plain ASCII specs, where it behaves the same everywhere.
std::string NumberText(const Conversion& sp, const FmtArg& a) {
    std::string pattern = "%" + sp.flags;
    if (sp.width >= 0)
        pattern += std::to_string(sp.width);
    if (sp.precision >= 0)
        pattern += "." + std::to_string(sp.precision);
    std::vector<char> buf(64 + (sp.width > 0 ? sp.width : 0) + (sp.precision > 0 ? sp.precision : 0));
    switch (sp.conv) {
    case 'd':
    case 'i':
        pattern += "lld";
        std::snprintf(buf.data(), buf.size(), pattern.c_str(), static_cast<long long>(AsSigned(a)));
        break;
    case 'u':
    case 'x':
    case 'X':
    case 'o':
        pattern += "ll";
        pattern += sp.conv;
        std::snprintf(buf.data(), buf.size(), pattern.c_str(),
                      static_cast<unsigned long long>(AsUnsigned(a)));
        break;
    case 'p':
        pattern = "0x%08llX";
        std::snprintf(buf.data(), buf.size(), pattern.c_str(),
                      static_cast<unsigned long long>(AsUnsigned(a)));
        break;
    default: {
        pattern += sp.conv;
        const double v = a.kind == FmtArg::Kind::Float    ? a.f
                         : a.kind == FmtArg::Kind::Signed ? static_cast<double>(a.s)
                                                          : static_cast<double>(a.u);
        std::snprintf(buf.data(), buf.size(), pattern.c_str(), v);
    }
    }
    return buf.data();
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
        if (fmt[i] >= '1' && fmt[i] <= '9') {
            // "%1!d!" inserts argument 1 with the printf pattern between the marks; a bare "%1" takes "%s".
            size_t j = i;
            size_t index = 0;
            while (j < fmt.size() && fmt[j] >= '0' && fmt[j] <= '9')
                index = index * 10 + static_cast<size_t>(fmt[j++] - '0');
            if (j < fmt.size() && fmt[j] == '!') {
                const size_t close = fmt.find('!', j + 1);
                if (close != std::basic_string_view<Char>::npos) {
                    positional = index <= args.size() ? &args[index - 1] : nullptr;
                    std::basic_string<Char> inner(fmt.substr(j + 1, close - j - 1));
                    inner.insert(inner.begin(), static_cast<Char>('%'));
                    std::basic_string<Char> piece;
                    if (positional) {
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
            const FmtArg* w = take();
            sp.width = w ? static_cast<int>(AsSigned(*w)) : -1;
            if (sp.width < 0 && w) {
                sp.flags += '-';
                sp.width = -sp.width;
            }
            ++i;
        } else {
            int width = -1;
            while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9')
                width = (width < 0 ? 0 : width) * 10 + (fmt[i++] - '0');
            sp.width = width > 4096 ? 4096 : width;
        }
        if (i < fmt.size() && fmt[i] == '.') {
            ++i;
            if (i < fmt.size() && fmt[i] == '*') {
                const FmtArg* p = take();
                sp.precision = p ? static_cast<int>(AsSigned(*p)) : -1;
                ++i;
            } else {
                int precision = 0;
                while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9')
                    precision = precision * 10 + (fmt[i++] - '0');
                sp.precision = precision > 4096 ? 4096 : precision;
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
        if (i >= fmt.size()) {
            out.append(fmt.substr(start));
            break;
        }
        sp.conv = static_cast<char>(fmt[i]);
        if (std::string_view("diuxXocCsSpfFeEgGaA").find(sp.conv) == std::string_view::npos) {
            out.append(fmt.substr(start, i - start + 1));
            continue;
        }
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
