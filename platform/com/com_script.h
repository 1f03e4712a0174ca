// Registration scripts: the text a server module runs to write (or remove)
// its class keys. The grammar is the one self-registering modules use:
//
//   HKCR
//   {
//     NoRemove CLSID
//     {
//       ForceRemove {guid} = s 'Name'
//       {
//         InprocServer32 = s '%MODULE%'
//         {
//           val ThreadingModel = s 'Free'
//         }
//       }
//     }
//   }
//
// Tokens are separated by white space; a quoted value doubles an embedded
// quote; %NAME% inside a value is replaced from the given table (%% is one %).
// Values are strings (s) or 32-bit numbers (d). Registering writes every key
// (a ForceRemove key is removed whole first); unregistering removes every key
// except NoRemove ones, a plain key only when nothing is left below it.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/com/com_registry.h"
#include "platform/com/com_types.h"

namespace vd::com {

using ScriptReplacements = std::vector<std::pair<std::string, std::string>>;

// S_OK; DISP_E_EXCEPTION-free: a malformed script gives E_INVALIDARG before
// anything is written (the whole script is parsed first), a store that
// cannot be written SELFREG_E_CLASS.
HRESULT RunRegistrationScript(std::string_view script, bool registering, const ScriptReplacements& replacements,
                              const KeyTree& tree);

}  // namespace vd::com
