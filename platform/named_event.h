// Named events between the threads and processes of this user: a word of
// state (set or reset) in a small file named after the event in the
// private temporary folder, mapped into every process that creates or
// opens it. Whoever holds one may set or reset it; anyone may watch it.
// The name lives as long as the object that created it.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/unique_fd.h"

namespace vd::platform {

class NamedEvent {
 public:
  // Makes the event of that name in the given state, or opens it with its
  // state as it is when it exists already. nullopt when the name is empty
  // or too long or the folder is unusable.
  static std::optional<NamedEvent> Create(std::string_view name, bool set);
  // Opens an existing event; nullopt when there is none of that name (or
  // its file is not one an event leaves).
  static std::optional<NamedEvent> Open(std::string_view name);

  NamedEvent(NamedEvent&& other) noexcept;
  NamedEvent& operator=(NamedEvent&& other) noexcept;
  NamedEvent(const NamedEvent&) = delete;
  NamedEvent& operator=(const NamedEvent&) = delete;
  ~NamedEvent();

  void Set();
  void Reset();
  bool IsSet() const;

 private:
  NamedEvent(UniqueFd fd, uint32_t* word, std::string removeOnClose);
  void Close();

  UniqueFd fd_;
  uint32_t* word_ = nullptr;  // the mapped state: 1 set, 0 reset
  std::string removeOnClose_;  // the creator's file, gone with it
};

}  // namespace vd::platform
