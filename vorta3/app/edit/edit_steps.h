// Named points inside the page-edit commands (a backup taken, a file
// changed, a log rewritten). The program passes them by; the kill tests stop
// a child process at each of them and check that every file is whole.
#pragma once

#include <functional>
#include <string_view>

namespace vorta3::edit {

using EditStepHook = std::function<void(std::string_view step)>;

// Called by the commands at each named point.
void EditStep(std::string_view step);
// Tests install a hook (an empty one removes it).
void SetEditStepHook(EditStepHook hook);

}  // namespace vorta3::edit
