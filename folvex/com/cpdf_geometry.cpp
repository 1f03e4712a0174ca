/*
 * Describes the three coordinate classes to COM: for each, a table ties dispatch ids and names to
 * interface methods, and an info object joins that table to the interface id and type library. The
 * accessors themselves are in the header. Both table and info are function statics, built on the
 * first call and shared by all objects of the class.
 */
#include "folvex/com/cpdf_geometry.h"

#include "folvex/com/folvex_typelib.h"

namespace folvex::com {

using vd::com::Member;
using K = vd::com::MemberKind;

const vd::com::InterfaceInfo& CPDFPoint::Interface() {
  // One id serves the getter and the putter, and the member kind tells a property read from a
  // write. The numbers and names are what late-bound clients use, so they must stay stable.
  static const vd::com::MemberInfo members[] = {
      Member<&ICPDFPoint::get_x>(1, "x", K::kPropertyGet).Params("pVal"),
      Member<&ICPDFPoint::put_x>(1, "x", K::kPropertyPut).Params("newVal"),
      Member<&ICPDFPoint::get_y>(2, "y", K::kPropertyGet).Params("pVal"),
      Member<&ICPDFPoint::put_y>(2, "y", K::kPropertyPut).Params("newVal"),
      Member<&ICPDFPoint::GetLastError>(3, "GetLastError").Params("psVal"),
  };
  static const vd::com::InterfaceInfo info{"ICPDFPoint", IID_ICPDFPoint, "ICPDFPoint Interface", members,
                                                &FolvexTypeLib};
  return info;
}

const vd::com::InterfaceInfo& CPDFRect::Interface() {
  // Ids run left, top, right, bottom, with the last two names in lower case, as clients see them.
  static const vd::com::MemberInfo members[] = {
      Member<&ICPDFRect::get_Left>(1, "Left", K::kPropertyGet).Params("pVal"),
      Member<&ICPDFRect::put_Left>(1, "Left", K::kPropertyPut).Params("newVal"),
      Member<&ICPDFRect::get_Top>(2, "Top", K::kPropertyGet).Params("pVal"),
      Member<&ICPDFRect::put_Top>(2, "Top", K::kPropertyPut).Params("newVal"),
      Member<&ICPDFRect::get_right>(3, "right", K::kPropertyGet).Params("pVal"),
      Member<&ICPDFRect::put_right>(3, "right", K::kPropertyPut).Params("newVal"),
      Member<&ICPDFRect::get_bottom>(4, "bottom", K::kPropertyGet).Params("pVal"),
      Member<&ICPDFRect::put_bottom>(4, "bottom", K::kPropertyPut).Params("newVal"),
      Member<&ICPDFRect::GetLastError>(5, "GetLastError").Params("psVal"),
  };
  static const vd::com::InterfaceInfo info{"ICPDFRect", IID_ICPDFRect, "CPDFRect Class having short data type",
                                           members,
                                                &FolvexTypeLib};
  return info;
}

const vd::com::InterfaceInfo& CPDFFloatRect::Interface() {
  // The order here is bottom, left, right, top, unlike CPDFRect: id 1 is fBottom here and Left
  // there. Code that calls by number therefore cannot swap one rectangle class for the other.
  static const vd::com::MemberInfo members[] = {
      Member<&ICPDFFloatRect::get_fBottom>(1, "fBottom", K::kPropertyGet).Params("pVal"),
      Member<&ICPDFFloatRect::put_fBottom>(1, "fBottom", K::kPropertyPut).Params("newVal"),
      Member<&ICPDFFloatRect::get_fLeft>(2, "fLeft", K::kPropertyGet).Params("pVal"),
      Member<&ICPDFFloatRect::put_fLeft>(2, "fLeft", K::kPropertyPut).Params("newVal"),
      Member<&ICPDFFloatRect::get_fRight>(3, "fRight", K::kPropertyGet).Params("pVal"),
      Member<&ICPDFFloatRect::put_fRight>(3, "fRight", K::kPropertyPut).Params("newVal"),
      Member<&ICPDFFloatRect::get_fTop>(4, "fTop", K::kPropertyGet).Params("pVal"),
      Member<&ICPDFFloatRect::put_fTop>(4, "fTop", K::kPropertyPut).Params("newVal"),
      Member<&ICPDFFloatRect::GetLastError>(5, "GetLastError").Params("psVal"),
  };
  static const vd::com::InterfaceInfo info{"ICPDFFloatRect", IID_ICPDFFloatRect, "ICPDFFloatRect Interface",
                                           members,
                                                &FolvexTypeLib};
  return info;
}

}  // namespace folvex::com
