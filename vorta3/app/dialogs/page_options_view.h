// The split and rotate options on screen: radio buttons beside a 64 x 64
// picture of the chosen result (drawn by the program itself).
#pragma once

#include <QPixmap>
#include <span>

#include "vorta3/app/dialogs/dialog_frame.h"
#include "vorta3/app/dialogs/page_options.h"
#include "vorta3/settings/jobfile/job_records.h"

namespace vorta3 {

// What the two dialogs share: the radios choose the type and the picture follows.
class COptionPictureView : public CVortaDialog {
 protected:
  COptionPictureView(int templateNumber, QWidget* owner, int& type, std::span<const int> radioIds,
                     std::span<const int> radioTexts, int captionText);
  virtual QPixmap Picture(int type) const = 0;

 private:
  void OnInitDialog() override;
  void ShowType();
  int& type_;
  std::span<const int> radioIds_, radioTexts_;
  int captionText_;
};

class CSplitSettingView final : public COptionPictureView {
 public:
  explicit CSplitSettingView(CSplitSettingDialog& model, QWidget* owner = nullptr);

 private:
  QPixmap Picture(int type) const override;
  bool OnOK() override { return model_.OnOK(); }
  CSplitSettingDialog& model_;
};

class CRotateSettingView final : public COptionPictureView {
 public:
  explicit CRotateSettingView(CRotateSettingDialog& model, QWidget* owner = nullptr);

 private:
  QPixmap Picture(int type) const override;
  bool OnOK() override { return model_.OnOK(); }
  CRotateSettingDialog& model_;
};

// The options in their job form on a job's {enable, type}: a confirmed
// choice becomes the type.
void EditJobSplit(EnableType& split, QWidget* owner);
void EditJobRotation(EnableType& rotation, QWidget* owner);

}  // namespace vorta3
