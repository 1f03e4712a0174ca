// The passwords a PDF file is secured with, for the program's own command
// and for its clients alike.
#pragma once

#include "vorta3/services/pages/page_info.h"
#include "vorta3/services/pages/secret_text.h"

namespace vorta3 {

// Puts the passwords into `info` (and marks it encrypted). The owner
// password is what makes the restrictions hold: without one, whoever opens
// the file has every right. When none is given (only an open password, or
// only restrictions), the owner password is one nobody knows: 16 random
// bytes as hexadecimal. An empty user password is none. False, with `info`
// unchanged, when no random bytes could be had.
bool SetSecurityPasswords(PDFInfo& info, const SharedSecret& user, const SharedSecret& owner);

}  // namespace vorta3
