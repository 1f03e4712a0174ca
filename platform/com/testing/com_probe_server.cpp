// The probe class as an in-process server module with the four exports.
#include "platform/com/com_server.h"
#include "platform/com/testing/com_probe.h"

namespace {

using namespace vd::com;
using vd::com::testing::CProbe;

const ClassEntry kClasses[] = {{vd::com::testing::CLSID_Probe, "CProbe", &CProbe::Create}};

ServerModule& Module() {
  // Built on the first call to an export and then shared by all four, so they work on one module
  // state.
  static ServerModule module("VdProbe", {vd::com::testing::LIBID_Probe, "1.0", "Probe 1.0 Type Library"}, kClasses);
  return module;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  return Module().GetClassObject(clsid, iid, out);
}
extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() { return Module().CanUnloadNow(); }
extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer() {
  // The function's own address lies inside this library, which lets PathOf work from the module
  // itself and not from the host program.
  return Module().Register(ServerModule::PathOf(reinterpret_cast<const void*>(&DllRegisterServer)),
                           KeyTree::ClassesRoot());
}
extern "C" __attribute__((visibility("default"))) HRESULT DllUnregisterServer() {
  // Passes DllRegisterServer's address as well, so that both calls derive the path from the same
  // point.
  return Module().Unregister(ServerModule::PathOf(reinterpret_cast<const void*>(&DllRegisterServer)),
                             KeyTree::ClassesRoot());
}
