// The folders where the program keeps its own files, and the job file's
// place in them. Paths end with "/" where they name a folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vorta3 {

// The program's temporary folder: "Vorta3/" in the user's private temporary
// folder (mode 0700, created). nullopt when there is none.
std::optional<std::string> GetTempFolder();

// The per-user data folder of the maker and program, "<config>/Diruro/Vorta3/"
// (created, private). nullopt on failure.
std::optional<std::string> GetApplicationDataPath4Vorta();

// The user's pictures folder with a trailing "/"; nullopt when it does not
// exist.
std::optional<std::string> GetMyPicturePath();

// The user's special folder by its old value name ("MY PICTURES" is the only
// one the program asks for), without a trailing "/"; nullopt for others.
std::optional<std::string> GetShellFoldersPath(std::string_view valueName);

// Where an installed program file lies: the running program for the main
// program's name ("Vorta3.exe", any case); nullopt for other names.
std::optional<std::string> GetAppPath(std::string_view programFileName);

// The job file in the per-user data folder; nullopt when that folder cannot
// be had.
std::optional<std::string> GetJobFilePath();

// The job file that ships beside the installed program: in the folder of the
// program's registered path when that file exists, else beside the raw value.
std::string GetJobFilePathInAppFolder();

inline constexpr const char* kJobFileName = "VortaJob.ini";

}  // namespace vorta3
