#pragma once
// Writing the version information of a program as a resource script (a VERSIONINFO statement) for
// the Windows build's resource compiler, from the same description as the binary block.
#include "resources/version_block_writer.h"

#include <string>

namespace verwrite {

// UTF-8 text; the script declares that code page itself.
std::string BuildVersionRc(const VersionResource& resource);

} // namespace verwrite
