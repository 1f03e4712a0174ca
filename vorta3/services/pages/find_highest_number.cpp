/*
 * Scans one folder for names that match a wildcard pattern and returns the highest number found in
 * them. FindHighestNumber splits the pattern at its last slash, lists the folder without
 * descending, filters names through MatchesWildcard and hands the rest to NumberOfFolder or
 * NumberOfFile. Both use -1 for "does not count", which is also the starting maximum, so such
 * entries never change the result.
 */
#include "vorta3/services/pages/find_highest_number.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/text_codec.h"
#include "vorta3/services/common/page_reference.h"
#include "vorta3/services/pages/pages_limits.h"

namespace vorta3 {

namespace fs = std::filesystem;
using vorta3::pages::MatchesWildcard;

bool vorta3::pages::MatchesWildcard(std::string_view name, std::string_view pattern) {
  // Greedy matcher with one backtrack point: linear in practice and never
  // recursive, whatever the pattern holds.
  std::size_t n = 0, p = 0;
  // The last star seen and the place in the name where the text after it was last tried.
  std::size_t starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || vd::platform::AsciiLower(pattern[p]) == vd::platform::AsciiLower(name[n]))) {
      ++p;
      ++n;
    } else if (starP != std::string_view::npos) {
      // The last star takes one more character and matching resumes behind it. With "a*c" and
      // "abc", "c" fails on "b", the star swallows "b", and "c" then matches.
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // The name is used up here, so whatever is left of the pattern after trailing stars means no
  // match.
  return p == pattern.size();
}

namespace {

// The number after a leading "_", when it is not 0; -1 otherwise.
int NumberAfterUnderscore(std::string_view rest) {
  if (rest.empty() || rest[0] != '_') return -1;
  const int n = LeadingNumber(rest.substr(1));
  return n != 0 ? n : -1;
}

// Beyond the equal name just the prefix's length is used, so the caller's pattern has to fix the
// leading characters.
int NumberOfFolder(std::string_view name, std::string_view prefix) {
  if (vd::platform::EqualsIgnoreCase(name, prefix)) return 0;
  if (name.size() < prefix.size()) return -1;
  return NumberAfterUnderscore(name.substr(prefix.size()));
}

int NumberOfFile(std::string_view name, std::string_view prefix) {
  if (name.size() < prefix.size() || !vd::platform::EqualsIgnoreCase(name.substr(0, prefix.size()), prefix)) {
    return -1;
  }
  std::string_view middle = name.substr(prefix.size());
  // With prefix "AB", "AB_000003.tif" leaves "_000003.tif", then "_000003", which counts 3;
  // "AB.tif" leaves nothing and counts 0.
  if (const std::size_t dot = middle.rfind('.'); dot != std::string_view::npos) middle = middle.substr(0, dot);
  if (middle.empty()) return 0;
  return NumberAfterUnderscore(middle);
}

}  // namespace

int FindHighestNumber(bool folders, std::string_view pattern, std::string_view prefix) {
  const std::size_t slash = pattern.rfind('/');
  const fs::path folder = slash == std::string_view::npos ? fs::path(".")
                          : slash == 0                    ? fs::path("/")
                                                          : fs::path(std::string(pattern.substr(0, slash)));
  const std::string_view namePattern = slash == std::string_view::npos ? pattern : pattern.substr(slash + 1);

  std::error_code ec;
  fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  if (ec) return -1;
  int highest = -1;
  std::size_t scanned = 0;
  for (const fs::directory_iterator end; it != end && scanned < vorta3::pages::kMaxFolderEntriesScanned;
       it.increment(ec), ++scanned) {
    if (ec) break;
    const std::string name = it->path().filename().string();
    if (!MatchesWildcard(name, namePattern)) continue;
    // A separate error code keeps one entry whose type cannot be read from ending the whole scan.
    std::error_code typeEc;
    const int number = folders ? (it->is_directory(typeEc) ? NumberOfFolder(name, prefix) : -1)
                               : (it->is_regular_file(typeEc) ? NumberOfFile(name, prefix) : -1);
    highest = std::max(highest, number);
  }
  return highest;
}

}  // namespace vorta3
