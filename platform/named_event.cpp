/*
 * Keeps a set or reset flag as one 32-bit word in a file that processes map shared, so a store in
 * one is seen by a load in another. Create makes the file exclusively and turns to Open when it
 * cannot; both get the path from EventFile and the word from MapState. The object that made the
 * file carries its path and unlinks it in Close, while an opener carries an empty path and only
 * unmaps. Objects that still have the word mapped go on sharing it after the unlink.
 */
#include "platform/named_event.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "platform/limits.h"
#include "platform/paths.h"

namespace vd::platform {
namespace {

constexpr off_t kStateBytes = sizeof(uint32_t);

// The event's file in the private folder, or nothing for a name that
// cannot be one.
std::optional<std::filesystem::path> EventFile(std::string_view name) {
  if (name.empty() || name.size() > kMaxEventNameBytes) return std::nullopt;
  const auto folder = PrivateTempFolder();
  if (!folder) return std::nullopt;
  const std::filesystem::path events = *folder / "events";
  if (!EnsurePrivateFolder(events)) return std::nullopt;
  return events / (PrivateFileNameFor(name) + ".event");
}

// Maps the state word of an event's file: a regular file holding it whole
// (a shorter one would fault on access).
uint32_t* MapState(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < kStateBytes) return nullptr;
  void* at = ::mmap(nullptr, kStateBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  return at == MAP_FAILED ? nullptr : static_cast<uint32_t*>(at);
}

}  // namespace

NamedEvent::NamedEvent(UniqueFd fd, uint32_t* word, std::string removeOnClose)
    : fd_(std::move(fd)), word_(word), removeOnClose_(std::move(removeOnClose)) {}

NamedEvent::NamedEvent(NamedEvent&& other) noexcept
    : fd_(std::move(other.fd_)),
      word_(std::exchange(other.word_, nullptr)),
      removeOnClose_(std::exchange(other.removeOnClose_, {})) {}

// The old event is closed first, or its mapping would leak and its file stay behind. Without the
// self check, Close would drop the very state about to be taken over.
NamedEvent& NamedEvent::operator=(NamedEvent&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::move(other.fd_);
    word_ = std::exchange(other.word_, nullptr);
    removeOnClose_ = std::exchange(other.removeOnClose_, {});
  }
  return *this;
}

NamedEvent::~NamedEvent() { Close(); }

// Clearing both members makes a second call, or one on a moved-from object, do nothing.
void NamedEvent::Close() {
  if (word_ != nullptr) ::munmap(word_, kStateBytes);
  word_ = nullptr;
  if (!removeOnClose_.empty()) ::unlink(removeOnClose_.c_str());
  removeOnClose_.clear();
}

std::optional<NamedEvent> NamedEvent::Create(std::string_view name, bool set) {
  const auto file = EventFile(name);
  if (!file) return std::nullopt;
  UniqueFd fd(::open(file->c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd) return Open(name);  // there is one: it is opened as it stands
  // The new file is empty; growing it fills it with zeros, so the event begins reset and is long
  // enough for MapState to accept.
  if (::ftruncate(fd.Get(), kStateBytes) != 0) {
    ::unlink(file->c_str());
    return std::nullopt;
  }
  uint32_t* word = MapState(fd.Get());
  if (word == nullptr) {
    ::unlink(file->c_str());
    return std::nullopt;
  }
  NamedEvent made(std::move(fd), word, file->string());
  if (set) made.Set();
  return made;
}

std::optional<NamedEvent> NamedEvent::Open(std::string_view name) {
  const auto file = EventFile(name);
  if (!file) return std::nullopt;
  UniqueFd fd(::open(file->c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) return std::nullopt;
  uint32_t* word = MapState(fd.Get());
  if (word == nullptr) return std::nullopt;
  return NamedEvent(std::move(fd), word, {});
}

// The word is shared with other processes, hence the atomic access. A moved-from object has a null
// word, so none of these three may be called on it.
void NamedEvent::Set() { std::atomic_ref<uint32_t>(*word_).store(1); }
void NamedEvent::Reset() { std::atomic_ref<uint32_t>(*word_).store(0); }
bool NamedEvent::IsSet() const { return std::atomic_ref<uint32_t>(*word_).load() != 0; }

}  // namespace vd::platform
