// libFolvex.so: the in-process server. Its only exports are the four entry
// points below; everything else is hidden.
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
#include "folvex/com/viewer_qt/viewer_dialogs_qt.h"
#include "folvex/com/viewer_qt/viewer_host_qt.h"
#include "folvex/render/render_clipboard_qt.h"
#include "platform/com/com_server.h"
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

// Page copies go to the clipboard of the client's Qt application, when the
// client runs one; otherwise they are refused as having no display.
[[maybe_unused]] const bool kClipboardSinkSet = [] {
  PdfSetClipboardSink(std::make_shared<PdfQtClipboardSink>());
  return true;
}();

// The viewer shows its windows and dialogs through Qt Widgets.
[[maybe_unused]] const bool kViewerHostSet = [] {
  PdfSetViewerHost(std::make_shared<PdfQtViewerHost>(PdfMakeViewerDialogs()));
  return true;
}();

std::filesystem::path ModulePath() {
  return vd::com::ServerModule::PathOf(reinterpret_cast<const void*>(&Module));
}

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
