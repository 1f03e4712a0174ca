// Where the suite's files live on this machine: the program's own folder,
// the folder its shared objects are loaded from, the per-user private folder
// that stands in for the temporary folder, and the user's data and pictures
// folders.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vd::platform {

// The running program file (from /proc/self/exe); empty when unknown.
std::filesystem::path ProgramPath();

// The folder of the running program file; the language files and the job
// template lie here. Empty when unknown.
std::filesystem::path ProgramFolder();

// The only folder shared objects are loaded from: the program's folder (the
// build puts programs and shared objects side by side).
std::filesystem::path LibraryFolder();

// The folder of the program file or shared object that holds `address` (a
// function of its own), for a shared object whose companions lie beside it
// whichever program loaded it. Empty when unknown.
std::filesystem::path ModuleFolderOf(const void* address);

// The private temporary folder of this user, created on first use with mode
// 0700: $XDG_RUNTIME_DIR/vortadesk, else $XDG_CACHE_HOME/vortadesk/tmp (with
// the usual ~/.cache default). The folder must be a real directory owned by
// this user and not reachable by others; nullopt when no such folder can be
// had. Never a shared /tmp.
std::optional<std::filesystem::path> PrivateTempFolder();

// A plain file name for a named object of that folder (a mutex, an event):
// every byte outside [A-Za-z0-9._-] and a leading "." written as %XX.
std::string PrivateFileNameFor(std::string_view name);

// $XDG_CONFIG_HOME, default ~/.config.
std::filesystem::path ConfigHome();

// The profile store's folder: $VORTADESK_HOME, default $XDG_CONFIG_HOME/vortadesk.
std::filesystem::path ProfileHome();

// The machine-wide profile store's folder, written when the suite is
// installed and only read by the programs: $VORTADESK_MACHINE_HOME, default
// /etc/vortadesk.
std::filesystem::path MachineProfileHome();

// Everything the program keeps lies under the one home $VORTADESK_HOME
// names when it is set; else at its XDG place. A folder that is new under
// the home starts as a copy of what the XDG place holds, so settings kept
// before are found. Each is created with mode 0700 when missing.
// `in_home` and `at_xdg` are the two places of one such folder.
std::optional<std::filesystem::path> KeptFolder(const std::filesystem::path& in_home,
                                                const std::filesystem::path& at_xdg);

// The program's own data folder (scanner settings, data logs, fault
// reports): $VORTADESK_HOME/data, else $XDG_DATA_HOME/vortadesk (default
// ~/.local/share/vortadesk).
std::optional<std::filesystem::path> UserDataFolder();

// The program's application data (job files): $VORTADESK_HOME/Diruro/Vorta3,
// else $XDG_CONFIG_HOME/Diruro/Vorta3.
std::optional<std::filesystem::path> ApplicationDataFolder();

// The user's pictures folder: XDG_PICTURES_DIR of user-dirs.dirs when set,
// else ~/Pictures. Not created.
std::filesystem::path PicturesFolder();

// Makes `dir` (and missing parents) a directory owned by this user with mode
// 0700 exactly. Refuses a symbolic link or a folder of someone else.
bool EnsurePrivateFolder(const std::filesystem::path& dir);

}  // namespace vd::platform
