#pragma once
// A fresh simulated PC in a temporary folder for one test: ZENTOR_SIM_ROOT points at it while the
// test runs; the folder, the variable and the current directory are put back afterwards.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include <stdlib.h>
#include <unistd.h>

class TempSimRoot {
  public:
    TempSimRoot() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zentor-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        // Resolved, so that paths compare equal to what the process's current directory reports.
        base_ = std::filesystem::canonical(pattern);
        std::filesystem::create_directories(base_ / "sim" / "drive_c");
        if (const char* old = std::getenv("ZENTOR_SIM_ROOT"))
            oldRoot_ = old;
        ::setenv("ZENTOR_SIM_ROOT", Root().c_str(), 1);
        oldDir_ = std::filesystem::current_path();
    }
    ~TempSimRoot() {
        std::error_code ec;
        std::filesystem::current_path(oldDir_, ec);
        if (oldRoot_)
            ::setenv("ZENTOR_SIM_ROOT", oldRoot_->c_str(), 1);
        else
            ::unsetenv("ZENTOR_SIM_ROOT");
        std::filesystem::remove_all(base_, ec);
    }
    TempSimRoot(const TempSimRoot&) = delete;
    TempSimRoot& operator=(const TempSimRoot&) = delete;

    // The temporary folder itself (outside the simulated PC) and the simulated PC inside it.
    std::string Base() const { return base_.string(); }
    std::string Root() const { return (base_ / "sim").string(); }
    std::string DriveC() const { return Root() + "/drive_c"; }

    static void WriteFile(const std::string& path, std::string_view bytes) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    static std::optional<std::string> ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return std::nullopt;
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

  private:
    std::filesystem::path base_;
    std::filesystem::path oldDir_;
    std::optional<std::string> oldRoot_;
};
