// The client side: finding a class by ProgID and creating it. Only
// in-process servers exist; a class's server is the module its
// InprocServer32 key names, which must be an absolute path (no search path
// is ever consulted). Loaded modules are kept until CoFreeUnusedLibraries
// finds that they may unload. There are no apartments: the initialisation
// calls only count.
#pragma once

#include <cstdint>

#include "platform/com/com_interfaces.h"
#include "platform/com/com_registry.h"

namespace vd::com {

inline constexpr std::uint32_t CLSCTX_INPROC_SERVER = 0x1;
inline constexpr std::uint32_t CLSCTX_ALL = 0x17;

HRESULT CoInitializeEx(void* reserved, std::uint32_t flags);
void CoUninitialize();
// How many initialisations are not yet undone (for tests).
int CoInitializeCount();

// ProgID\CLSID of the classes root. CO_E_CLASSSTRING when absent or not a GUID.
HRESULT CLSIDFromProgID(const OLECHAR* progid, CLSID* clsid);
HRESULT CLSIDFromProgID(const KeyTree& tree, const OLECHAR* progid, CLSID* clsid);

// REGDB_E_CLASSNOTREG without an absolute InprocServer32; CO_E_DLLNOTFOUND
// when the module does not load; CO_E_ERRORINDLL without DllGetClassObject.
HRESULT CoGetClassObject(REFCLSID clsid, std::uint32_t context, REFIID iid, void** object);
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, std::uint32_t context, REFIID iid, void** object);
HRESULT CoGetClassObject(const KeyTree& tree, REFCLSID clsid, std::uint32_t context, REFIID iid, void** object);
HRESULT CoCreateInstance(const KeyTree& tree, REFCLSID clsid, IUnknown* outer, std::uint32_t context, REFIID iid,
                         void** object);

// Puts an object into its running state: one that can be run is run, any
// other (every in-process object without IRunnableObject) runs already.
// E_INVALIDARG for no object; otherwise S_OK or what Run answers.
HRESULT OleRun(IUnknown* object);

// Unloads every loaded module whose DllCanUnloadNow answers S_OK.
void CoFreeUnusedLibraries();
// How many server modules this process holds loaded (for tests).
std::size_t LoadedServerCount();

}  // namespace vd::com
