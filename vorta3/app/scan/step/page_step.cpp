// The page step: every page a pipeline keeps is counted, a single-page file
// gets its final name from the naming schema, and the page goes into the
// page list, the page windows and the thumbnail strip (and to the printer or
// against the mail size limit in those scans).
#include <string_view>

#include "platform/text_codec.h"
#include "vorta3/app/scan/step/scan_run.h"
#include "vorta3/app/scan/step/step_limits.h"
#include "vorta3/app/shell/vorta3_app.h"
#include "vorta3/services/common/app_log.h"
#include "vorta3/services/kit/kit_facade.h"
#include "vorta3/services/pages/output_files.h"
#include "vorta3/services/pages/page_manager.h"
#include "vorta3/services/pages/safe_name.h"
#include "vorta3/services/scanner/scan_options.h"
#include "vorta3/services/scanner/scan_settings.h"

namespace vorta3 {

namespace {

// A text from the page (barcode, OCR, imprinter) as it may enter a name:
// its first bytes, cut between characters.
std::string NameText(std::string_view text) {
  return std::string(vd::platform::Utf8CutToFit(text, scanstep::kMaxNameTextBytes));
}

std::size_t CharacterCount(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); i = vd::platform::Utf8Next(s, i)) ++n;
  return n;
}

// The image-type code of a page from its samples and bits.
int PageImageType(PIXM_PAGE page) {
  intptr_t samples = 0;
  intptr_t bits = 0;
  VorPixmPageGet(page, TAG_SAMPLESPERPIXEL, &samples);
  VorPixmPageGet(page, TAG_BITSPERSAMPLE, &bits);
  switch (static_cast<long long>(samples) * bits) {
    case 24: return IMAGETYPE_COLOR24;
    case 8: return IMAGETYPE_GRAY8;
    default: return IMAGETYPE_BW;
  }
}

}  // namespace

int CScanRun::PageScanned(const std::string& working, DocImageInfo page, int* pageCounter, std::uint8_t primary) {
  WriteAppLogS("PageScanned: Start // FileName=%s", working.c_str());
  ++m_nCurrentPage;
  ++*pageCounter;
  const bool replacing = m_nScanState == kScanReplacePages && m_nInsertBase + m_nReplaceSpan >= m_nCurrentPage + 1;
  if (!replacing) ++m_nDocPageCount;

  std::string reference = working;
  if (m_nMultiPage != 0) {
    reference = working + "(" + std::to_string(*pageCounter) + ")";
  } else {
    const std::string barcode = NameText(BarcodeText());
    const std::string ocr = NameText(m_szOcrText.value_or(std::string()));
    const std::string imprint = NameText(ImprintText());
    int side = GetCurrentFeederFace(*m_pScanner);
    if (side == -1) side = (*pageCounter + 1) % 2;
    m_NamingSchema.SetSideText(side);
    m_NamingSchema.SetCounter(*pageCounter - 1, m_csStreamWord == "Pri");
    m_NamingSchema.SetDateTime();
    m_NamingSchema.SetBarcodeText(barcode);
    m_NamingSchema.SetOcrText(ocr);
    m_NamingSchema.SetImprintText(imprint);
    if (GetDetectPageTypeFlag()) m_NamingSchema.SetImageTypeText(PageImageType(page.page));

    std::string base;
    std::string folderPart;
    if (m_nMultiStream != 0) {
      base = m_NamingSchema.GetPrefixFromParts(m_csFileTitle, m_csStreamWord);
      folderPart = m_SeparationNaming.GetFolderName(primary != 0 ? 1 : 2);
    } else {
      base = m_NamingSchema.GetPrefix(m_csFileTitle);
      folderPart = m_SeparationNaming.GetFolderName(0);
    }
    // Page texts alone can leave the name empty: it must never become a
    // hidden ".ext" file.
    base = pages::MakeSafeNameComponent(base, scanstep::kMaxUniqueNameBytes);
    const std::string candidate = m_csOutputFolder + folderPart + "/" + base + "." + m_csExt;

    std::string finalName;
    if (m_NamingSchema.MakeUniqueFileName(candidate, finalName, scanstep::kMaxUniqueNameBytes + 1) < 0)
      return kErrNoFreeOutputName;
    WriteAppLogS("PageScanned:csFile1=%s", finalName.c_str());
    if (CharacterCount(finalName) >= scanstep::kMaxOutputNameChars) return kErrOutputNameTooLong;
    if (m_nOverwriteAll == 0 && ConfirmOverwrite(finalName, nullptr) == 0) return kErrOverwriteCancelled;
    if (RenameTempToFormalWDirSecurity(working, finalName) < 0) {
      WriteAppLog("PageScanned() /Schema/RenameTempToFormalWDirSecurity ");
      return kErrPdfEdit;
    }
    reference = finalName;
  }

  WriteAppLog("PageScanned: PageManager InsertAt Start");
  // A page the list could not take must not pass for a listed one: the
  // batch stops on the list's code.
  if (const int listed = m_pPages->InsertAt(m_nCurrentPage, reference.c_str(), nullptr, nullptr); listed < 0) {
    WriteAppLogD("PageScanned: PageManager InsertAt Error %d", listed);
    return listed;
  }
  WriteAppLog("PageScanned: PageManager InsertAt End");
  if (replacing) {
    m_pPages->SetPDFinfo(m_nCurrentPage, m_pPages->GetPDFinfo(m_nCurrentPage + 1));
    m_pPages->RemoveAt(m_nCurrentPage + 1);
  }

  const int windows = m_pPort != nullptr ? std::max(1, m_pPort->GetPageWindowCount()) : 1;
  const int window = m_nCurrentPage % windows;
  WriteAppLog("PageScanned: RefreshView etc.... Start");
  if (m_pPort != nullptr && windows > 1) {
    m_pPort->ActivatePageWindow(window);
    // A new group of pages begins: the other windows let go of theirs.
    if (window == 0) {
      for (int w = 1; w < windows; ++w) m_pPort->ReleasePage(w);
    }
  }
  WriteAppLog("PageScanned: RefreshView etc.... End");

  WriteAppLog("PageScanned: SetDocImageInfo Start");
  if (m_nScanState != kScanReview || m_nFirstPageFlag != 0) {
    m_nFirstPageFlag = 0;
    page.reference = reference;
    page.index = m_nCurrentPage;
    if (m_pPort != nullptr) m_pPort->SetDocImageInfo(window, reference, page);
  }
  WriteAppLog("PageScanned: SetDocImageInfo End");

  if (m_nScanState == kScanToPrinter) {
    WriteAppLog("PageScanned: PrintPage Start");
    if (m_pPort != nullptr) m_pPort->PrintPage(page.page);
    WriteAppLog("PageScanned: PrintPage End");
  }
  if (m_nScanState == kScanToMail) {
    WriteAppLog("PageScanned: ScanMail GetFileSize Start");
    if (GetTotalFileSize(*m_pPages) >= static_cast<std::uint32_t>(m_nScanMailMaxSize)) {
      SetLastScanError(kErrMailSizeReached);
      m_nStopRequest = kStopMailSizeReached;
    }
    WriteAppLog("PageScanned: ScanMail GetFileSize End");
  }

  WriteAppLog("PageScanned: AddImageToThumbnail Start");
  if (m_pPort != nullptr) {
    m_pPort->AddThumbnail(reference, page.page);
    m_pPort->SelectThumbnail(m_nCurrentPage);
    m_pPort->SetMainTitle(MainTitle(reference));
  }
  WriteAppLog("PageScanned: AddImageToThumbnail End");
  return 0;
}

}  // namespace vorta3
