// Folvex's dual interfaces, in vtable order (after IUnknown's three and
// IDispatch's four slots; property get before put). Results are the
// contract's: VARIANT_BOOL 1 or 0, interface pointers with one reference for
// the caller or null, HRESULT members 0 or 1.
#pragma once

#include "platform/com/com_interfaces.h"

namespace folvex::com {

using vd::com::BSTR;
using vd::com::HRESULT;
using vd::com::IDispatch;
using vd::com::LONG;
using vd::com::SHORT;
using vd::com::VARIANT;
using vd::com::VARIANT_BOOL;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// Declares the abstract interfaces through which clients use documents, pages, forms, fields,
// boxes, encryption and the viewer. A document opens a file and hands out pages and its form as
// IDispatch pointers, on which the caller works by name or asks for the specific interface. A
// failure shows in the result, and its reason is fetched with the GetLastError that each interface
// declares in a slot of its own. The order of the virtual methods is the binary layout, so none
// may be moved, inserted or given another signature.
struct ICPDFDoc : IDispatch {
  virtual VARIANT_BOOL Open(BSTR szFullPath) = 0;
  virtual VARIANT_BOOL Close() = 0;
  virtual LONG GetNumPages() = 0;
  // Pages are numbered from 0.
  virtual IDispatch* AcquirePage(LONG nPageNumber) = 0;
  // With nType 1 the whole file is written, with 0 an incremental update.
  virtual VARIANT_BOOL Save(SHORT nType, BSTR szFullPath) = 0;
  virtual VARIANT_BOOL InsertPages(LONG nInsertPageAfter, IDispatch* iPDDocSource, LONG nStartPage, LONG nNumPages,
                                   VARIANT_BOOL bBookmarks) = 0;
  virtual VARIANT_BOOL ReplacePages(LONG nStartPage, IDispatch* iPDDocSource, LONG nStartSourcePage, LONG nNumPages,
                                    VARIANT_BOOL bMergeTextAnnotations) = 0;
  // The variant is a VT_BYREF handle to the open document. ICPDFAcroForm's put_DocumentObject
  // takes it to work on the same document.
  virtual HRESULT get_DocumentObject(VARIANT* pVal) = 0;
  virtual HRESULT put_DocumentObject(VARIANT newVal) = 0;
  virtual BSTR GetInfo(BSTR szInfoKey) = 0;
  virtual VARIANT_BOOL SetInfo(BSTR szInfoKey, BSTR szBuffer) = 0;
  virtual HRESULT GetLastError(SHORT* psVal) = 0;
  virtual VARIANT_BOOL InsertWhitePage(LONG lPage, LONG lWidth, LONG lHeight) = 0;
  virtual VARIANT_BOOL DeletePages(LONG lStartPage, LONG lEndPage) = 0;
  virtual VARIANT_BOOL GetColorPage(VARIANT* pvtPages, LONG lStartPage, LONG lNumPages) = 0;
  // Gives an object even for a document without a form; the field lookup on it then fails.
  virtual IDispatch* GetAcroForm() = 0;
  // Both ends are included, so a last page equal to the page count is refused with -1200. Pages
  // that have a thumbnail keep it, and pages that no bitmap can show are passed over without
  // failing the call.
  virtual VARIANT_BOOL CreateThumbs(LONG nFirstPage, LONG nLastPage) = 0;
  virtual VARIANT_BOOL GetText(BSTR DestinationFilePath, LONG nStartPage, LONG nPage) = 0;
  virtual VARIANT_BOOL GetImage(BSTR DestinationFolerPath, BSTR PrefixString, LONG nStartPage, LONG nPage) = 0;
  virtual VARIANT_BOOL CheckPDF(LONG nStartPage, LONG nTotalPages, float fUnSupportedPDFVersion) = 0;
  virtual IDispatch* GetPageSize(LONG nPageNumber) = 0;
  virtual VARIANT_BOOL ReleasePage(LONG nPageNumber) = 0;
  // A last page of -1 means up to the end, so 0 and -1 cover the whole document. A first page
  // above the last is no error and releases nothing.
  virtual VARIANT_BOOL UnRegisterFonts(LONG lStartPage, LONG lEndPage) = 0;
  virtual IDispatch* GetMediaBox(LONG nPageNumber) = 0;
  virtual VARIANT_BOOL OverlayPages(LONG nStartDestPage, LONG nEndDestPage, IDispatch* iPDDocSource,
                                    LONG nStartSrcPage, LONG nEndSrcPage) = 0;
  // The password decides the rights: edits refused to the user password can be open to the owner
  // password.
  virtual VARIANT_BOOL OpenSecure(BSTR bstrFullPath, BSTR bstrPassword) = 0;
  virtual IDispatch* GetEncryption() = 0;
  virtual IDispatch* CreateEncryption(SHORT sEncryptionLevel, BSTR bstrUserPassword, BSTR bstrOwnerPassword,
                                      LONG lPermissionFlag) = 0;
  virtual VARIANT_BOOL RemoveEncryption() = 0;
};

// A page object can outlive its document's Close, but then its work fails; CopyToClipboard, for
// one, gives 0 and -1007.
struct ICPDFPage : IDispatch {
  // Turning a page drops its stored thumbnail, which would no longer match; the next CreateThumbs
  // draws a new one.
  virtual VARIANT_BOOL SetRotate(SHORT sAngle) = 0;
  virtual IDispatch* GetSize() = 0;
  virtual HRESULT get_PageObject(VARIANT* pVal) = 0;
  virtual HRESULT put_PageObject(VARIANT newVal) = 0;
  // nHDC is a device context handle passed as a 32-bit integer. nZoom is a percentage, with one
  // point to one pixel at 100.
  virtual VARIANT_BOOL DrawEx(LONG nHWND, LONG nHDC, IDispatch* updateRect, SHORT nXOrigin, SHORT nYOrigin,
                              SHORT nZoom) = 0;
  // The two origins count in opposite directions: with an area starting at 0, 0 and zoom 100,
  // origins of -10 and 650 show the page from x 10 and y 650 on. A null object, one that is no
  // rectangle, or an area without width gives 0 and -1.
  virtual VARIANT_BOOL CopyToClipboard(IDispatch* boundRect, SHORT nXOrigin, SHORT nYOrogin, SHORT nZoom) = 0;
  virtual IDispatch* GetBBox() = 0;
  virtual HRESULT GetEMRRecord(BSTR* emfStream) = 0;
  virtual LONG GetEmbeddedFont(BSTR bstrFolderPath, BSTR bstrPrefixString) = 0;
  virtual HRESULT FreeEMRRecord(BSTR* bstrEMFAddress) = 0;
  virtual SHORT GetRotate() = 0;
  virtual HRESULT GetLastError(SHORT* psVal) = 0;
  virtual IDispatch* GetCropBox() = 0;
  virtual HRESULT SetCropBox(IDispatch* pIRect) = 0;
  virtual VARIANT_BOOL DrawEx2(LONG nHWND, LONG nHDC, IDispatch* updateRect, SHORT nXOrigin, SHORT nYOrigin,
                               SHORT nZoom, vd::com::ULONG uControlFlags) = 0;
  virtual HRESULT get_DocObject(VARIANT* pVal) = 0;
  virtual HRESULT put_DocObject(VARIANT newVal) = 0;
};

struct ICPDFAcroForm : IDispatch {
  virtual HRESULT Remove(BSTR bstrFieldName) = 0;
  // The box is in page coordinates with y growing upward, so fTop lies above fBottom: 10, 100,
  // 200, 80 is 190 wide and 20 high.
  virtual IDispatch* Add(BSTR bstrFieldName, BSTR bstrFieldType, vd::com::USHORT usPageNumber, float fLeft, float fTop,
                         float fRight, float fBottom) = 0;
  virtual HRESULT get_DocumentObject(VARIANT* pVal) = 0;
  // Takes only the VT_BYREF handle of a live document. The same address passed as an integer is
  // refused.
  virtual HRESULT put_DocumentObject(VARIANT newVal) = 0;
  virtual HRESULT GetLastError(SHORT* psVal) = 0;
  virtual IDispatch* GetAcroField(BSTR bstrFieldName) = 0;
};

// A field object works once it is connected to a form's field, by GetAcroField or by put_Annotes.
// Before that, and after the document is closed, reading gives nothing and -814.
struct ICPDFAcroField : IDispatch {
  virtual HRESULT get_Value(BSTR* pVal) = 0;
  virtual HRESULT put_Value(BSTR newVal) = 0;
  virtual HRESULT get_Alignment(BSTR* pVal) = 0;
  virtual HRESULT put_Alignment(BSTR newVal) = 0;
  virtual HRESULT get_Annotes(VARIANT* pVal) = 0;
  virtual HRESULT put_Annotes(VARIANT newVal) = 0;
  virtual HRESULT get_Size(SHORT* pVal) = 0;
  virtual HRESULT put_Size(SHORT newVal) = 0;
  virtual HRESULT GetLastError(SHORT* psVal) = 0;
  virtual HRESULT get_Doc(VARIANT* pVal) = 0;
  virtual HRESULT put_Doc(VARIANT newVal) = 0;
  virtual HRESULT SetForegroundColor(BSTR bstrColorSpace, float fGorRorC, float GorM, float borY, float K) = 0;
  virtual HRESULT get_FontName(BSTR* pVal) = 0;
  virtual HRESULT put_FontName(BSTR newVal) = 0;
  // The state is 0 or 1 in a LONG, not a VARIANT_BOOL.
  virtual HRESULT get_IsReadOnly(LONG* pVal) = 0;
  virtual HRESULT put_IsReadOnly(LONG newVal) = 0;
};

struct ICPDFPoint : IDispatch {
  virtual HRESULT get_x(SHORT* pVal) = 0;
  virtual HRESULT put_x(SHORT newVal) = 0;
  virtual HRESULT get_y(SHORT* pVal) = 0;
  virtual HRESULT put_y(SHORT newVal) = 0;
  virtual HRESULT GetLastError(SHORT* psVal) = 0;
};

// Coordinates are 16-bit, so nothing above 32767 fits. Calls by name should keep the mixed
// spelling: Left and Top, but right and bottom.
struct ICPDFRect : IDispatch {
  virtual HRESULT get_Left(SHORT* pVal) = 0;
  virtual HRESULT put_Left(SHORT newVal) = 0;
  virtual HRESULT get_Top(SHORT* pVal) = 0;
  virtual HRESULT put_Top(SHORT newVal) = 0;
  virtual HRESULT get_right(SHORT* pVal) = 0;
  virtual HRESULT put_right(SHORT newVal) = 0;
  virtual HRESULT get_bottom(SHORT* pVal) = 0;
  virtual HRESULT put_bottom(SHORT newVal) = 0;
  virtual HRESULT GetLastError(SHORT* psVal) = 0;
};

// The edges stand in another order than in ICPDFRect (bottom, left, right, top), so the two
// vtables do not match even apart from the number type.
struct ICPDFFloatRect : IDispatch {
  virtual HRESULT get_fBottom(float* pVal) = 0;
  virtual HRESULT put_fBottom(float newVal) = 0;
  virtual HRESULT get_fLeft(float* pVal) = 0;
  virtual HRESULT put_fLeft(float newVal) = 0;
  virtual HRESULT get_fRight(float* pVal) = 0;
  virtual HRESULT put_fRight(float newVal) = 0;
  virtual HRESULT get_fTop(float* pVal) = 0;
  virtual HRESULT put_fTop(float newVal) = 0;
  virtual HRESULT GetLastError(SHORT* psVal) = 0;
};

struct ICPDFEncryption : IDispatch {
  virtual HRESULT GetLastError(SHORT* psVal) = 0;
  virtual LONG GetPermissionFlag() = 0;
  virtual SHORT GetEncryptionLevel() = 0;
  virtual VARIANT_BOOL SetPermissions(SHORT sEncryptionLevel, LONG lPermissionFlag) = 0;
  virtual VARIANT_BOOL SetUserPassword(BSTR bstrUserPassword) = 0;
  virtual VARIANT_BOOL SetOwnerPassword(BSTR bstrOwnerPassword) = 0;
  virtual VARIANT_BOOL IsUserPasswordSetUp() = 0;
  virtual VARIANT_BOOL IsOwnerPasswordSetUp() = 0;
  virtual SHORT GetAuthority() = 0;
  virtual VARIANT_BOOL ChangeOwnerAuthority(BSTR bstrOwnerPassword) = 0;
  virtual HRESULT get_DocObject(VARIANT* pVal) = 0;
  virtual HRESULT put_DocObject(VARIANT newVal) = 0;
};

// Open and Close share their names with ICPDFDoc but take one more argument each, so the two
// interfaces are not interchangeable.
struct ICPDFAVDoc : IDispatch {
  virtual VARIANT_BOOL Open(BSTR szFullPath, BSTR szTempTitle) = 0;
  virtual VARIANT_BOOL Close(VARIANT_BOOL bNoSave) = 0;
  virtual VARIANT_BOOL PrintPages(LONG nFirstPage, LONG nLastPage, LONG nPSLevel, VARIANT_BOOL bBinaryOk,
                                  VARIANT_BOOL bShrinkToFit) = 0;
  virtual IDispatch* GetPDDoc() = 0;
  virtual IDispatch* GetAcroForm() = 0;
  virtual HRESULT GetLastError(SHORT* psVal) = 0;
};

struct IUtility : IDispatch {
  virtual std::int32_t CheckAcrobat() = 0;
  virtual std::int32_t CheckAcrobatReader() = 0;
  virtual HRESULT GetLastError(SHORT* psVal) = 0;
};

#pragma GCC diagnostic pop

}  // namespace folvex::com
