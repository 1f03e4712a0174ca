/*
 * Describes the type library as constant tables and hands it out as one shared object. The class
 * table pairs each class identifier with a function that returns its interface description, and
 * the enumeration table points at the member lists above it. The first call to FolvexTypeLib runs
 * those functions in table order, collects the results and joins them with the two tables. Later
 * calls return the same object, which lives until the program ends.
 */
#include "folvex/com/folvex_typelib.h"

#include <array>
#include <iterator>

#include "folvex/com/cpdf_avdoc.h"
#include "folvex/com/cpdf_doc.h"
#include "folvex/com/cpdf_encryption.h"
#include "folvex/com/cpdf_form.h"
#include "folvex/com/cpdf_geometry.h"
#include "folvex/com/cpdf_page.h"
#include "folvex/com/cutility.h"
#include "folvex/com/folvex_ids.h"
#include "folvex/cos/security/sec_permissions.h"

namespace folvex::com {
namespace {

using vd::com::CoClassInfo;
using vd::com::EnumInfo;
using vd::com::EnumMember;

// Apart from 0, the values are separate bits and can be added: 33 reads as CPDSaveFull plus
// CPDSaveCollectGarbage. Incremental is the absence of the full bit, not a bit to test for.
constexpr EnumMember kSaveFlags[] = {
    {"CPDSaveIncremental", 0}, {"CPDSaveFull", 1},          {"CPDSaveCopy", 2},          {"CPDSaveLinearized", 4},
    {"CPDSaveWithPSHeader", 8}, {"CPDSaveBinaryOK", 16}, {"CPDSaveCollectGarbage", 32},
};
constexpr EnumMember kZoomParams[] = {
    {"FOLV_DEFAULT", 0},    {"FOLV_WORLDTRANSFORM", 1}, {"FOLV_NO_WORLDTRANSFORM", 2},
    {"FOLV_NT_BANDING", 4}, {"FOLV_XXXX", 8},           {"FOLV_YYYY", 16},
};
// Values come from the security code's own constants, so the published numbers can't drift from
// the ones the encryption methods use.
constexpr EnumMember kEncryptionLevels[] = {
    {"ENCRYPTION_LEVEL_40_BIT", ENCRYPTION_LEVEL_40_BIT},
    {"ENCRYPTION_LEVEL_128_BIT", ENCRYPTION_LEVEL_128_BIT},
};
constexpr EnumMember kAuthorities[] = {
    {"ENCRYPTION_USER_AUTHORITY", ENCRYPTION_USER_AUTHORITY},
    {"ENCRYPTION_OWNER_AUTHORITY", ENCRYPTION_OWNER_AUTHORITY},
};
// Words for both levels share one enumeration without overlapping: 1 to 16 belong to 40 bits, 32
// to 32768 to 128 bits. A word therefore shows which level it was meant for.
constexpr EnumMember kPermissions[] = {
    {"ENCRYPTION_40_DEFAULT_PERMISSION", ENCRYPTION_40_DEFAULT_PERMISSION},
    {"ENCRYPTION_40_DENY_PRINT", ENCRYPTION_40_DENY_PRINT},
    {"ENCRYPTION_40_DENY_EDIT", ENCRYPTION_40_DENY_EDIT},
    {"ENCRYPTION_40_DENY_COPY", ENCRYPTION_40_DENY_COPY},
    {"ENCRYPTION_40_DENY_EDIT_ANNOT_FORM", ENCRYPTION_40_DENY_EDIT_ANNOT_FORM},
    {"ENCRYPTION_128_DEFAULT_PERMISSION", ENCRYPTION_128_DEFAULT_PERMISSION},
    {"ENCRYPTION_128_DENY_ACCESSIBILITY", ENCRYPTION_128_DENY_ACCESSIBILITY},
    {"ENCRYPTION_128_DENY_COPY", ENCRYPTION_128_DENY_COPY},
    {"ENCRYPTION_128_DENY_EDIT", ENCRYPTION_128_DENY_EDIT},
    {"ENCRYPTION_128_ASSEMBLY", ENCRYPTION_128_ASSEMBLY},
    {"ENCRYPTION_128_FORMFILL", ENCRYPTION_128_FORMFILL},
    {"ENCRYPTION_128_NOTES", ENCRYPTION_128_NOTES},
    {"ENCRYPTION_128_EDIT", ENCRYPTION_128_EDIT},
    {"ENCRYPTION_128_DENY_PRINT", ENCRYPTION_128_DENY_PRINT},
    {"ENCRYPTION_128_LQPRINT", ENCRYPTION_128_LQPRINT},
    {"ENCRYPTION_128_PRINT", ENCRYPTION_128_PRINT},
};

// These names and help texts are visible to clients and are compared literally by the type
// library's tests, so a change in wording is a change of the interface.
constexpr EnumInfo kEnums[] = {
    {"CPDFSaveFlags", "Flags used in Save parameters", kSaveFlags},
    {"nZoomParams", "Flags used in nZoom parameter of DrawEx()", kZoomParams},
    {"nEncryptionLevel", "Flags used in for Encryption Level", kEncryptionLevels},
    {"nAuthority", "Flags used in for specifying Authority", kAuthorities},
    {"nPermissionFlag", "Flags used in for specifying Permissions", kPermissions},
};

// The classes in the order of the module's class table.
const CoClassInfo kClasses[] = {
    {"CPDFDoc", CLSID_CPDFDoc, "CPDFDoc Class", &CPDFDoc::Interface},
    {"CPDFPage", CLSID_CPDFPage, "CPDFPage Class", &CPDFPage::Interface},
    {"CPDFRect", CLSID_CPDFRect, "CPDFRect Class", &CPDFRect::Interface},
    {"CPDFAVDoc", CLSID_CPDFAVDoc, "CPDFAVDoc Class", &CPDFAVDoc::Interface},
    {"CPDFPoint", CLSID_CPDFPoint, "CPDFPoint Class", &CPDFPoint::Interface},
    {"CPDFAcroForm", CLSID_CPDFAcroForm, "CPDFAcroForm Class", &CPDFAcroForm::Interface},
    {"CPDFAcroField", CLSID_CPDFAcroField, "CPDFAcroField Class", &CPDFAcroField::Interface},
    {"CUtility", CLSID_CUtility, "CUtility Class", &CUtility::Interface},
    {"CPDFFloatRect", CLSID_CPDFFloatRect, "CPDFFloatRect Class", &CPDFFloatRect::Interface},
    {"CPDFEncryption", CLSID_CPDFEncryption, "CPDFEncryption Class", &CPDFEncryption::Interface},
};

}  // namespace

const vd::com::TypeLibInfo& FolvexTypeLib() {
  // Each class's default interface, in the classes' order.
  static const auto interfaces = [] {
    // Sized from the class table, so a class added there gets its interface slot without a change
    // here, and entry i of both arrays belongs together.
    std::array<const vd::com::InterfaceInfo*, std::size(kClasses)> all{};
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = &kClasses[i].defaultInterface();
    return all;
  }();
  // The numbers are major version 1, minor version 0 and locale 1033 (US English); a lookup
  // through the registry has to name them. The interface array is static as well and is built
  // first, so it is ready when this object is initialized.
  static const vd::com::TypeLibInfo lib{"FolvexLib", LIBID_FolvexLib, 1, 0, 1033, "Folvex 1.0 Type Library",
                                        interfaces, kClasses, kEnums};
  return lib;
}

}  // namespace folvex::com
