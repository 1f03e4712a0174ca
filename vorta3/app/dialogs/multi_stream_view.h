// The multi-stream dialog on screen: four image pages over two file pages.
#pragma once

#include <array>
#include <memory>

#include "vorta3/app/dialogs/dialog_frame.h"
#include "vorta3/app/dialogs/multi_stream_dialog.h"

namespace vorta3 {

class CStreamImagePageView final : public CVortaDialog {
 public:
  CStreamImagePageView(CStreamImagePage& model, std::function<void(bool bilevel, bool use)> changed);
  void ShowLists();

 private:
  void OnInitDialog() override;
  CStreamImagePage& model_;
  // May be empty. It is called only after the model has reported a change, with the first argument
  // true for an image type and the second for use.
  std::function<void(bool, bool)> changed_;
};

class CStreamFilePageView final : public CVortaDialog {
 public:
  CStreamFilePageView(CStreamFilePage& model, const StreamScanner& scanner);
  void ShowAll();

 private:
  void OnInitDialog() override;
  CStreamFilePage& model_;
  // Held by reference, as the model is, so both must outlive the page.
  const StreamScanner& scanner_;
};

class CMultiStreamView final : public CVortaDialog {
 public:
  explicit CMultiStreamView(CMultiStreamDialog& model, QWidget* owner = nullptr);

 private:
  void OnInitDialog() override;
  bool OnOK() override { return model_.OnOK(); }
  CMultiStreamDialog& model_;
  // Slot is the stream number less one. The callbacks in these pages reach files_ through the
  // dialog.
  std::array<std::unique_ptr<CStreamImagePageView>, 4> images_;
  std::array<std::unique_ptr<CStreamFilePageView>, 2> files_;
};

}  // namespace vorta3
