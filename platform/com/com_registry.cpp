/*
 * Maps a tree of keys onto the flat list of sections in a profile store. No parent or child links
 * are kept: DeleteTree and Subkeys find what lies below a key by scanning the section names and
 * matching path prefixes through ChildOf. Operations that take the path of one key refuse it
 * unless ValidKey accepts it, and value names pass through ValueName so that an empty one reaches
 * the default value.
 */
#include "platform/com/com_registry.h"

#include "platform/com/com_limits.h"
#include "platform/text_codec.h"

namespace vd::com {
namespace {

constexpr std::string_view kDefaultValueName = "@";

std::string_view ValueName(std::string_view name) { return name.empty() ? kDefaultValueName : name; }

// A key path names a section only when it is a plain, bounded path.
bool ValidKey(std::string_view key) {
  if (key.empty() || key.size() > kMaxKeyPathBytes || key.front() == '\\' || key.back() == '\\') return false;
  for (char c : key)
    if (c == '[' || c == ']' || c == '\n' || c == '\r' || c == '\0') return false;
  // Together with the checks on both ends this leaves no empty component in an accepted path.
  return key.find("\\\\") == std::string_view::npos;
}

// Below `key` (or the key itself): the first path component after it.
std::optional<std::string_view> ChildOf(std::string_view section, std::string_view key) {
  if (key.empty()) return section.substr(0, section.find('\\'));
  // The backslash must follow the prefix directly, so key "AB" does not claim section "ABC\D". The
  // size test comes first to keep the index in range, and it also rules out the key itself.
  if (section.size() <= key.size() + 1 || section[key.size()] != '\\' ||
      !platform::EqualsIgnoreCase(section.substr(0, key.size()), key))
    return std::nullopt;
  const std::string_view rest = section.substr(key.size() + 1);
  return rest.substr(0, rest.find('\\'));
}

}  // namespace

std::string KeyPath(std::string_view parent, std::string_view child) {
  if (parent.empty()) return std::string(child);
  if (child.empty()) return std::string(parent);
  std::string out(parent);
  out += '\\';
  out += child;
  return out;
}

KeyTree KeyTree::ClassesRoot() { return KeyTree(platform::Profile::ForKeyTree("Classes")); }

bool KeyTree::Exists(std::string_view key) const {
  if (!ValidKey(key)) return false;
  for (const std::string& s : store_.SectionNames())
    if (platform::EqualsIgnoreCase(s, key)) return true;
  return false;
}

bool KeyTree::Create(std::string_view key) const { return ValidKey(key) && store_.CreateSection(key); }

bool KeyTree::DeleteTree(std::string_view key) const {
  if (!ValidKey(key)) return false;
  bool ok = true;
  // DeleteSection stands before ok so that one failure is remembered without stopping the rest.
  // ChildOf gives nothing for the key itself, hence the separate comparison. A key that is not
  // there counts as success.
  for (const std::string& s : store_.SectionNames())
    if (platform::EqualsIgnoreCase(s, key) || ChildOf(s, key)) ok = store_.DeleteSection(s) && ok;
  return ok;
}

std::vector<std::string> KeyTree::Subkeys(std::string_view key) const {
  std::vector<std::string> out;
  for (const std::string& s : store_.SectionNames()) {
    // A key in the middle of a path needs no section of its own: "A\B\C" alone yields "A" for the
    // root and "B" for "A".
    const auto child = ChildOf(s, key);
    if (!child || child->empty()) continue;
    bool seen = false;
    for (const std::string& o : out) seen = seen || platform::EqualsIgnoreCase(o, *child);
    if (!seen) out.emplace_back(*child);
  }
  return out;
}

std::optional<std::string> KeyTree::GetString(std::string_view key, std::string_view name) const {
  if (!ValidKey(key)) return std::nullopt;
  return store_.GetString(key, ValueName(name));
}

bool KeyTree::SetString(std::string_view key, std::string_view name, std::string_view value) const {
  return ValidKey(key) && store_.SetString(key, ValueName(name), value);
}

bool KeyTree::SetDword(std::string_view key, std::string_view name, std::uint32_t value) const {
  return ValidKey(key) && store_.SetDword(key, ValueName(name), value);
}

bool KeyTree::ChangeAtOnce(const std::function<bool(const KeyTree& copy)>& steps) const {
  return store_.ChangeAtOnce([&](const platform::Profile& copy) { return steps(KeyTree(copy)); });
}

}  // namespace vd::com
