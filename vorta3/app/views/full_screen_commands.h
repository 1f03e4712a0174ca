// The full-screen commands: full screen on (32833), one page window in full
// screen (32845) and Esc (32834), which leaves full screen, or during a
// review scan ends that scan.
#pragma once

#include <functional>

#include "vorta3/app/shell/command_group.h"

namespace vorta3 {

class CMainFrame;
class CVorta3App;

inline constexpr int ID_FULL_SCREEN = 32833;
inline constexpr int ID_ESCAPE = 32834;
inline constexpr int ID_ONE_WINDOW_FULL_SCREEN = 32845;

class CFullScreenCommands final : public ICommandGroup {
 public:
  CFullScreenCommands(CMainFrame& frame, CVorta3App& app) : frame_(frame), app_(app) {}
  // What Esc does while a review scan runs.
  void SetReviewEscape(std::function<void()> escape) { reviewEscape_ = std::move(escape); }

  bool Handles(int command) const override;
  bool IsCommandEnabled(int command) const override;
  bool IsCommandCheckable(int command) const override { return command == ID_FULL_SCREEN; }
  bool IsCommandChecked(int command) const override;
  void OnCommand(int command) override;

 private:
  CMainFrame& frame_;
  CVorta3App& app_;
  std::function<void()> reviewEscape_;
};

}  // namespace vorta3
