// The profile store: what the program keeps in the user's registry profile
// lives in one file per key tree under ProfileHome() ($VORTADESK_HOME, default
// $XDG_CONFIG_HOME/vortadesk), e.g. "Vortadesk 3.0.conf". Sections and value
// names are case-insensitive; values are typed (DWORD, string, binary). Every
// write goes to disk at once, by atomic replacement.
//
// On disk each value is one INI line with its type in front:
//   JPEG_Value=dword:75
//   Language=sz:English         (\\, \n, \r, \t escaped)
//   Placement=hex:2c000000...   (two hex digits per byte)
// A file that exists but cannot be read gives every read its default, and no
// write replaces it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ini_file.h"

namespace vd::platform {

enum class ProfileValueType { kDword, kString, kBinary };

class Profile {
 public:
  // The store of one key tree (a file name without folder or extension, such
  // as "Vortadesk 3.0"), under ProfileHome().
  static Profile ForKeyTree(std::string_view name);
  // The store of a machine-wide key tree, under MachineProfileHome(); the
  // programs only read it.
  static Profile ForMachineKeyTree(std::string_view name);
  explicit Profile(std::filesystem::path file);
  explicit Profile(IniFile file) : file_(std::move(file)) {}

  const std::filesystem::path& path() const { return file_.path(); }

  // nullopt when the value is missing, of another type, or unreadable.
  std::optional<std::uint32_t> GetDword(std::string_view section, std::string_view name) const;
  std::optional<std::string> GetString(std::string_view section, std::string_view name) const;
  std::optional<std::vector<std::uint8_t>> GetBinary(std::string_view section,
                                                     std::string_view name) const;
  std::optional<ProfileValueType> GetType(std::string_view section, std::string_view name) const;

  // False when nothing was written (unreadable file, value too large, disk).
  bool SetDword(std::string_view section, std::string_view name, std::uint32_t value) const;
  bool SetString(std::string_view section, std::string_view name, std::string_view value) const;
  bool SetBinary(std::string_view section, std::string_view name,
                 const std::vector<std::uint8_t>& value) const;
  bool DeleteValue(std::string_view section, std::string_view name) const;
  bool DeleteSection(std::string_view section) const;
  // Makes the section when missing (a key without values); true when it exists after.
  bool CreateSection(std::string_view section) const;

  std::vector<std::string> SectionNames() const;
  std::vector<std::string> ValueNames(std::string_view section) const;

  // Many changes seen by others as one: `steps` read and change a copy of
  // the store, which replaces it at once when they return true. False when
  // the steps fail or nothing could be written (the store is then as it was).
  bool ChangeAtOnce(const std::function<bool(const Profile& copy)>& steps) const;

 private:
  // Makes the store's folder when it is missing.
  void EnsureFolder() const;
  std::optional<std::string> Raw(std::string_view section, std::string_view name) const;
  bool SetRaw(std::string_view section, std::string_view name, std::string_view raw) const;
  IniFile file_;
};

// The key tree of the application object's profile functions; set once at
// start-up (default "Vortadesk 3.0").
void SetApplicationProfileName(std::string_view name);
Profile ApplicationProfile();

// The application object's profile functions, on ApplicationProfile().
// GetProfileInt gives the DWORD as int, the default when missing or not a DWORD.
int GetProfileInt(std::string_view section, std::string_view entry, int default_value);
std::string GetProfileString(std::string_view section, std::string_view entry,
                             std::string_view default_value = {});
bool GetProfileBinary(std::string_view section, std::string_view entry,
                      std::vector<std::uint8_t>& out);
bool WriteProfileInt(std::string_view section, std::string_view entry, int value);
// nullopt value deletes the entry.
bool WriteProfileString(std::string_view section, std::string_view entry,
                        std::optional<std::string_view> value);
bool WriteProfileBinary(std::string_view section, std::string_view entry,
                        const std::vector<std::uint8_t>& value);

}  // namespace vd::platform
