// The password dialog (template 311): the file's name, what is asked for (the
// password that opens the file, or the owner password) and a hidden edit of
// at most 32 characters. The typed password leaves the dialog only as a
// shared secret; the edit is emptied once it is read.
#pragma once

#include <QWidget>
#include <string>

#include "vorta3/app/dialogs/dialog_frame.h"
#include "vorta3/services/pdf/pdf_access.h"

namespace vorta3 {

class CPasswordInputDialog : public CVortaDialog {
 public:
  enum : int {
    kFileNameText = 1303,
    kPromptText = 1500,
    kPasswordEdit = 1396,
  };
  // Mode 0: the password to open the file; 1: the owner password.
  CPasswordInputDialog(int mode, std::string fileName, QWidget* owner = nullptr);

  // What was typed, once the dialog ended with IDOK.
  const SharedSecret& Password() const { return password_; }

 protected:
  void OnInitDialog() override;
  bool OnOK() override;

 private:
  int mode_;
  std::string fileName_;
  SharedSecret password_;
};

// The access layer's prompt as the program shows it: the dialog over `owner`.
class CQtPasswordPrompt : public IPdfPasswordPrompt {
 public:
  explicit CQtPasswordPrompt(QWidget* owner) : owner_(owner) {}
  bool AskPassword(std::string_view file, int mode, SharedSecret& typed) override;

 private:
  QWidget* owner_;
};

}  // namespace vorta3
