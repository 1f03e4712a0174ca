// The class registration store: a tree of keys, each with a default value and
// named values, kept in the profile store's key tree "Classes" (the classes
// root of the registry). A key is a section named by its whole path
// ("CLSID\{...}\InprocServer32"); the default value is the value named "@".
// Key names are compared without regard to case.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/profile.h"

namespace vd::com {

class KeyTree {
 public:
  // The classes root under the current profile home.
  static KeyTree ClassesRoot();
  explicit KeyTree(platform::Profile store) : store_(std::move(store)) {}

  bool Exists(std::string_view key) const;
  bool Create(std::string_view key) const;
  // The key, its values and every key below it. True when nothing is left.
  bool DeleteTree(std::string_view key) const;
  // The names of the keys directly below `key` ("" for the root), each once.
  std::vector<std::string> Subkeys(std::string_view key) const;

  // `name` empty means the default value.
  std::optional<std::string> GetString(std::string_view key, std::string_view name = {}) const;
  bool SetString(std::string_view key, std::string_view name, std::string_view value) const;
  bool SetDword(std::string_view key, std::string_view name, std::uint32_t value) const;

  // Many key changes that other processes see as one (see
  // Profile::ChangeAtOnce): `steps` work on a tree over a copy of the store.
  bool ChangeAtOnce(const std::function<bool(const KeyTree& copy)>& steps) const;

  const platform::Profile& store() const { return store_; }

 private:
  platform::Profile store_;
};

// "a\b" joined; either side may be empty.
std::string KeyPath(std::string_view parent, std::string_view child);

}  // namespace vd::com
