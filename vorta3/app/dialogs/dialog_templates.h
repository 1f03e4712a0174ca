// The dialog templates by number: each builds its dialog's widgets and names
// its controls by id. Templates without a builder make no dialog.
#pragma once

namespace vorta3 {

class CVortaDialog;

// False when there is no template of that number.
bool BuildDialogTemplate(int templateNumber, CVortaDialog& dialog);

}  // namespace vorta3
