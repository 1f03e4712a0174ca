// The main window's run-time menu, tool tips, status prompts and keyboard
// tables, as command numbers and numbers of texts in the localised table.
#pragma once

#include <span>

namespace vorta3 {

struct MenuItem {
  int command;  // 0: separator; -1: a submenu of the next `count` items
  int text;     // text number; 0 for the fixed texts of the page-count submenu
  int count = 0;
  const char* fixed = nullptr;
  bool pdfSecurity = false;  // shown only while the PDF layer can secure files
};

struct MenuPopup {
  int title;
  std::span<const MenuItem> items;
};

std::span<const MenuPopup> MainMenu();

struct CommandText {
  int command;
  int text;
};
std::span<const CommandText> ToolTips();
std::span<const CommandText> StatusPrompts();

struct Accelerator {
  const char* key;  // in QKeySequence's portable form
  int command;
};
// Table 128 (normal) and 129 (review scan and full screen).
std::span<const Accelerator> AcceleratorTable(int table);

}  // namespace vorta3
