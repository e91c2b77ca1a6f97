#pragma once

namespace wendrix::cli {

// The version `wendrix --version` prints: the project's release.
inline constexpr const char* kVersion = "1.0.0";

}  // namespace wendrix::cli
