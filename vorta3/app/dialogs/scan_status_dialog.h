// The small window that tells the user what a running scan is doing: one
// line of text (template 196), opened beside the scan in the lower right
// corner of the screen and changed while the scan runs. The scan that
// opens it owns it and deletes it at its end.
#pragma once

#include <QString>

#include "vorta3/app/dialogs/dialog_frame.h"

namespace vorta3 {

class CScanStatusDialog final : public CVortaDialog {
 public:
  static constexpr int kText = 1399;
  static constexpr int kCaptionText = 494;

  CScanStatusDialog() : CVortaDialog(kTemplateScanStatus) {}

  // The text the window shows when it opens (it need not exist yet).
  void SetInitialText(const QString& text) { text_ = text; }
  // Shows `text` at once.
  void SetMessage(const QString& text);
  const QString& Message() const { return text_; }

  // Opens the window on its own, without owner, in the lower right corner;
  // false without a template.
  bool Create();

 private:
  void OnInitDialog() override;
  void ShowText();
  QString text_;
};

}  // namespace vorta3
