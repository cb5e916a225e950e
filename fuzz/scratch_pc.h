#pragma once
// A throw-away simulated PC for the harnesses whose parser reads a file: made once per fuzzing
// process (ZENTOR_SIM_ROOT points at it before any platform call), removed when the process ends.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <stdlib.h>
#include <unistd.h>

class ScratchPc {
  public:
    static ScratchPc& Get() {
        static ScratchPc pc;
        return pc;
    }

    std::string Root() const { return (base_ / "sim").string(); }
    std::string DriveC() const { return Root() + "/drive_c"; }

    // Writes bytes to a host path of the PC, making its folders; the file is replaced as a whole.
    static void Write(const std::string& path, std::string_view bytes) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    // Empties drive C: but for the folders the harnesses keep, so that folders made by one input
    // do not pile up over a long run.
    void ClearDriveC() const {
        std::error_code ec;
        std::filesystem::remove_all(DriveC(), ec);
        std::filesystem::create_directories(std::filesystem::path(DriveC()) / "work", ec);
        std::filesystem::current_path(std::filesystem::path(DriveC()) / "work", ec);
    }

    ScratchPc(const ScratchPc&) = delete;
    ScratchPc& operator=(const ScratchPc&) = delete;

  private:
    ScratchPc() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zentor-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        base_ = std::filesystem::canonical(pattern);
        ::setenv("ZENTOR_SIM_ROOT", Root().c_str(), 1);
        ClearDriveC();
    }
    ~ScratchPc() {
        std::error_code ec;
        std::filesystem::current_path(base_.parent_path(), ec);
        std::filesystem::remove_all(base_, ec);
    }

    std::filesystem::path base_;
};

// A harness's own check of a property of the parser's result: a failure is a finding.
#define FUZZ_CHECK(condition)                                                                                \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__);              \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (false)
