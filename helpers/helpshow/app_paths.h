// The registration through which the suite's helpers find the installed
// Vorta3 program: the key tree "App Paths", section "Vorta3", value "@"
// holding the program's full path. An installer writes it machine-wide;
// Vorta3 writes the user's own on its first start, so the helpers work
// without any step of the user's. The user's registration comes first.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vd::helpshow {

inline constexpr const char* kAppPathsKeyTree = "App Paths";
inline constexpr const char* kAppPathsSection = "Vorta3";
inline constexpr const char* kAppPathsValue = "@";

// The registered program's path, the user's registration before the
// machine's; nullopt when neither names one.
std::optional<std::string> RegisteredProgram();

// Names `program` in the user's registration unless it names that file
// already; false when the registration cannot be written.
bool RegisterProgramWhenMissing(const std::filesystem::path& program);

}  // namespace vd::helpshow
