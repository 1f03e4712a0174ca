#include "folvex/com/cpdf_geometry.h"

namespace folvex::com {

using vd::com::Member;
using K = vd::com::MemberKind;

const vd::com::InterfaceInfo& CPDFPoint::Interface() {
  static const vd::com::MemberInfo members[] = {
      Member<&ICPDFPoint::get_x>(1, "x", K::kPropertyGet),
      Member<&ICPDFPoint::put_x>(1, "x", K::kPropertyPut),
      Member<&ICPDFPoint::get_y>(2, "y", K::kPropertyGet),
      Member<&ICPDFPoint::put_y>(2, "y", K::kPropertyPut),
      Member<&ICPDFPoint::GetLastError>(3, "GetLastError"),
  };
  static const vd::com::InterfaceInfo info{"ICPDFPoint", IID_ICPDFPoint, "ICPDFPoint Interface", members};
  return info;
}

const vd::com::InterfaceInfo& CPDFRect::Interface() {
  static const vd::com::MemberInfo members[] = {
      Member<&ICPDFRect::get_Left>(1, "Left", K::kPropertyGet),
      Member<&ICPDFRect::put_Left>(1, "Left", K::kPropertyPut),
      Member<&ICPDFRect::get_Top>(2, "Top", K::kPropertyGet),
      Member<&ICPDFRect::put_Top>(2, "Top", K::kPropertyPut),
      Member<&ICPDFRect::get_right>(3, "right", K::kPropertyGet),
      Member<&ICPDFRect::put_right>(3, "right", K::kPropertyPut),
      Member<&ICPDFRect::get_bottom>(4, "bottom", K::kPropertyGet),
      Member<&ICPDFRect::put_bottom>(4, "bottom", K::kPropertyPut),
      Member<&ICPDFRect::GetLastError>(5, "GetLastError"),
  };
  static const vd::com::InterfaceInfo info{"ICPDFRect", IID_ICPDFRect, "CPDFRect Class having short data type",
                                           members};
  return info;
}

const vd::com::InterfaceInfo& CPDFFloatRect::Interface() {
  static const vd::com::MemberInfo members[] = {
      Member<&ICPDFFloatRect::get_fBottom>(1, "fBottom", K::kPropertyGet),
      Member<&ICPDFFloatRect::put_fBottom>(1, "fBottom", K::kPropertyPut),
      Member<&ICPDFFloatRect::get_fLeft>(2, "fLeft", K::kPropertyGet),
      Member<&ICPDFFloatRect::put_fLeft>(2, "fLeft", K::kPropertyPut),
      Member<&ICPDFFloatRect::get_fRight>(3, "fRight", K::kPropertyGet),
      Member<&ICPDFFloatRect::put_fRight>(3, "fRight", K::kPropertyPut),
      Member<&ICPDFFloatRect::get_fTop>(4, "fTop", K::kPropertyGet),
      Member<&ICPDFFloatRect::put_fTop>(4, "fTop", K::kPropertyPut),
      Member<&ICPDFFloatRect::GetLastError>(5, "GetLastError"),
  };
  static const vd::com::InterfaceInfo info{"ICPDFFloatRect", IID_ICPDFFloatRect, "ICPDFFloatRect Interface",
                                           members};
  return info;
}

}  // namespace folvex::com
