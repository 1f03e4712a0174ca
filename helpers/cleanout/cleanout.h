// Cleanout: the uninstaller's hook. It has Devhook remove the suite's
// still-image launch registration.
#pragma once

#include <filesystem>

extern "C" {

// 0 when the registration was handed to Devhook for removal (whatever Devhook
// reports), -1 when Devhook or its function is missing.
int UninstInitialize();
// Does nothing; 0.
int UninstUnInitialize();
}

namespace vd::cleanout {

// The product whose registration is removed.
inline constexpr const char* kProductName = "Vortadesk 3.0";

// UninstInitialize with Devhook taken from `library_folder` (the program's
// library folder for the export).
int UnregisterFrom(const std::filesystem::path& library_folder);

}  // namespace vd::cleanout
