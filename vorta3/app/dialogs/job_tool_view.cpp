/*
 * Shows the job tool's model in a table and passes focus changes, double clicks, keys and buttons
 * on to it. The model decides what is true: after an action, ShowRow redraws a row and ShowFocus
 * the selection, the details and the Delete button from what the model then holds. Editing runs a
 * second modal dialog on the same job file from inside the model's OnEdit. Keys in the list and
 * clicks below its rows are caught by an event filter.
 */
#include "vorta3/app/dialogs/job_tool_view.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>

#include "vorta3/app/dialogs/job_edit_view.h"

namespace vorta3 {

using T = CJobToolDialog;

CJobToolView::CJobToolView(CJobToolDialog& model, CJobFile& jobs, QWidget* owner, ChoosePrinter choosePrinter)
    : CVortaDialog(T::kTemplate, owner), model_(model), jobs_(jobs), choosePrinter_(std::move(choosePrinter)) {}

void CJobToolView::OnInitDialog() {
  setWindowTitle(Text(T::kCaptionText));
  SetControlText(T::kListLabel, T::kListLabelText);
  SetControlText(T::kEditButton, T::kEditText);
  SetControlText(T::kDeleteButton, T::kDeleteText);
  SetControlText(IDOK, 83);
  // The model is filled before the table, whose row count and texts come from it.
  model_.OnInitDialog();
  auto* list = ControlAs<QTableWidget>(T::kList);
  QStringList headers;
  for (int text : T::kColumnTexts) headers << Text(text);
  list->setHorizontalHeaderLabels(headers);
  const auto widths = T::ColumnWidths(list->minimumWidth());
  for (int column = 0; column < static_cast<int>(widths.size()); ++column)
    list->setColumnWidth(column, widths[static_cast<size_t>(column)]);
  list->setRowCount(static_cast<int>(model_.Rows().size()));
  for (int row = 0; row < list->rowCount(); ++row) ShowRow(row);
  ShowFocus();
  connect(list, &QTableWidget::currentCellChanged, this, [this](int row) {
    model_.OnFocusRow(row);
    ShowFocus();
  });
  // Clearing the selection leaves the current cell where it is, so currentCellChanged alone would
  // miss it.
  connect(list, &QTableWidget::itemSelectionChanged, this, [this, list] {
    if (list->selectedItems().isEmpty()) {
      model_.OnFocusRow(-1);
      Control(T::kDeleteButton)->setEnabled(false);
    }
  });
  connect(list, &QTableWidget::cellDoubleClicked, this, [this] { OnEdit(); });
  // Key presses reach the table itself but mouse events its viewport, so both are watched.
  list->installEventFilter(this);
  list->viewport()->installEventFilter(this);
  connect(ControlAs<QPushButton>(T::kEditButton), &QPushButton::clicked, this, [this] { OnEdit(); });
  connect(ControlAs<QPushButton>(T::kDeleteButton), &QPushButton::clicked, this, [this] { OnDelete(); });
}

void CJobToolView::ShowRow(int row) {
  auto* list = ControlAs<QTableWidget>(T::kList);
  const T::Row& r = model_.Rows()[static_cast<size_t>(row)];
  const QString texts[] = {QString::fromStdString(r.number), QString::fromStdString(r.title),
                           QString::fromStdString(r.function)};
  // The table owns its items and setItem deletes the one it replaces, so a row can be redrawn
  // freely.
  for (int column = 0; column < 3; ++column) list->setItem(row, column, new QTableWidgetItem(texts[column]));
}

void CJobToolView::ShowFocus() {
  auto* list = ControlAs<QTableWidget>(T::kList);
  const int row = model_.FocusRow();
  if (row >= 0 && list->currentRow() != row) {
    // The model already has this row; the blocker keeps the two calls below from reporting it back
    // as a new focus.
    const QSignalBlocker block(list);
    list->setCurrentCell(row, 0);
    list->selectRow(row);
  }
  QString details = QString::fromStdString(model_.Details());
  details.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  ControlAs<QPlainTextEdit>(T::kDetails)->setPlainText(details);
  Control(T::kDeleteButton)->setEnabled(model_.DeleteEnabled());
}

void CJobToolView::OnEdit() {
  const bool stored = model_.OnEdit([this] {
    // The editor must outlive its view, which holds a reference to it. Both are gone before the
    // tool's model reads the row again.
    CJobEditDialog editor(jobs_);
    return CJobEditView(editor, this, choosePrinter_).DoModal() == IDOK;
  });
  if (!stored) return;
  ShowRow(model_.FocusRow());
  ShowFocus();
}

void CJobToolView::OnDelete() {
  model_.OnDelete();
  if (model_.FocusRow() >= 0) ShowRow(model_.FocusRow());
  ShowFocus();
}

bool CJobToolView::eventFilter(QObject* watched, QEvent* event) {
  auto* list = ControlAs<QTableWidget>(T::kList);
  if (watched == list && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Enter and Delete in the list act on its job, not on the dialog.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      OnEdit();
      return true;
    }
    if (key == Qt::Key_Delete) {
      OnDelete();
      return true;
    }
  }
  if (watched == list->viewport() && event->type() == QEvent::MouseButtonRelease) {
    // A click into the empty part of the list leaves no job chosen.
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // rowAt gives -1 below the last row, in the viewport coordinates the event already uses.
    const int row = list->rowAt(mouse->position().toPoint().y());
    if (row < 0) {
      list->clearSelection();
      // clearSelection has only taken the focus away; OnClick(-1) also sets the job file to no job
      // and empties the details.
      model_.OnClick(-1);
      ShowFocus();
    }
  }
  return CVortaDialog::eventFilter(watched, event);
}

}  // namespace vorta3
