#include "sim/lib/ini_doc.h"

#include <gtest/gtest.h>

#include <string>

// The simulator rewrites its files through IniDoc: a document written once must read back as itself.
TEST(IniDoc, WrittenDocumentReadsBackAsItself) {
    const struct {
        const char* text;
        const char* written;
    } rows[] = {
        {"[Dock]\nMcu=1.21\n", "[Dock]\r\nMcu=1.21\r\n"},
        {"\xEF\xBB\xBF[Dock]\r\nMcu=1.21", "[Dock]\r\nMcu=1.21\r\n"},
        {"\xEF\xBB\xBF\xEF\xBB\xBF", ""}, // a mark twice is still only a mark
        {"\xEF\xBB\xBF\xEF\xBB\xBF; note\n", "; note\r\n"},
        {"; before\n[A]\n k = v \n", "; before\r\n[A]\r\nk=v\r\n"},
        {"x\xEF\xBB\xBF\n", "x\xEF\xBB\xBF\r\n"}, // a mark after the start is text
    };
    for (const auto& row : rows) {
        const std::string once = zsim::IniDoc::Parse(row.text).Serialize();
        EXPECT_EQ(once, row.written) << row.text;
        EXPECT_EQ(zsim::IniDoc::Parse(once).Serialize(), once) << row.text;
    }
}
