#pragma once
// A small ordered INI document for the simulator's own files (machine.ini, dock.ini, config.ini,
// images): sections and keys keep their order and letter case, lookups ignore case, comment
// lines survive a rewrite.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zsim {

struct IniEntry {
    std::string key; // empty for a comment or blank line, kept in `value` as written
    std::string value;
};

struct IniSection {
    std::string name;
    std::vector<IniEntry> entries;

    const IniEntry* Find(std::string_view key) const;
    std::optional<std::string> Value(std::string_view key) const;
    void Set(std::string_view key, std::string_view value); // replaced in place or added at the end
    bool Erase(std::string_view key);
};

class IniDoc {
  public:
    static IniDoc Parse(std::string_view text);
    // Lines end in CR LF, as Windows programs write them.
    std::string Serialize() const;

    const IniSection* Find(std::string_view section) const;
    IniSection* Find(std::string_view section);
    IniSection& Get(std::string_view section); // added at the end when missing
    std::optional<std::string> Value(std::string_view section, std::string_view key) const;
    void Set(std::string_view section, std::string_view key, std::string_view value);
    std::vector<IniSection>& Sections() { return sections_; }
    const std::vector<IniSection>& Sections() const { return sections_; }

  private:
    std::vector<std::string> preamble_; // lines before the first section
    std::vector<IniSection> sections_;
};

bool EqualsNoCase(std::string_view a, std::string_view b);
std::string Trim(std::string_view text);

} // namespace zsim
