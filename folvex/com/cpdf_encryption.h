// CPDFEncryption: reads and changes the standard security of one open
// document. It holds the document weakly: once every holder has closed it,
// each method fails with -112 instead of touching a freed record.
#pragma once

#include <memory>

#include "folvex/com/doc_record.h"
#include "folvex/com/folvex_interfaces.h"
#include "platform/com/com_object.h"

namespace folvex::com {

class CPDFEncryption final : public vd::com::DispatchObject<CPDFEncryption, ICPDFEncryption> {
 public:
  static const vd::com::InterfaceInfo& Interface();

  HRESULT GetLastError(SHORT* psVal) override;
  LONG GetPermissionFlag() override;
  SHORT GetEncryptionLevel() override;
  VARIANT_BOOL SetPermissions(SHORT sEncryptionLevel, LONG lPermissionFlag) override;
  VARIANT_BOOL SetUserPassword(BSTR bstrUserPassword) override;
  VARIANT_BOOL SetOwnerPassword(BSTR bstrOwnerPassword) override;
  VARIANT_BOOL IsUserPasswordSetUp() override;
  VARIANT_BOOL IsOwnerPasswordSetUp() override;
  SHORT GetAuthority() override;
  VARIANT_BOOL ChangeOwnerAuthority(BSTR bstrOwnerPassword) override;
  HRESULT get_DocObject(VARIANT* pVal) override;
  HRESULT put_DocObject(VARIANT newVal) override;

 private:
  // The document while someone holds it open, else null with -112 stored.
  std::shared_ptr<SharedDocument> Document();
  VARIANT_BOOL SetPassword(BSTR password, bool owner);

  std::weak_ptr<SharedDocument> document_;
  SHORT lastError_ = 0;
};

}  // namespace folvex::com
