// Build tool: writes the program's version information, as a binary block for the Linux build to
// put into the program file and as a resource script for the Windows build, from one description
// given on the command line:
//   make-version-info BLOCK_FILE RC_FILE LANGUAGE CODEPAGE Name=Value...
// LANGUAGE and CODEPAGE are hexadecimal (0x0409 0x04B0); among the strings, FileVersion and
// ProductVersion must be four numbers each, which the fixed part repeats.
#include "platform/format.h"
#include "platform/text.h"
#include "resources/version_block_writer.h"
#include "resources/version_rc_writer.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <tuple>

namespace {

int Fail(const std::string& message) {
    std::fputs(("make-version-info: " + message + "\n").c_str(), stderr);
    return 1;
}

bool ParseHex16(const std::string& text, uint16_t& out) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 16);
    if (text.empty() || *end != '\0' || value > 0xFFFF)
        return false;
    out = static_cast<uint16_t>(value);
    return true;
}

bool WriteWhole(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 5)
        return Fail("usage: make-version-info BLOCK_FILE RC_FILE LANGUAGE CODEPAGE Name=Value...");
    verwrite::VersionResource resource;
    verwrite::Translation translation;
    if (!ParseHex16(argv[3], translation.language) || !ParseHex16(argv[4], translation.codePage))
        return Fail("language and code page must be hexadecimal 16-bit numbers");
    resource.translations = {translation};
    resource.stringTable = plat::Widen(FmtA("%04x%04x", translation.language, translation.codePage));
    bool haveFile = false, haveProduct = false;
    for (int i = 5; i < argc; ++i) {
        const std::string arg = argv[i];
        const size_t eq = arg.find('=');
        if (eq == std::string::npos || eq == 0)
            return Fail("not Name=Value: " + arg);
        const std::wstring name = plat::Widen(arg.substr(0, eq));
        const std::wstring value = plat::Widen(arg.substr(eq + 1));
        for (auto [key, numbers, seen] :
             {std::tuple{L"FileVersion", &resource.fileVersion, &haveFile},
              std::tuple{L"ProductVersion", &resource.productVersion, &haveProduct}}) {
            if (name != key)
                continue;
            const auto parsed = verwrite::ParseVersionNumbers(value);
            if (!parsed)
                return Fail("not four 16-bit numbers: " + arg);
            *numbers = *parsed;
            *seen = true;
        }
        resource.strings.emplace_back(name, value);
    }
    if (!haveFile || !haveProduct)
        return Fail("FileVersion and ProductVersion are both needed");
    const auto block = verwrite::BuildVersionBlock(resource);
    if (!block)
        return Fail("the strings do not fit a version block");
    if (!WriteWhole(argv[1], *block))
        return Fail(std::string("cannot write ") + argv[1]);
    if (!WriteWhole(argv[2], verwrite::BuildVersionRc(resource)))
        return Fail(std::string("cannot write ") + argv[2]);
    return 0;
}
