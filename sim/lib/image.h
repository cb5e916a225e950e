#pragma once
// The package's firmware images: small INI texts that name the component and the versions the
// image programs.
//
//   ; Orvana Thunderbolt 3 Dock firmware image
//   [Image]
//   Component=Mcu
//   Mcu=1.21
#include "sim/lib/ini_doc.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zsim {

// Components and the version keys each image holds.
// Mcu: Mcu. UsbHub: UsbHub1, UsbHub2. TbtPd: Tbt, Pd1, Pd2. DpHub: DpHub. Audio: Audio.
std::string MakeImage(std::string_view component,
                      const std::vector<std::pair<std::string, std::string>>& versions);

// The [Image] section of the file at path when it is an image of that component.
std::optional<IniSection> LoadImage(const std::string& path, std::string_view component);

} // namespace zsim
