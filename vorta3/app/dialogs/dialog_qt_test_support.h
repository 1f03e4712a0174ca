// Running a dialog off-screen in a test: one application per case, and the
// user's actions done once the dialog's modal loop runs.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <functional>
#include <memory>

#include "imagingkit/pixkit.h"
#include "vorta3/app/dialogs/dialog_frame.h"
#include "vorta3/app/dialogs/dialog_test_support.h"

namespace vorta3::dialog_testing {

// Runs `run` (which enters the modal loop) and does `act` on the dialog
// then in front. A dialog still open after the action is cancelled and the
// case fails, so no case waits for ever.
inline int WhileModal(const std::function<int()>& run, const std::function<void(CVortaDialog&)>& act) {
  QTimer::singleShot(0, [act] {
    auto* dialog = dynamic_cast<CVortaDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) {
      ADD_FAILURE() << "no dialog in front";
      return;
    }
    act(*dialog);
    QTimer::singleShot(2000, [dialog] {
      if (QApplication::activeModalWidget() != dialog) return;
      ADD_FAILURE() << "the dialog stayed open";
      dialog->done(-99);
    });
  });
  return run();
}

inline void Click(CVortaDialog& dialog, int id) {
  auto* button = dialog.ControlAs<QAbstractButton>(id);
  ASSERT_NE(button, nullptr) << id;
  button->click();
}

class QtDialogTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    qt_ = std::make_unique<QApplication>(argc_, argv_);
  }
  void TearDown() override { qt_.reset(); }

  static int WhileModal(const std::function<int()>& run, const std::function<void(CVortaDialog&)>& act) {
    return dialog_testing::WhileModal(run, act);
  }
  static void Click(CVortaDialog& dialog, int id) { dialog_testing::Click(dialog, id); }

 private:
  int argc_ = 1;
  char name_[16] = "dialogs_test";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> qt_;
};

// Dialogs that show pages: the imaging kit's page model runs for each case.
class KitDialogTest : public QtDialogTest {
 protected:
  void SetUp() override {
    QtDialogTest::SetUp();
    ASSERT_EQ(PixdfltInit(), PIX_OK);
  }
  void TearDown() override {
    PixdfltDone();
    QtDialogTest::TearDown();
  }
};

}  // namespace vorta3::dialog_testing
