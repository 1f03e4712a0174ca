// The OCR area on screen: a thin view over COCRAreaSettingDialog. The page
// is painted into the preview frame at the dialog's zoom and scroll
// position, and the rubber band over it; every change of the area is read
// by OCR and its text shown.
#pragma once

#include <QImage>
#include <memory>

#include "imagingkit/pixm.h"
#include "vorta3/services/kit/kit_facade.h"
#include "vorta3/app/dialogs/dialog_frame.h"
#include "vorta3/app/dialogs/ocr_area_dialog.h"
#include "vorta3/app/dialogs/ocr_setting_dialog.h"

namespace vorta3 {

class COCRAreaSettingView final : public CVortaDialog {
 public:
  // `page` is the page shown in the main window (none: no preview); it stays
  // the caller's.
  COCRAreaSettingView(COCRAreaSettingDialog& model, PIXM_PAGE page, QWidget* owner = nullptr);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnInitDialog() override;
  bool OnOK() override { return model_.OnOK(); }
  void ShowTexts();
  void ShowZoom();
  void PaintPreview();
  void OnPreviewScan();
  COCRAreaSettingDialog& model_;
  PIXM_PAGE page_;
  // The page of the last preview scan, shown instead of the caller's.
  std::unique_ptr<std::remove_pointer_t<PIXM_PAGE>, pix_status (*)(PIXM_PAGE)> scanned_{nullptr, VorPixmPageFree};
  QImage scaled_;
};

// The area dialog the OCR settings open, over `owner`, on the page at
// `pageReference` (none when empty or unreadable).
COCRSettingDialog::AreaDialog OcrAreaDialogOver(QWidget* owner, std::string pageReference);

}  // namespace vorta3
