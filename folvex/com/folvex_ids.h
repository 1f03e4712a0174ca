// The identities of Folvex's classes, interfaces and type library. They are
// the interface contract with every client and never change.
#pragma once

#include "platform/com/com_types.h"

namespace folvex::com {

using vd::com::Guid;

// Holds, as compile-time constants, the GUIDs by which clients and server name the same things:
// one type library, ten classes and one interface for each class. A client passes a CLSID to
// choose the class and an IID to choose the interface it wants on the object. The constants are
// inline, so many source files can include them without a second definition.
inline constexpr vd::com::GUID LIBID_FolvexLib = Guid("{154188CC-EAD4-4B02-B4A2-6523B494E8AC}");

// The server module's class table lists these classes with their factories, in this order. A
// further class needs a row there as well before its factory can be served.
inline constexpr vd::com::CLSID CLSID_CPDFDoc = Guid("{3CEB2B5F-7C82-4809-ACDC-6C4D8C3BDF3D}");
inline constexpr vd::com::CLSID CLSID_CPDFPage = Guid("{8D923217-D493-4AAE-ABD2-59200E934AF6}");
inline constexpr vd::com::CLSID CLSID_CPDFRect = Guid("{56E0D13D-113A-4D36-BFC6-FE21D898A08A}");
inline constexpr vd::com::CLSID CLSID_CPDFAVDoc = Guid("{10575E2E-EB9F-4FF0-B1AA-1E12B67E6D28}");
inline constexpr vd::com::CLSID CLSID_CPDFPoint = Guid("{F2D7BDE3-4AA6-41FE-83DB-ECED964F3890}");
inline constexpr vd::com::CLSID CLSID_CPDFAcroForm = Guid("{9BBD362D-1F14-400B-BC06-465444A34EF8}");
inline constexpr vd::com::CLSID CLSID_CPDFAcroField = Guid("{EEC0A82C-33A8-43B0-BC6A-FE92750E8F56}");
inline constexpr vd::com::CLSID CLSID_CUtility = Guid("{85C60C0F-FA61-4B05-B610-07F12A07A2BA}");
inline constexpr vd::com::CLSID CLSID_CPDFFloatRect = Guid("{36DDE8FD-8E92-4057-ABA9-124039CC82B7}");
inline constexpr vd::com::CLSID CLSID_CPDFEncryption = Guid("{1666BDB9-0D35-4639-8612-EDD7FF2E084A}");

// An IID stands for one exact vtable. If slots changed under the same IID, clients built earlier
// would call the wrong method.
inline constexpr vd::com::IID IID_ICPDFDoc = Guid("{F5F37E61-DE18-4BC0-B2AD-6FB90D2EC5AD}");
inline constexpr vd::com::IID IID_ICPDFPage = Guid("{860440EB-6E62-4914-A723-067987CDA783}");
inline constexpr vd::com::IID IID_ICPDFRect = Guid("{3D737980-088F-4D8B-BD8D-A63309DA6755}");
inline constexpr vd::com::IID IID_ICPDFAVDoc = Guid("{CC8067F5-308B-4E70-AB6E-25461B5A1A6B}");
inline constexpr vd::com::IID IID_ICPDFPoint = Guid("{5021A4F3-59BF-4752-B97B-F16997AFC244}");
inline constexpr vd::com::IID IID_ICPDFAcroForm = Guid("{7516BED3-62BB-42CD-BF90-3A19E3E70B2A}");
inline constexpr vd::com::IID IID_ICPDFAcroField = Guid("{1C75F7BF-952D-446C-A6AD-9DE8445EB162}");
inline constexpr vd::com::IID IID_IUtility = Guid("{04C45B2C-7831-47A3-A908-586D6941F1B3}");
inline constexpr vd::com::IID IID_ICPDFFloatRect = Guid("{B6E50A20-F22B-4F3F-84CC-C5C179D3A8C1}");
inline constexpr vd::com::IID IID_ICPDFEncryption = Guid("{7DB47762-D6C1-4E10-A08B-39DD8E343F2F}");

// Children are created through the class store like any client would.
inline constexpr std::uint32_t kChildContext = 0x17;

}  // namespace folvex::com
