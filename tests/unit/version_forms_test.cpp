// How the tools' read-outs become version texts, and the rule that compares them with the package.
#include "platform/text.h"
#include "shared/program_paths.h"
#include "shared/run_options.h"
#include "temp_sim_root.h"
#include "versions/version_check.h"
#include "versions/version_forms.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

std::string Hex(std::string_view bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        out += digits[b >> 4];
        out += digits[b & 15];
        out += ' ';
    }
    return out;
}

} // namespace

TEST(ParseTbtNvmVersion, MajorAndMinorComeFromTheDecimalText) {
    struct Case {
        const wchar_t* ver;
        const wchar_t* text;
        int major;
    } cases[] = {
        {L"43.00", L"43.00", 43},
        {L"43.10", L"43.10", 43}, // a minor of exactly 10 stays
        {L"33.80", L"33.08", 33}, // above 10: divided by 10
        {L"43.5", L"43.05", 43},  // one decimal is tenths: 50
        {L"43.25", L"43.02", 43},
        {L"20.01", L"20.01", 20},
        {L"9.99", L"09.09", 9},
        {L"99.11", L"99.01", 99},
        {L"44", L"44.00", 44},
        {L"43.", L"43.00", 43},
        {L"43.109", L"43.10", 43}, // only the first two decimals count
        {L"43.1x", L"43.10", 43},  // the first other character ends the number
        {L" \t43.10", L"43.10", 43},
        {L"+9.5", L"09.05", 9},
        // The exponent moves the point over the digits as written, without rounding.
        {L"4.31e1", L"43.10", 43},
        {L"431E-1", L"43.10", 43},
        {L"1e1", L"10.00", 10},
        {L"4.31e", L"04.03", 4}, // an exponent without digits is no exponent (VER holds 5 characters)
        {L"4.3e+", L"04.03", 4},
        {L"1e-5", L"00.00", 0},
        {L"-43.1", L"-43.-10", -43},
        // Nothing readable: major 0, the read-out counts as failed.
        {L"", L"00.00", 0},
        {L"abc", L"00.00", 0},
        {L"V43.1", L"00.00", 0},
        {L".", L"00.00", 0},
        {L"e5", L"00.00", 0},
        {L"-", L"00.00", 0},
        {L"0", L"00.00", 0},
        {L"0.5", L"00.05", 0},
        {L".5", L"00.05", 0},
    };
    for (const Case& c : cases) {
        const TbtNvmVersion v = ParseTbtNvmVersion(c.ver);
        EXPECT_EQ(v.text, c.text) << plat::Narrow(c.ver);
        EXPECT_EQ(v.major, c.major) << plat::Narrow(c.ver);
    }
}

TEST(ParseTbtNvmVersion, HugeAndOddInputStaysBounded) {
    // Values far outside any NVM version must neither overflow nor read as a failed read-out.
    for (const wchar_t* ver : {L"1e99", L"99999999999999999999", L"9e9", L"1e2147483647"}) {
        const TbtNvmVersion v = ParseTbtNvmVersion(ver);
        EXPECT_GT(v.major, 0) << plat::Narrow(ver);
        EXPECT_EQ(v.minor, 0) << plat::Narrow(ver);
        EXPECT_FALSE(v.text.empty());
    }
    const TbtNvmVersion tiny = ParseTbtNvmVersion(L"5e-2147483647");
    EXPECT_EQ(tiny.major, 0);
    EXPECT_EQ(tiny.text, L"00.00");
    const TbtNvmVersion longFraction = ParseTbtNvmVersion(std::wstring(L"1.") + std::wstring(5000, L'9'));
    EXPECT_EQ(longFraction.text, L"01.09");
}

TEST(ParseDataOutput, McuAndPdForms) {
    struct Case {
        std::string bytes;
        std::wstring mcu;
        std::wstring pd;
        bool longFormat;
    } cases[] = {
        {std::string("\x01\x27\x03\x04\x05\x06\x00\x00\x00\x00", 10), L"1.27", L"3.4.05.06", true},
        {std::string("\x01\x26\x03\x04\x05\x06\x00\x00\x00\x00", 10), L"1.26", L"4.5.06", false},
        {std::string("\x01\x02", 2), L"1.2", L"0.0.00", false},
        // Bytes are signed: 0x9A is negative, so no four-field form, and it prints as 32 bits.
        {std::string("\x01\x9A", 2), L"1.ffffff9a", L"0.0.00", false},
        {std::string("\x01\x20\x00\x01\x02\x03\x09\x09\x09\x09", 10), L"1.20", L"1.2.03", false},
        {std::string("\x01\x27\x80\x04\x05\xFF", 6), L"1.27", L"ffffff80.4.05.ffffffff", true},
        {std::string("\x01\x66\x01\x02\x03\x04", 6), L"1.66", L"1.2.03.04", true}, // 0x66 only counts first
        {std::string("\x02\x7F\x0A\x0B\x0C\x0D", 6), L"2.7f", L"a.b.0c.0d", true},
        {std::string(), L"0.0", L"0.0.00", false},
        // Bytes past the tenth (the second controller's) change nothing.
        {std::string("\x01\x21\x00\x01\x02\x03\x04\x05\x06\x07\x66\x66", 12), L"1.21", L"1.2.03", false},
    };
    for (const Case& c : cases) {
        const McuPdVersion v = ParseDataOutput(c.bytes);
        EXPECT_FALSE(v.invalid) << Hex(c.bytes);
        EXPECT_EQ(v.mcu, c.mcu) << Hex(c.bytes);
        EXPECT_EQ(v.pd, c.pd) << Hex(c.bytes);
        EXPECT_EQ(v.pdLongFormat, c.longFormat) << Hex(c.bytes);
    }
}

TEST(ParseDataOutput, FirstByte66MarksAnInvalidReadOut) {
    for (const std::string& bytes : {std::string("\x66\x27\x03\x04\x05\x06\x00\x00\x00\x00", 10),
                                     std::string("\x66", 1), std::string("\x66\x01", 2)}) {
        const McuPdVersion v = ParseDataOutput(bytes);
        EXPECT_TRUE(v.invalid) << Hex(bytes);
        EXPECT_TRUE(v.mcu.empty());
        EXPECT_TRUE(v.pd.empty());
        EXPECT_FALSE(v.pdLongFormat);
    }
}

TEST(ParseDpHubVersion, FirstElevenBytesUpToABackslashWithoutLeadingVer) {
    // The reader hands over the file's first 12 bytes.
    const auto first12 = [](std::string_view text) { return text.substr(0, 12); };
    struct Case {
        std::string_view firstBytes;
        std::wstring version;
    } cases[] = {
        {first12("Ver1.02.003\r\nRead firmware version done\r\n"), L"1.02.003"},
        // Without the prefix the 11 bytes reach past the line end.
        {first12("1.02.003\r\nRead firmware version done\r\n"), L"1.02.003\r\nR"},
        // A short first line runs on into the next one, 11 bytes in all.
        {first12("Ver1.2\r\nNext line\r\n"), L"1.2\r\nNex"},
        {first12("Ver1.0\\bank0\r\n"), L"1.0"},
        {first12("Ver1.02.003\\bank0\r\n"), L"1.02.003"},
        {first12("1.02.003\\bank0\r\n"), L"1.02.003"},
        {first12("Version"), L"sion"}, // the three letters are a set, stripped any number of times
        {first12("rVeVr2.0"), L"2.0"},
        {first12("Ver"), L""},
        {first12("\\Ver1.0"), L""},
        {first12(""), L""},
        {first12("12345678901234"), L"12345678901"},
        {first12("ver1.0"), L"ver1.0"}, // only 'V', 'e' and 'r' go: a lower-case 'v' stops the strip
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseDpHubVersion(c.firstBytes), c.version) << c.firstBytes;
}

TEST(VersionNeedsUpdate, DigitsOfTheFirstNCharactersCompareAsNumbers) {
    struct Case {
        int n;
        std::wstring current;
        std::wstring package;
        bool rollback;
        bool update;
    } cases[] = {
        {4, L"1.2a", L"1.2b", false, false}, // letters dropped: 12 against 12
        {4, L"1.10", L"1.9", false, false},  // 110 against 19
        {4, L"1.9", L"1.10", false, true},
        {4, L"0102", L"0103", false, true},
        {4, L"0103", L"0103", false, false},
        {4, L"01020", L"01021", false, false}, // the fifth character is not looked at
        {4, L"1.20", L"1.21", false, true},
        {8, L"1.02.003", L"1.02.004", false, true},
        {8, L"1.02.004", L"1.02.003", false, false},
        {8, L"1.02.0039", L"1.02.0031", false, false},
        {8, L"1.0.5", L"1.0.6", false, true},
        {5, L"43.09", L"43.10", false, true},
        {5, L"43.10", L"43.10", false, false},
        {5, L"43.00", L"44.00", false, true},
        {5, L"43.001", L"43.009", false, false},
        // The PD text: 7 characters in the three-field form, 10 in the four-field form.
        {7, L"1.2.03", L"1.2.04", false, true},
        {7, L"1.2.03.05", L"1.2.03.06", false, false},
        {10, L"1.2.03.05", L"1.2.03.06", false, true},
        {10, L"1.2.03.06", L"1.2.03.05", false, false},
        // Numbers beyond the single-precision mantissa compare by their rounded values.
        {8, L"16777216", L"16777217", false, false},
        {8, L"16777216", L"16777218", false, true},
        // Unread or undeclared versions read as 0.
        {8, L"", L"1.0.6", false, true},
        {8, L"0.00.000", L"1.02.004", false, true},
        {4, L"1.21", L"", false, false},
        {4, L"", L"", false, false},
        {4, L"abcd", L"1", false, true},
        // With rollback allowed a component is marked exactly when both numbers are equal.
        {4, L"1.2", L"1.2", true, true},
        {4, L"1.3", L"1.2", true, false},
        {4, L"1.2", L"1.3", true, false},
        {4, L"", L"", true, true},
        {4, L"1.2a", L"1.2b", true, true},
        {4, L"", L"0", true, true},
        {8, L"16777216", L"16777217", true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VersionNeedsUpdate(c.n, c.current, c.package, c.rollback), c.update)
            << "n=" << c.n << " current=" << plat::Narrow(c.current) << " package=" << plat::Narrow(c.package)
            << " rollback=" << c.rollback;
}

class CompareVersion : public ::testing::Test {
  protected:
    void SetUp() override {
        savedPaths_ = ProgramPaths;
        savedOptions_ = RunOptions;
        ProgramPaths.programFolder = L"C:\\pkg";
        ProgramPaths.configPath = L"C:\\pkg\\config.ini";
        RunOptions = RunOptionsRecord{};
        RunOptions.logFolder = ProgramPaths.programFolder;
        std::filesystem::create_directories(sim_.DriveC() + "/pkg");
    }
    void TearDown() override {
        ProgramPaths = savedPaths_;
        RunOptions = savedOptions_;
    }
    void WriteConfig(const std::string& text) {
        TempSimRoot::WriteFile(sim_.DriveC() + "/pkg/config.ini", text);
    }
    std::string DebugLogText() const {
        const auto bytes = TempSimRoot::ReadFile(sim_.DriveC() + "/pkg/debug.log").value_or("");
        std::string text; // UTF-16LE of plain ASCII
        for (size_t i = 2; i < bytes.size(); i += 2)
            text += bytes[i];
        return text;
    }

    TempSimRoot sim_;
    ProgramPathsRecord savedPaths_;
    RunOptionsRecord savedOptions_;
};

TEST_F(CompareVersion, ReadsTheRollbackKeyAtEveryComparisonAndLogsBothTexts) {
    struct Case {
        const char* config;
        std::wstring current;
        std::wstring package;
        bool update;
    } cases[] = {
        {nullptr, L"1.2", L"1.2", false}, // no config.ini: rollback off
        {nullptr, L"1.2", L"1.3", true},
        {"[configuration]\r\nAllowRollbackVersion=0\r\n", L"1.2", L"1.3", true},
        {"[configuration]\r\nAllowRollbackVersion=1\r\n", L"1.2", L"1.2", true},
        {"[configuration]\r\nAllowRollbackVersion=1\r\n", L"1.3", L"1.2", false},
        {"[configuration]\r\nAllowRollbackVersion=1\r\n", L"", L"", true},
        {"[Configuration]\r\nallowrollbackversion=2\r\n", L"1.2", L"1.3", false}, // any non-zero value
        {"[Configuration]\r\nallowrollbackversion=2\r\n", L"1.2", L"1.2", true},
    };
    for (const Case& c : cases) {
        if (c.config)
            WriteConfig(c.config);
        else
            std::filesystem::remove(sim_.DriveC() + "/pkg/config.ini");
        EXPECT_EQ(CompareVersionIfUpdateRequird(4, c.current, c.package), c.update)
            << (c.config ? c.config : "(no config.ini)") << plat::Narrow(c.current) << " "
            << plat::Narrow(c.package);
    }

    WriteConfig("[configuration]\r\nAllowRollbackVersion=0\r\n");
    EXPECT_TRUE(CompareVersionIfUpdateRequird(8, L"1.02.003", L"1.02.004"));
    EXPECT_NE(DebugLogText().find(
                  "CompareVersionIfUpdateRequird, n=8, CurrentVersion=1.02.003,NewVersion=1.02.004"),
              std::string::npos)
        << DebugLogText();
}
