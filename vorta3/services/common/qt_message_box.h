// The message-box port of the running program: Qt message boxes and the Qt
// folder chooser. A WindowRef handed to it is the QWidget that owns the box.
#pragma once

#include "vorta3/services/common/ui_port.h"

namespace vorta3 {

class QtMessageBoxPort final : public MessageBoxPort {
 public:
  int Show(WindowRef owner, std::string_view text, std::string_view caption,
           unsigned type) override;
  std::string BrowseForFolder(WindowRef owner, std::string_view root, std::string_view title,
                              std::string_view preselect) override;
};

}  // namespace vorta3
