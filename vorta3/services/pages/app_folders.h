// The folders where the program keeps its own files, and the job file's
// place in them. Paths end with "/" where they name a folder.
#pragma once

#include <optional>
#include <string>

// The program's temporary folder: "Vorta3/" in the user's private temporary
// folder (mode 0700, created). nullopt when there is none.
std::optional<std::string> GetTempFolder();

// The per-user data folder of the maker and program, "<config>/Diruro/Vorta3/"
// (created, private). nullopt on failure.
std::optional<std::string> GetApplicationDataPath4Vorta();

// The user's pictures folder with a trailing "/"; nullopt when it does not
// exist.
std::optional<std::string> GetMyPicturePath();

// The job file in the per-user data folder; nullopt when that folder cannot
// be had.
std::optional<std::string> GetJobFilePath();

// The job file that ships beside the installed program.
std::string GetJobFilePathInAppFolder();

inline constexpr const char* kJobFileName = "VortaJob.ini";
