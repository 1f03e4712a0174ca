// The Back button of a dialog the client's settings wizard opens: shown only
// when asked (enabled as asked, with OK then reading "Next >"); it closes the
// dialog with IDOK straight away, after `back` has told the dialog's rules.
#pragma once

#include <functional>

#include "vorta3/app/dialogs/dialog_frame.h"

namespace vorta3 {

inline constexpr int kTextBack = 800;
inline constexpr int kTextNext = 801;

void SetUpBackButton(CVortaDialog& dialog, int backId, bool show, bool enabled, std::function<void()> back);

}  // namespace vorta3
