/*
 * Builds and reads the package's firmware images as INI texts: MakeImage writes a comment line and
 * an [Image] section with the component and its version keys, and LoadImage parses one back.
 */
#include "sim/lib/image.h"

#include "sim/lib/pc_files.h"

namespace zsim {

std::string MakeImage(std::string_view component,
                      const std::vector<std::pair<std::string, std::string>>& versions) {
    IniDoc doc = IniDoc::Parse("; Orvana Thunderbolt 3 Dock firmware image\n");
    IniSection& s = doc.Get("Image");
    s.Set("Component", component);
    for (const auto& [key, value] : versions)
        s.Set(key, value);
    return doc.Serialize();
}

std::optional<IniSection> LoadImage(const std::string& path, std::string_view component) {
    const auto text = ReadWholeFile(path);
    if (!text)
        return std::nullopt;
    const IniDoc doc = IniDoc::Parse(*text);
    const IniSection* s = doc.Find("Image");
    // A missing file, a missing [Image] section or Component key, or another component all give
    // nothing; the component is compared without regard to case.
    if (!s || !s->Value("Component") || !EqualsNoCase(*s->Value("Component"), component))
        return std::nullopt;
    return *s;
}

} // namespace zsim
