// The help and about commands of the main window.
#pragma once

#include <filesystem>
#include <string>

class QWidget;

namespace vorta3 {

inline constexpr int ID_HELP = 32801;
inline constexpr int ID_APP_ABOUT = 57664;

// The manual beside the program: "Vorta3<letter>.html" with the first letter
// of the text table's language ("Vorta3E.html" for English).
std::filesystem::path HelpFilePath(const std::filesystem::path& folder, const std::string& language);

// Opens the manual with the desktop's opener ("xdg-open", an argument vector,
// never a shell); false when the opener cannot be started.
bool OpenHelp();

// The about box: the program's name and version.
void ShowAboutDialog(QWidget* owner);

}  // namespace vorta3
