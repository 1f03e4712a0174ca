/*
 * Creates files and folders under random names and ties a folder's removal to an owning object.
 * Name parts are checked first, then the system call settles uniqueness: an exclusive open,
 * retried under a new name when one is taken, or mkdtemp. An owner holds one path, and an empty
 * path means it owns nothing, which moves and removal rely on.
 */
#include "platform/temp_file.h"

#include <fcntl.h>
#include <stdlib.h>

#include <array>
#include <cerrno>
#include <random>
#include <string>
#include <system_error>
#include <utility>

#include "platform/limits.h"

namespace vd::platform {
namespace {

constexpr std::size_t kRandomChars = 6;

std::string RandomName() {
  static constexpr std::string_view kChars =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  // The exclusive create keeps names unique; the randomness only makes
  // them hard to guess.
  std::random_device random;
  std::array<unsigned, kRandomChars> bytes{};
  for (auto& b : bytes) b = random();
  std::string name;
  // The remainder picks one of the 62 characters: 130 % 62 is 6, which gives 'g'.
  for (const unsigned b : bytes) name += kChars[b % kChars.size()];
  return name;
}

}  // namespace

namespace {

// A '/' would place the file in another folder, and a NUL would end the name early once it is
// passed as a C string.
bool IsPlainPart(std::string_view part) {
  return part.find('/') == std::string_view::npos && part.find('\0') == std::string_view::npos;
}

}  // namespace

std::optional<TempFile> CreateTempFile(const std::filesystem::path& folder,
                                       std::string_view prefix, std::string_view suffix,
                                       mode_t mode) {
  // Set ahead for the early returns, which make no system call; a failed open overwrites it.
  errno = EINVAL;
  if (folder.empty()) return std::nullopt;
  if (!IsPlainPart(prefix) || !IsPlainPart(suffix)) return std::nullopt;
  for (int attempt = 0; attempt < kMaxTempNameAttempts; ++attempt) {
    std::filesystem::path path = folder / (std::string(prefix) + RandomName() + std::string(suffix));
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) return TempFile{UniqueFd(fd), std::move(path)};
    // Only a taken name is worth another attempt; a missing folder or a refused permission ends
    // the search with open's errno.
    if (errno != EEXIST) return std::nullopt;
  }
  errno = EEXIST;
  return std::nullopt;
}

std::optional<std::filesystem::path> CreateTempFolder(const std::filesystem::path& folder,
                                                      std::string_view prefix) {
  errno = EINVAL;
  if (folder.empty() || !IsPlainPart(prefix)) return std::nullopt;
  // mkdtemp writes the chosen name over the six X's, so the pattern must be a writable string of
  // our own.
  std::string pattern = (folder / (std::string(prefix) + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) return std::nullopt;
  return std::filesystem::path(std::move(pattern));
}

std::optional<OwnedTempFolder> OwnedTempFolder::Create(const std::filesystem::path& folder,
                                                       std::string_view prefix) {
  auto made = CreateTempFolder(folder, prefix);
  if (!made) return std::nullopt;
  return OwnedTempFolder(std::move(*made));
}

// Emptying the source leaves its destructor nothing to remove, so the folder has one owner.
OwnedTempFolder::OwnedTempFolder(OwnedTempFolder&& other) noexcept : path_(std::exchange(other.path_, {})) {}

OwnedTempFolder& OwnedTempFolder::operator=(OwnedTempFolder&& other) noexcept {
  if (this != &other) {
    // The folder held so far is deleted before the new one is taken over; without the self check a
    // self-move would delete its own folder.
    Remove();
    path_ = std::exchange(other.path_, {});
  }
  return *this;
}

OwnedTempFolder::~OwnedTempFolder() { Remove(); }

void OwnedTempFolder::Remove() noexcept {
  if (path_.empty()) return;
  std::error_code error;
  // With an error code a failed removal does not throw out of this noexcept method. The path is
  // cleared either way, so there is no second try.
  std::filesystem::remove_all(path_, error);
  path_.clear();
}

}  // namespace vd::platform
