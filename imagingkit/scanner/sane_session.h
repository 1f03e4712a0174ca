// RAII owners over the SANE C API: one counted process-wide initialisation
// (sane_init .. sane_exit) and one open device (sane_open .. sane_close) with
// typed access to its options by their well-known names. Nothing above this
// file includes <sane/sane.h>'s calls directly.
#pragma once

#include <sane/sane.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vd::scanner {

struct SaneDeviceInfo {
  std::string name;    // "test:0": the device's identity, used to open it
  std::string vendor;  // "Noname"
  std::string model;   // "frontend-tester"
  std::string type;    // "virtual device"
};

// The constraint of a numeric option, in the option's own unit (SANE_Word:
// plain for INT/BOOL, 16.16 fixed for FIXED).
struct SaneNumberChoices {
  bool is_range = false;
  SANE_Word min = 0, max = 0, quant = 0;  // range
  std::vector<SANE_Word> list;            // word list
};

class SaneSession {
 public:
  // Starts SANE (after EnsureSaneConfig) or joins the running session; SANE
  // stops when the last holder lets go. Returns nullptr with `status` set
  // when sane_init fails. Safe to call from any thread.
  static std::shared_ptr<SaneSession> Acquire(SANE_Status& status);
  SaneSession(const SaneSession&) = delete;
  SaneSession& operator=(const SaneSession&) = delete;

  // Every device SANE knows (local devices only when asked). Asking SANE
  // probes every backend, which takes seconds on a machine with many of
  // them: what was found is kept for the rest of the run (SANE device names
  // stay valid across sessions), and SANE is asked again only on `refresh`.
  SANE_Status ListDevices(bool local_only, std::vector<SaneDeviceInfo>& out,
                          bool refresh = false) const;
  // What the last full listing found, without asking SANE; false when no
  // listing has been made in this run.
  static bool KnownDevices(std::vector<SaneDeviceInfo>& out);

 private:
  SaneSession() = default;
  friend struct SessionState;
};

class SaneHandle {
 public:
  // Opens a device by its SANE name. The session is kept alive as long as the
  // handle lives.
  static std::unique_ptr<SaneHandle> Open(std::shared_ptr<SaneSession> session,
                                          const std::string& name, SANE_Status& status);
  ~SaneHandle();  // cancels a running scan (once) and closes the device
  SaneHandle(const SaneHandle&) = delete;
  SaneHandle& operator=(const SaneHandle&) = delete;

  const std::string& name() const { return name_; }

  // Options by name ("mode", "depth", "resolution", "source", "tl-x" ...).
  // An option that does not exist or is inactive answers SANE_STATUS_UNSUPPORTED.
  bool HasOption(std::string_view option) const;
  SANE_Value_Type OptionType(std::string_view option) const;
  SANE_Unit OptionUnit(std::string_view option) const;
  SANE_Status GetWord(std::string_view option, SANE_Word& value);
  SANE_Status SetWord(std::string_view option, SANE_Word value);
  SANE_Status GetText(std::string_view option, std::string& value);
  SANE_Status SetText(std::string_view option, std::string_view value);
  SANE_Status NumberChoices(std::string_view option, SaneNumberChoices& out) const;
  SANE_Status TextChoices(std::string_view option, std::vector<std::string>& out) const;

  // Every option by its index, for a settings dialog: 1 .. OptionCount()-1
  // (0 is the count itself). Descriptors stay valid until the next change.
  SANE_Int OptionCount() const;
  const SANE_Option_Descriptor* OptionAt(SANE_Int index) const;
  // `value` holds the option's size in bytes.
  SANE_Status GetValueAt(SANE_Int index, void* value);
  // `info` gets SANE_INFO_INEXACT, SANE_INFO_RELOAD_OPTIONS and
  // SANE_INFO_RELOAD_PARAMS as the backend reports them. A button is
  // pressed with a null value.
  SANE_Status SetValueAt(SANE_Int index, void* value, SANE_Int& info);

  // One frame: sane_start, then its parameters.
  SANE_Status Start(SANE_Parameters& parameters);
  // One sane_read; `got` bytes were stored. Safe to call from one reader thread.
  SANE_Status Read(SANE_Byte* buffer, SANE_Int max, SANE_Int& got);
  // Ends the scan or batch: sane_cancel, at most once per started scan. May
  // be called from another thread than Read (it makes Read return).
  void Cancel();

 private:
  SaneHandle(std::shared_ptr<SaneSession> session, SANE_Handle handle, std::string name);
  // Index of an active option with that name, after rereading descriptors.
  std::optional<SANE_Int> Find(std::string_view option) const;
  const SANE_Option_Descriptor* Descriptor(SANE_Int index) const;

  std::shared_ptr<SaneSession> session_;
  SANE_Handle handle_;
  std::string name_;
  bool started_ = false;  // a scan or batch runs and was not cancelled yet
};

// A short English text for a SANE status (for logs and error texts).
const char* SaneStatusText(SANE_Status status);

}  // namespace vd::scanner
