// The formatter with a format from outside: the input up to its first NUL byte is the format (for
// the 8-bit and the wide formatter alike), the bytes after it feed the arguments, one of each kind.
#include "platform/format.h"
#include "fuzz/scratch_pc.h"
#include "platform/text.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// Takes the next sizeof(T) bytes of the argument bytes (zeros past their end).
class ArgBytes {
  public:
    explicit ArgBytes(std::string_view bytes) : bytes_(bytes) {}
    template <typename T> T Take() {
        T value{};
        const size_t n = bytes_.size() < sizeof(T) ? bytes_.size() : sizeof(T);
        if (n > 0)
            std::memcpy(&value, bytes_.data(), n);
        bytes_.remove_prefix(n);
        return value;
    }
    std::string_view Rest() const { return bytes_; }

  private:
    std::string_view bytes_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t nul = input.find('\0');
    const std::string_view format = input.substr(0, nul);
    ArgBytes args(nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1));

    const auto i64 = args.Take<int64_t>();
    const auto u32 = args.Take<uint32_t>();
    const auto i32 = args.Take<int32_t>();
    const auto u8 = args.Take<uint8_t>();
    const auto f = args.Take<double>();
    const std::string_view narrow = args.Rest();
    const std::wstring wide = plat::Widen(narrow);

    // No conversion may grow beyond the capped width or precision plus its argument's own text.
    const size_t bound = (format.size() + 1) * (2 * 4096 + 400 + 4 * narrow.size());
    const std::string a = plat::FormatNarrow(format, {i64, u32, i32, u8, f, narrow, wide, data, i32});
    FUZZ_CHECK(a.size() <= bound);
    const std::wstring w =
        plat::FormatWide(plat::Widen(format), {i32, wide, u8, narrow, f, u32, i64, data, u32});
    FUZZ_CHECK(w.size() <= bound);
    // Too few arguments must not read beyond the list.
    plat::FormatNarrow(format, {});
    plat::FormatWide(plat::Widen(format), {narrow});
    return 0;
}
