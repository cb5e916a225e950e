#pragma once
// The version information of a program file (company, description, file and product versions,
// translations), loaded afresh from the file at every Load and queried like VerQueryValueW.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace plat {

class VersionInfo {
  public:
    // Nothing when the file cannot be read or carries no version information.
    static std::optional<VersionInfo> Load(const std::wstring& path);

    // Over a version-information block held in memory, laid out as a program file carries it.
    explicit VersionInfo(std::string block) : block_(std::move(block)) {}

    // The bytes of the value of a sub-block: "\" the fixed part, "\VarFileInfo\Translation" the
    // translation list. Nothing when the information does not hold it.
    std::optional<std::string> QueryValue(std::wstring_view subBlock) const;
    // A string value such as "\StringFileInfo\040904b0\FileVersion", without its NUL.
    std::optional<std::wstring> QueryString(std::wstring_view subBlock) const;

  private:
    std::string block_;
};

} // namespace plat
