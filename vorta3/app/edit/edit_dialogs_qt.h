// The page-edit commands' dialogs in the program: the system's file dialogs
// with the page dialogs' rules (names, typed page lists, stored choices)
// and the scan's existing-file question.
#pragma once

#include "vorta3/app/edit/edit_ports.h"

class QWidget;

namespace vorta3 {

class IScanDialogs;

class CQtEditDialogs final : public IEditDialogs {
 public:
  CQtEditDialogs(QWidget* parent, IScanDialogs& fileExists) : parent_(parent), fileExists_(fileExists) {}
  bool ChooseFiles(const std::string& folder, std::vector<std::string>& files) override;
  bool AskSaveAs(const std::string& name, const std::string& folder, int typeIndex, SaveAsChoice& choice) override;
  bool AskPages(const std::vector<std::string>& references, bool replace, PageChoice& choice) override;
  int ConfirmOverwrite(std::string& name, bool& all) override;
  bool AskPdfSecurity(const std::string& file, const PDFInfo& current, PdfSecurityChoice& choice) override;

 private:
  QWidget* parent_;
  IScanDialogs& fileExists_;
};

// The localised filter text ("Name (*.a)|*.a;*.b|...||") as Qt's filters.
std::vector<std::string> QtNameFilters(const std::string& text);

}  // namespace vorta3
