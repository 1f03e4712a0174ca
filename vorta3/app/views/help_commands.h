// The help and about commands of the main window.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

class QWidget;

namespace vorta3 {

inline constexpr int ID_HELP = 32801;
inline constexpr int ID_APP_ABOUT = 57664;

// The manual beside the program: "Vorta3<letter>.html" with the first letter
// of the text table's language ("Vorta3E.html" for English).
std::filesystem::path HelpFilePath(const std::filesystem::path& folder, const std::string& language);

// Opens the manual with the desktop's opener (`opener`, an argument vector,
// never a shell). When the opener cannot start, or ends with a failure (as
// where no browser is installed), `failed` is called later, on the
// event loop, with a text that says so, naming the manual and giving the
// opener's own conclusion (the last line it wrote).
void OpenHelp(std::function<void(const std::string& reason)> failed, const std::string& opener = "xdg-open");

// The about box: the program's name and version.
void ShowAboutDialog(QWidget* owner);

}  // namespace vorta3
