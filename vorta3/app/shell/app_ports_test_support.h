// What a command asks of the program around it, as the tests see it: the
// machine kept from sleeping while the command runs ("awake" ... "asleep")
// and the brightness window put away ("hidden"), in the order they came.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "vorta3/app/shell/vorta3_app.h"

namespace vorta3::shell_testing {

class AppPortsWatch {
 public:
  explicit AppPortsWatch(CVorta3App& app) : app_(app) {
    app.SetKeepAwake([this] {
      events.push_back("awake");
      return std::static_pointer_cast<void>(std::make_shared<Token>(events));
    });
    app.SetBrightnessHider([this] { events.push_back("hidden"); });
  }
  ~AppPortsWatch() {
    app_.SetKeepAwake({});
    app_.SetBrightnessHider({});
  }
  AppPortsWatch(const AppPortsWatch&) = delete;
  AppPortsWatch& operator=(const AppPortsWatch&) = delete;

  std::vector<std::string> events;

 private:
  struct Token {
    explicit Token(std::vector<std::string>& e) : events(e) {}
    ~Token() { events.push_back("asleep"); }
    std::vector<std::string>& events;
  };
  CVorta3App& app_;
};

}  // namespace vorta3::shell_testing
