/*
 * Turns the raw read-outs of the dock tools into version texts and decides by comparison whether a
 * component needs an update. Each function works only on the text or bytes it is given; the
 * readers pass their buffers in and store the results.
 */
#include "versions/version_forms.h"

#include "platform/format.h"
#include "platform/text.h"

#include <climits>
#include <cstdlib>

namespace {

bool IsDigit(wchar_t ch) {
    return ch >= L'0' && ch <= L'9';
}

// A run of decimal digits as a number, saturating instead of overflowing.
int DigitsValue(std::wstring_view digits) {
    long long value = 0;
    for (wchar_t ch : digits) {
        value = value * 10 + (ch - L'0');
        // Checked after each digit, so the value never grows past INT_MAX*10+9; e.g. 3000000000
        // returns INT_MAX.
        if (value > INT_MAX)
            return INT_MAX;
    }
    return static_cast<int>(value);
}

} // namespace

// Floating point would turn 43.10 into 43.09 and flash an up-to-date controller again at every
// run, so the digits are taken from the text as written.
TbtNvmVersion ParseTbtNvmVersion(std::wstring_view ver) {
    size_t pos = 0;
    while (pos < ver.size() &&
           (ver[pos] == L' ' || ver[pos] == L'\t' || ver[pos] == L'\n' || ver[pos] == L'\r'))
        ++pos;
    bool negative = false;
    if (pos < ver.size() && (ver[pos] == L'+' || ver[pos] == L'-'))
        negative = ver[pos++] == L'-';
    std::wstring intDigits, fracDigits;
    while (pos < ver.size() && IsDigit(ver[pos]))
        intDigits += ver[pos++];
    if (pos < ver.size() && ver[pos] == L'.') {
        ++pos;
        while (pos < ver.size() && IsDigit(ver[pos]))
            fracDigits += ver[pos++];
    }
    long exponent = 0;
    // An exponent counts only after at least one mantissa digit and only when a digit follows its
    // sign; otherwise it stays 0.
    if (!(intDigits.empty() && fracDigits.empty()) && pos < ver.size() &&
        (ver[pos] == L'e' || ver[pos] == L'E')) {
        size_t e = pos + 1;
        bool expNegative = false;
        if (e < ver.size() && (ver[e] == L'+' || ver[e] == L'-'))
            expNegative = ver[e++] == L'-';
        if (e < ver.size() && IsDigit(ver[e])) {
            // Reading stops once the exponent reaches 100, so it stays below 1000 and the zero
            // padding stays bounded.
            while (e < ver.size() && IsDigit(ver[e]) && exponent < 100)
                exponent = exponent * 10 + (ver[e++] - L'0');
            if (expNegative)
                exponent = -exponent;
        }
    }
    // Move the decimal point by the exponent over the digits as written.
    std::wstring digits = intDigits + fracDigits;
    // Trace of 4.31e1: digits 431, point 1+1=2, whole 43, fraction 1 padded to 10, giving 43.10.
    long point = static_cast<long>(intDigits.size()) + exponent;
    if (point < 0) {
        digits.insert(0, static_cast<size_t>(-point), L'0');
        point = 0;
    }
    if (static_cast<size_t>(point) > digits.size())
        digits.append(static_cast<size_t>(point) - digits.size(), L'0');
    const std::wstring whole = digits.substr(0, static_cast<size_t>(point));
    std::wstring fraction = digits.substr(static_cast<size_t>(point), 2);
    fraction.append(2 - fraction.size(), L'0');

    TbtNvmVersion v;
    v.major = DigitsValue(whole);
    v.minor = DigitsValue(fraction);
    if (negative) {
        v.major = -v.major;
        v.minor = -v.minor;
    }
    // Example: 43.5 keeps two fraction digits as 50, then minor becomes 5 and the text 43.05,
    // while 43.10 keeps minor 10.
    if (v.minor > 10)
        v.minor /= 10;
    v.text = Fmt(L"%02d.%02d", v.major, v.minor);
    return v;
}

// Example with bytes 10 30 01 02 03 04 (hex): MCU 10.30; 0x30 is above 0x26, so PD is long,
// 1.2.03.04. With 20 as the second byte, PD is short and built from bytes 3 to 5: 2.03.04.
McuPdVersion ParseDataOutput(std::string_view bytes) {
    int b[10] = {};
    for (size_t i = 0; i < 10 && i < bytes.size(); ++i)
        b[i] = static_cast<int>(static_cast<int8_t>(bytes[i])); // the tool's bytes are signed
    McuPdVersion v;
    if (b[0] == 0x66) {
        v.invalid = true;
        return v;
    }
    v.mcu = Fmt(L"%x.%x", b[0], b[1]);
    v.pdLongFormat = b[1] > 0x26;
    v.pd = v.pdLongFormat ? Fmt(L"%x.%x.%02x.%02x", b[2], b[3], b[4], b[5])
                          : Fmt(L"%x.%x.%02x", b[3], b[4], b[5]);
    return v;
}

std::wstring ParseDpHubVersion(std::string_view firstBytes) {
    std::string text;
    // Example: Ver1.05.123 followed by a backslash gives 1.05.123; a NUL byte also ends the text,
    // and a text of only V, e and r letters gives an empty version.
    for (size_t i = 0; i < firstBytes.size() && i < 11; ++i) {
        if (firstBytes[i] == '\\' || firstBytes[i] == '\0')
            break;
        text += firstBytes[i];
    }
    std::wstring version = plat::Widen(text);
    const size_t start = version.find_first_not_of(L"Ver");
    return start == std::wstring::npos ? std::wstring() : version.substr(start);
}

bool VersionNeedsUpdate(int n, const std::wstring& current, const std::wstring& package, bool allowRollback) {
    // Only digits are kept, so dots vanish: 1.05.123 with n=8 becomes 105123; a text with no
    // digits reads as 0.
    const auto digitsOf = [n](const std::wstring& text) {
        std::string digits;
        for (size_t i = 0; i < text.size() && static_cast<int>(i) < n; ++i)
            if (IsDigit(text[i]))
                digits += static_cast<char>(text[i]);
        return digits.empty() ? 0.0f : std::strtof(digits.c_str(), nullptr);
    };
    const float a = digitsOf(current);
    const float b = digitsOf(package);
    return allowRollback ? a == b : b > a;
}
