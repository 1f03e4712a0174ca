// A SANE device's options as the settings of its dialog, as SANE front ends
// show them: the backend's groups, ranges and word or string lists as
// spin boxes and choices, booleans as check boxes, buttons, and inactive
// options greyed. Each change goes to the backend and the dialog reads back
// what it took (a backend may round a value, or bring other options when a
// setting changes).
#pragma once

#include <string>

#include "imagingkit/scanner/device_settings.h"
#include "imagingkit/scanner/sane_session.h"

namespace vd::scanner {

class SaneSettings final : public DeviceSettings {
 public:
  SaneSettings(SaneHandle& handle, std::string title) : handle_(handle), title_(std::move(title)) {}

  std::string Title() const override { return title_; }
  std::vector<DeviceSetting> Read() override;
  pix_status Change(const std::string& key, const std::string& value, bool& reload) override;

 private:
  SaneHandle& handle_;
  std::string title_;
};

}  // namespace vd::scanner
