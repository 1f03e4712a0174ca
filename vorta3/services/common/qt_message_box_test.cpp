#include "vorta3/services/common/qt_message_box.h"

#include <gtest/gtest.h>

#include <optional>

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace vorta3 {

namespace {

// Answers the next modal box with `button` as soon as its loop runs.
void AnswerNextBox(QMessageBox::StandardButton button, QString* seen_text, QString* seen_caption = nullptr) {
  QTimer::singleShot(0, [button, seen_text, seen_caption] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    *seen_text = box->text();
    if (seen_caption) *seen_caption = box->windowTitle();
    QAbstractButton* b = box->button(button);
    ASSERT_NE(b, nullptr) << "the box lacks the button";
    b->click();
  });
}

// A Qt application of the case's own and the port under test.
class QtMessageBoxTest : public ::testing::Test {
 protected:
  int argc_ = 1;
  char name_[20] = "qt_message_box_test";
  char* argv_[2] = {name_, nullptr};
  QApplication app_{argc_, argv_};
  QtMessageBoxPort port;
};

TEST_F(QtMessageBoxTest, ButtonsAndAnswersKeepTheirNumbers) {
  struct Case {
    unsigned type;
    QMessageBox::StandardButton button;
    int answer;
  };
  const Case cases[] = {
      {MB_OK, QMessageBox::Ok, IDOK},
      {MB_OKCANCEL, QMessageBox::Cancel, IDCANCEL},
      {MB_YESNO, QMessageBox::No, IDNO},
      {MB_YESNOCANCEL, QMessageBox::Yes, IDYES},
      {MB_YESNOCANCEL, QMessageBox::Cancel, IDCANCEL},
  };
  for (const Case& c : cases) {
    QString seen;
    AnswerNextBox(c.button, &seen);
    EXPECT_EQ(port.Show(nullptr, "Keep \xE3\x81\x82?", "", c.type), c.answer) << c.type;
    EXPECT_EQ(seen, QString::fromUtf8("Keep \xE3\x81\x82?"));
  }
}

// While a long task shows the busy pointer, a question is answered with the
// usual one; the busy pointer is back when the box has gone.
TEST_F(QtMessageBoxTest, AQuestionIsAnsweredWithTheUsualPointer) {
  for (const bool busy : {false, true}) {
    SCOPED_TRACE(busy ? "busy" : "idle");
    if (busy) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    std::optional<Qt::CursorShape> whileAsked;
    QTimer::singleShot(0, [&] {
      if (const QCursor* cursor = QGuiApplication::overrideCursor()) whileAsked = cursor->shape();
    });
    QString seen;
    AnswerNextBox(QMessageBox::Ok, &seen);
    EXPECT_EQ(port.Show(nullptr, "Go on?", "", MB_OK), IDOK);
    if (busy) {
      EXPECT_EQ(whileAsked, Qt::ArrowCursor);
      ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
      EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
      QGuiApplication::restoreOverrideCursor();
    } else {
      EXPECT_FALSE(whileAsked.has_value()) << "no pointer is pushed when none was busy";
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  }
}

// A box says which program it comes from: without a caption of its own it
// has the program's name.
TEST_F(QtMessageBoxTest, EveryBoxHasACaption) {
  QCoreApplication::setApplicationName("Vorta3");
  for (const char* caption : {"", "Scan"}) {
    QString text, seen;
    AnswerNextBox(QMessageBox::Ok, &text, &seen);
    EXPECT_EQ(port.Show(nullptr, "Done.", caption, MB_OK), IDOK);
    EXPECT_EQ(seen.toStdString(), *caption ? caption : "Vorta3");
  }
}

}  // namespace

}  // namespace vorta3
