// The splash window: the program's picture for two seconds when the main
// window opens, gone at once at the first key or mouse press (which it
// takes, so the press does nothing else).
#pragma once

#include <QPointer>
#include <QSplashScreen>

namespace vorta3 {

inline constexpr int kSplashMilliseconds = 2000;

class CSplashWindow : public QSplashScreen {
  Q_OBJECT
 public:
  // Start-up enables it unless the program serves a client process.
  static void SetSplashEnabled(bool enabled);
  // Shows the splash when enabled and none is shown.
  static void ShowSplashWindow();
  // The splash shown now, or null.
  static CSplashWindow* Current();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  CSplashWindow();
  static bool s_enabled;
  static QPointer<CSplashWindow> s_shown;
};

}  // namespace vorta3
