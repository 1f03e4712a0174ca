// The frame every dialog of the program is shown in: built from its
// template number by the template table, in the language's font (the face
// of text 326 at 9 points), with its controls reachable by their ids, and
// run modally on its own or over an owner window that is disabled while it
// runs and gets the activation back afterwards.
#pragma once

#include <QDialog>
#include <QPointer>
#include <map>
#include <string>
#include <vector>

#include "vorta3/app/dialogs/dialog_ids.h"

namespace vorta3 {

class CVortaDialog : public QDialog {
 public:
  // `owner` may be none; the dialog is never its Qt child, so disabling the
  // owner does not disable the dialog.
  explicit CVortaDialog(int templateNumber, QWidget* owner = nullptr);

  int TemplateNumber() const { return templateNumber_; }
  bool HasTemplate() const { return built_; }

  // IDOK, IDCANCEL or what the dialog ended with; -1 without a template.
  int DoModal();
  // The modal loop over `owner`: an enabled owner is disabled while it runs
  // and enabled again after; the owner becomes active again only when the
  // dialog was the active window as it closed.
  int DoModalWithParent(QWidget* owner);
  // A child page: the dialog placed inside `parent` as one of its widgets,
  // initialised and shown. False without a template. The parent deletes the
  // pages it still holds, so a page it does not own must go before it.
  bool Create(QWidget* parent);
  // A modeless window of its own: initialised once, then shown. False
  // without a template.
  bool ShowModeless();

  // The controls by id (IDOK and IDCANCEL are the two buttons).
  QWidget* Control(int id) const;
  template <class T>
  T* ControlAs(int id) const {
    return qobject_cast<T*>(Control(id));
  }
  const std::map<int, QWidget*>& Controls() const { return controls_; }
  // Used by the template table while it builds the dialog.
  void AddControl(int id, QWidget* control);

  // A localised text by number.
  static QString Text(int id);
  // Sets a control's text (label, button, check box, group) to a localised text.
  void SetControlText(int id, int textId);

  void accept() override;
  void reject() override;
  void done(int result) override;

 protected:
  // Texts and values into the controls; runs once before the dialog shows.
  virtual void OnInitDialog() {}
  // OK pressed: true closes with IDOK.
  virtual bool OnOK() { return true; }

 private:
  void InitOnce();
  int templateNumber_;
  bool built_ = false;
  bool initialised_ = false;
  bool activeAtClose_ = false;
  QPointer<QWidget> owner_;
  std::map<int, QWidget*> controls_;
};

// The multi-page list (texts by number, `mode` current) and the pages-per-
// file count into their controls, without signalling a change.
void ShowMultiPageList(CVortaDialog& dialog, int listId, int countId, const std::vector<int>& texts, int mode,
                       const std::string& count);

// The dialog font: the face named by text 326 at 9 points.
QFont DialogFont();

}  // namespace vorta3
