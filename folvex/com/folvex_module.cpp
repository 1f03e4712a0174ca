// libFolvex.so: the in-process server. Its only exports are the four entry
// points below; everything else is hidden. It links no window system: the
// viewer's windows, dialogs and the clipboard are in the window module
// beside it (libFolvexViewer.so for libFolvex.so), loaded on first use.
#include <dlfcn.h>

#include <string>

#include "folvex/com/cpdf_avdoc.h"
#include "folvex/com/cpdf_doc.h"
#include "folvex/com/cpdf_encryption.h"
#include "folvex/com/cpdf_form.h"
#include "folvex/com/cpdf_geometry.h"
#include "folvex/com/cpdf_page.h"
#include "folvex/com/cutility.h"
#include "folvex/com/folvex_ids.h"
#include "folvex/com/folvex_typelib.h"
#include "folvex/com/viewer_host.h"
#include "folvex/render/render_clipboard.h"
#include "platform/com/com_server.h"
#include "platform/library_loader.h"
#include "platform/replacement_file.h"

namespace folvex::com {
namespace {

using vd::com::ClassEntry;

// The class table: the order in which factories are served and classes
// registered.
const ClassEntry kClasses[] = {
    {CLSID_CPDFDoc, "CPDFDoc", &CPDFDoc::Create},
    {CLSID_CPDFPage, "CPDFPage", &CPDFPage::Create},
    {CLSID_CPDFRect, "CPDFRect", &CPDFRect::Create},
    {CLSID_CPDFAVDoc, "CPDFAVDoc", &CPDFAVDoc::Create},
    {CLSID_CPDFPoint, "CPDFPoint", &CPDFPoint::Create},
    {CLSID_CPDFAcroForm, "CPDFAcroForm", &CPDFAcroForm::Create},
    {CLSID_CPDFAcroField, "CPDFAcroField", &CPDFAcroField::Create},
    {CLSID_CUtility, "CUtility", &CUtility::Create},
    {CLSID_CPDFFloatRect, "CPDFFloatRect", &CPDFFloatRect::Create},
    {CLSID_CPDFEncryption, "CPDFEncryption", &CPDFEncryption::Create},
};

vd::com::ServerModule& Module() {
  static vd::com::ServerModule module("Folvex", {FolvexTypeLib().libid, "1.0", FolvexTypeLib().help}, kClasses);
  return module;
}

// Loading the module is the library's entry: from then on a file-size limit
// fails a save with a status (no staged file left) instead of ending the
// client's process mid-write.
[[maybe_unused]] const bool kFileSizeSignalIgnored = [] {
  vd::platform::IgnoreFileSizeSignal();
  return true;
}();

std::filesystem::path ModulePath() {
  return vd::com::ServerModule::PathOf(reinterpret_cast<const void*>(&Module));
}

// The window module is the file beside this one named after it with
// "Viewer" added, loaded by its absolute path. It stays loaded for the rest
// of the process, as the windows it made may: its handle is pinned before
// the loader's own is let go. Its host shows the viewer through Qt Widgets,
// its sink puts page copies on the clipboard of the client's Qt
// application, when the client runs one; without the module the viewer
// shows nothing and copies are refused as having no display.
void LoadWindowModule() {
  const std::filesystem::path self = ModulePath();
  if (self.empty()) return;
  const auto viewer = vd::platform::Library::LoadFrom(self.parent_path(), self.stem().string() + "Viewer");
  if (!viewer) return;
  const auto parts = viewer->Function<PdfWindowPartsFn>("FolvexWindowParts");
  if (parts == nullptr || ::dlopen(viewer->path().c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) == nullptr) return;
  PdfWindowParts made;
  parts(&made);
  if (made.clipboard) PdfSetClipboardSink(std::move(made.clipboard));
  if (made.host) PdfSetViewerHost(std::move(made.host));
}

[[maybe_unused]] const bool kWindowModuleLoaderSet = [] {
  PdfSetWindowModuleLoader(&LoadWindowModule);
  return true;
}();

}  // namespace
}  // namespace folvex::com

#define FOLVEX_EXPORT extern "C" __attribute__((visibility("default")))

FOLVEX_EXPORT vd::com::HRESULT DllGetClassObject(vd::com::REFCLSID clsid, vd::com::REFIID iid, void** object) {
  return folvex::com::Module().GetClassObject(clsid, iid, object);
}

FOLVEX_EXPORT vd::com::HRESULT DllCanUnloadNow() { return folvex::com::Module().CanUnloadNow(); }

FOLVEX_EXPORT vd::com::HRESULT DllRegisterServer() {
  return folvex::com::Module().Register(folvex::com::ModulePath(), vd::com::KeyTree::ClassesRoot());
}

FOLVEX_EXPORT vd::com::HRESULT DllUnregisterServer() {
  return folvex::com::Module().Unregister(folvex::com::ModulePath(), vd::com::KeyTree::ClassesRoot());
}
