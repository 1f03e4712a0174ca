/*
 * Wraps the SANE C interface in a counted session and in device handles whose options are found by
 * name. The first Acquire starts SANE and the release of the last counted pointer stops it; a
 * handle keeps such a pointer, so SANE cannot end under an open device. Starting, stopping,
 * listing, opening and closing share one lock, while option access, reading and cancelling go to
 * the backend without it. A scan runs as Start, then Read until the status is no longer good, then
 * Cancel, which the destructor also calls before it closes the device.
 */
#include "imagingkit/scanner/sane_session.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "imagingkit/scanner/sane_config.h"
#include "imagingkit/scanner/scanner_limits.h"

namespace vd::scanner {
namespace {

// Copies the text, with null becoming an empty string, so a device entry stays valid after SANE
// replaces its own list.
std::string Text(const char* s) { return s ? std::string(s) : std::string(); }

#if defined(__SANITIZE_ADDRESS__)
#define VD_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VD_LEAK_CHECKED 1
#endif
#endif

// LeakSanitizer looks for leaks once the program has ended, by which time
// sane_exit has unloaded the backends: what they (and the libraries they
// brought, such as libnetsnmp) never freed would show without a module's
// name, so no suppression could tell it from a leak of our own. In sanitizer
// builds the loaded backends stay loaded.
void KeepBackendsLoaded() {
#ifdef VD_LEAK_CHECKED
  ::dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        // RTLD_NOLOAD takes hold of a library only if it is loaded already, and RTLD_NODELETE
        // keeps it mapped when sane_exit closes it later.
        if (info->dlpi_name && std::strstr(info->dlpi_name, "/libsane-"))
          ::dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        // Zero lets the walk go on to the next library; any other value would end it at the first
        // one.
        return 0;
      },
      nullptr);
#endif
}

}  // namespace

// SANE's start and end, device listing and opening and closing of devices
// come from more than one thread (the scanner list is made in the
// background); SANE itself is not required to be safe for that, so they go
// one at a time. Holders are counted under the same lock, so an ending
// session never stops SANE under one that is starting.
struct SessionState {
  std::mutex calls;
  // Counts successful Acquire calls not yet released. Copies of one shared pointer count once,
  // since its deleter runs once.
  long holders = 0;
  SaneSession session;
  // Kept apart from `calls` so that KnownDevices can answer at once while a slow device search
  // holds that lock.
  std::mutex known_mutex;
  // Tells a finished search that found nothing from no search at all; the list is empty in both
  // cases.
  bool known = false;
  std::vector<SaneDeviceInfo> known_devices;
};

namespace {

SessionState& State() {
  static auto* state = new SessionState();  // outlives every holder, also at exit
  return *state;
}

}  // namespace

std::shared_ptr<SaneSession> SaneSession::Acquire(SANE_Status& status) {
  SessionState& state = State();
  std::lock_guard lock(state.calls);
  if (state.holders == 0) {
    std::string config_error;
    EnsureSaneConfig(config_error);  // without it SANE still starts with its defaults
    SANE_Int version = 0;
    status = sane_init(&version, nullptr);
    // The count is still 0 here, so the next Acquire tries sane_init again.
    if (status != SANE_STATUS_GOOD) return nullptr;
  }
  status = SANE_STATUS_GOOD;
  ++state.holders;
  // The deleter only counts down, because the session is a member of the state and must not be
  // deleted. Two Acquire calls make holders 2; the first release leaves 1 and SANE running, the
  // second reaches 0 and stops it. The deleter takes `calls`, so a pointer must not be released by
  // code that holds that lock.
  return std::shared_ptr<SaneSession>(&state.session, [](SaneSession*) {
    SessionState& s = State();
    std::lock_guard end_lock(s.calls);
    if (--s.holders == 0) {
      // Must come before sane_exit: afterwards the backends are unloaded and RTLD_NOLOAD would
      // find none of them.
      KeepBackendsLoaded();
      sane_exit();
    }
  });
}

// Answers from the last complete search without asking SANE. Returns false and leaves `out`
// untouched until one has succeeded.
bool SaneSession::KnownDevices(std::vector<SaneDeviceInfo>& out) {
  SessionState& state = State();
  std::lock_guard lock(state.known_mutex);
  if (!state.known) return false;
  out = state.known_devices;
  return true;
}

SANE_Status SaneSession::ListDevices(bool local_only, std::vector<SaneDeviceInfo>& out,
                                     bool refresh) const {
  out.clear();
  SessionState& state = State();
  // A local-only request skips the remembered list, which may hold network devices too.
  if (!local_only && !refresh && KnownDevices(out)) return SANE_STATUS_GOOD;
  std::vector<SaneDeviceInfo> found;
  {
    // Held until the entries are copied, because SANE's list is valid only until the next
    // sane_get_devices or sane_exit.
    std::lock_guard lock(state.calls);
    const SANE_Device** list = nullptr;
    const SANE_Status status = sane_get_devices(&list, local_only ? SANE_TRUE : SANE_FALSE);
    if (status != SANE_STATUS_GOOD) return status;
    for (int i = 0; list && list[i] && i < kMaxSaneOptions; ++i) {
      found.push_back({Text(list[i]->name), Text(list[i]->vendor), Text(list[i]->model),
                       Text(list[i]->type)});
    }
  }
  // Only a full search is remembered; a local one would hide network devices from later callers. A
  // failed search returned earlier, so the previous list survives it.
  if (!local_only) {
    std::lock_guard lock(state.known_mutex);
    state.known = true;
    state.known_devices = found;
  }
  out = std::move(found);
  return SANE_STATUS_GOOD;
}

std::unique_ptr<SaneHandle> SaneHandle::Open(std::shared_ptr<SaneSession> session,
                                             const std::string& name, SANE_Status& status) {
  if (!session) {
    status = SANE_STATUS_INVAL;
    return nullptr;
  }
  SANE_Handle handle = nullptr;
  {
    std::lock_guard lock(State().calls);
    status = sane_open(name.c_str(), &handle);
  }
  if (status != SANE_STATUS_GOOD || !handle) {
    // Success without a handle becomes an error, so a null result never comes with a good status.
    if (status == SANE_STATUS_GOOD) status = SANE_STATUS_IO_ERROR;
    return nullptr;
  }
  return std::unique_ptr<SaneHandle>(new SaneHandle(std::move(session), handle, name));
}

SaneHandle::SaneHandle(std::shared_ptr<SaneSession> session, SANE_Handle handle, std::string name)
    : session_(std::move(session)), handle_(handle), name_(std::move(name)) {}

SaneHandle::~SaneHandle() {
  Cancel();
  // This lock ends with the destructor body, before session_ is released. That order matters: if
  // this was the last holder, the session's deleter takes the same non-recursive mutex.
  std::lock_guard lock(State().calls);
  sane_close(handle_);
}

const SANE_Option_Descriptor* SaneHandle::Descriptor(SANE_Int index) const {
  return sane_get_option_descriptor(handle_, index);
}

std::optional<SANE_Int> SaneHandle::Find(std::string_view option) const {
  // Option 0 holds the number of options; a backend may change the set of
  // options after a setting changes, so the descriptors are read each time.
  SANE_Int count = 0;
  if (sane_control_option(handle_, 0, SANE_ACTION_GET_VALUE, &count, nullptr) !=
      SANE_STATUS_GOOD) {
    return std::nullopt;
  }
  count = std::clamp<SANE_Int>(count, 0, kMaxSaneOptions);
  for (SANE_Int i = 1; i < count; ++i) {
    const SANE_Option_Descriptor* d = Descriptor(i);
    if (!d || !d->name || option != d->name) continue;
    // An inactive option counts as absent, so HasOption and the calls by name treat it like one
    // the device does not have.
    if (!SANE_OPTION_IS_ACTIVE(d->cap)) return std::nullopt;
    return i;
  }
  return std::nullopt;
}

SANE_Int SaneHandle::OptionCount() const {
  SANE_Int count = 0;
  if (sane_control_option(handle_, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD) {
    return 0;
  }
  return std::clamp<SANE_Int>(count, 0, kMaxSaneOptions);
}

const SANE_Option_Descriptor* SaneHandle::OptionAt(SANE_Int index) const {
  // Index 0, the option count itself, is refused. With a count of 5, indexes 1 to 4 are accepted;
  // a failed count reads as 0 and refuses all.
  if (index <= 0 || index >= OptionCount()) return nullptr;
  return Descriptor(index);
}

// The caller's buffer must hold the descriptor's size in bytes, as no length is passed on.
SANE_Status SaneHandle::GetValueAt(SANE_Int index, void* value) {
  if (!value || !OptionAt(index)) return SANE_STATUS_INVAL;
  return sane_control_option(handle_, index, SANE_ACTION_GET_VALUE, value, nullptr);
}

SANE_Status SaneHandle::SetValueAt(SANE_Int index, void* value, SANE_Int& info) {
  info = 0;
  const SANE_Option_Descriptor* d = OptionAt(index);
  if (!d || !SANE_OPTION_IS_SETTABLE(d->cap) || !SANE_OPTION_IS_ACTIVE(d->cap)) {
    return SANE_STATUS_UNSUPPORTED;
  }
  // A button carries no value, so null is accepted for that type alone.
  if (!value && d->type != SANE_TYPE_BUTTON) return SANE_STATUS_INVAL;
  return sane_control_option(handle_, index, SANE_ACTION_SET_VALUE, value, &info);
}

bool SaneHandle::HasOption(std::string_view option) const { return Find(option).has_value(); }

SANE_Value_Type SaneHandle::OptionType(std::string_view option) const {
  const auto index = Find(option);
  const SANE_Option_Descriptor* d = index ? Descriptor(*index) : nullptr;
  // A group never has a value, so its type serves as the answer for an option that is not there.
  return d ? d->type : SANE_TYPE_GROUP;
}

SANE_Unit SaneHandle::OptionUnit(std::string_view option) const {
  const auto index = Find(option);
  const SANE_Option_Descriptor* d = index ? Descriptor(*index) : nullptr;
  return d ? d->unit : SANE_UNIT_NONE;
}

SANE_Status SaneHandle::GetWord(std::string_view option, SANE_Word& value) {
  const auto index = Find(option);
  const SANE_Option_Descriptor* d = index ? Descriptor(*index) : nullptr;
  if (!d) return SANE_STATUS_UNSUPPORTED;
  const bool numeric = d->type == SANE_TYPE_INT || d->type == SANE_TYPE_FIXED ||
                       d->type == SANE_TYPE_BOOL;
  // A numeric option can be an array. One of 256 words has size 1024, and the backend would write
  // all of it into the single word below, so only one-word options pass.
  if (!numeric || d->size != static_cast<SANE_Int>(sizeof(SANE_Word))) {
    return SANE_STATUS_UNSUPPORTED;
  }
  SANE_Word word = 0;
  const SANE_Status status = sane_control_option(handle_, *index, SANE_ACTION_GET_VALUE, &word,
                                                 nullptr);
  if (status == SANE_STATUS_GOOD) value = word;
  return status;
}

SANE_Status SaneHandle::SetWord(std::string_view option, SANE_Word value) {
  const auto index = Find(option);
  const SANE_Option_Descriptor* d = index ? Descriptor(*index) : nullptr;
  if (!d) return SANE_STATUS_UNSUPPORTED;
  const bool numeric = d->type == SANE_TYPE_INT || d->type == SANE_TYPE_FIXED ||
                       d->type == SANE_TYPE_BOOL;
  if (!numeric || d->size != static_cast<SANE_Int>(sizeof(SANE_Word)) ||
      !SANE_OPTION_IS_SETTABLE(d->cap)) {
    return SANE_STATUS_UNSUPPORTED;
  }
  // The backend may write the value it really chose back through the pointer. That stays in this
  // copy, so a caller who needs the rounded value must read it with GetWord.
  SANE_Word word = value;
  SANE_Int info = 0;
  return sane_control_option(handle_, *index, SANE_ACTION_SET_VALUE, &word, &info);
}

SANE_Status SaneHandle::GetText(std::string_view option, std::string& value) {
  const auto index = Find(option);
  const SANE_Option_Descriptor* d = index ? Descriptor(*index) : nullptr;
  if (!d || d->type != SANE_TYPE_STRING || d->size <= 0 ||
      static_cast<std::size_t>(d->size) > kMaxOptionText) {
    return SANE_STATUS_UNSUPPORTED;
  }
  // One zero byte beyond the option's size ends the text even when the backend fills the whole
  // buffer.
  std::vector<char> buffer(static_cast<std::size_t>(d->size) + 1, '\0');
  const SANE_Status status = sane_control_option(handle_, *index, SANE_ACTION_GET_VALUE,
                                                 buffer.data(), nullptr);
  if (status != SANE_STATUS_GOOD) return status;
  value.assign(buffer.data(), ::strnlen(buffer.data(), buffer.size()));
  return SANE_STATUS_GOOD;
}

SANE_Status SaneHandle::SetText(std::string_view option, std::string_view value) {
  const auto index = Find(option);
  const SANE_Option_Descriptor* d = index ? Descriptor(*index) : nullptr;
  if (!d || d->type != SANE_TYPE_STRING || d->size <= 0 ||
      static_cast<std::size_t>(d->size) > kMaxOptionText || !SANE_OPTION_IS_SETTABLE(d->cap)) {
    return SANE_STATUS_UNSUPPORTED;
  }
  // The option's size includes the closing zero: size 8 takes at most 7 characters.
  if (value.size() >= static_cast<std::size_t>(d->size)) return SANE_STATUS_INVAL;
  // The buffer has the option's full size, not the text's, because the backend may access that
  // many bytes.
  std::vector<char> buffer(static_cast<std::size_t>(d->size), '\0');
  std::copy(value.begin(), value.end(), buffer.begin());
  SANE_Int info = 0;
  return sane_control_option(handle_, *index, SANE_ACTION_SET_VALUE, buffer.data(), &info);
}

// Values are handed out as raw SANE words. For a SANE_TYPE_FIXED option they are 16.16 fixed
// point, so 1.5 appears as 98304; the caller must look at OptionType. An option without a range or
// word list is reported as unsupported.
SANE_Status SaneHandle::NumberChoices(std::string_view option, SaneNumberChoices& out) const {
  out = {};
  const auto index = Find(option);
  const SANE_Option_Descriptor* d = index ? Descriptor(*index) : nullptr;
  if (!d || (d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED)) {
    return SANE_STATUS_UNSUPPORTED;
  }
  if (d->constraint_type == SANE_CONSTRAINT_RANGE && d->constraint.range) {
    out.is_range = true;
    out.min = d->constraint.range->min;
    out.max = d->constraint.range->max;
    out.quant = d->constraint.range->quant;
    return SANE_STATUS_GOOD;
  }
  if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST && d->constraint.word_list) {
    // The first word is the number of words that follow.
    const SANE_Int n = std::clamp<SANE_Int>(d->constraint.word_list[0], 0, kMaxChoices);
    // A word list of 3, 75, 150, 300 gives n = 3 and copies 75, 150 and 300.
    out.list.assign(d->constraint.word_list + 1, d->constraint.word_list + 1 + n);
    return SANE_STATUS_GOOD;
  }
  return SANE_STATUS_UNSUPPORTED;
}

SANE_Status SaneHandle::TextChoices(std::string_view option, std::vector<std::string>& out) const {
  out.clear();
  const auto index = Find(option);
  const SANE_Option_Descriptor* d = index ? Descriptor(*index) : nullptr;
  if (!d || d->type != SANE_TYPE_STRING || d->constraint_type != SANE_CONSTRAINT_STRING_LIST ||
      !d->constraint.string_list) {
    return SANE_STATUS_UNSUPPORTED;
  }
  for (int i = 0; d->constraint.string_list[i] && i < kMaxChoices; ++i) {
    out.emplace_back(d->constraint.string_list[i]);
  }
  return SANE_STATUS_GOOD;
}

SANE_Status SaneHandle::Start(SANE_Parameters& parameters) {
  started_ = true;  // even a failed start is ended with sane_cancel
  const SANE_Status status = sane_start(handle_);
  if (status != SANE_STATUS_GOOD) return status;
  // Asked after sane_start because only then are the parameters exact for the frame. On a failed
  // start they are left as they were.
  return sane_get_parameters(handle_, &parameters);
}

SANE_Status SaneHandle::Read(SANE_Byte* buffer, SANE_Int max, SANE_Int& got) {
  got = 0;
  const SANE_Status status = sane_read(handle_, buffer, max, &got);
  // Keeps the count within the buffer whatever the backend reports, since callers size their data
  // by it.
  got = std::clamp<SANE_Int>(got, 0, max);
  return status;
}

void SaneHandle::Cancel() {
  if (!started_) return;
  // Cleared first, so a second Cancel, such as the destructor's after a reader was aborted, does
  // not reach the backend until the next Start.
  started_ = false;
  sane_cancel(handle_);
}

const char* SaneStatusText(SANE_Status status) {
  switch (status) {
    case SANE_STATUS_GOOD: return "success";
    case SANE_STATUS_UNSUPPORTED: return "operation not supported";
    case SANE_STATUS_CANCELLED: return "operation cancelled";
    case SANE_STATUS_DEVICE_BUSY: return "device busy";
    case SANE_STATUS_INVAL: return "invalid argument";
    case SANE_STATUS_EOF: return "no more data";
    case SANE_STATUS_JAMMED: return "document feeder jammed";
    case SANE_STATUS_NO_DOCS: return "document feeder out of documents";
    case SANE_STATUS_COVER_OPEN: return "scanner cover is open";
    case SANE_STATUS_IO_ERROR: return "error during device I/O";
    case SANE_STATUS_NO_MEM: return "out of memory";
    case SANE_STATUS_ACCESS_DENIED: return "access to resource denied";
  }
  // Reached for a value outside the listed ones, so the result is never null.
  return "unknown SANE status";
}

}  // namespace vd::scanner
