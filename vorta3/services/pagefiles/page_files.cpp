#include "vorta3/services/kit/kit_facade.h"
#include "vorta3/services/pagefiles/page_files.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "imagingkit/pixif.h"
#include "platform/profile.h"
#include "vorta3/services/common/app_log.h"
#include "vorta3/services/common/page_reference.h"
#include "vorta3/services/common/string_helpers.h"
#include "vorta3/services/common/temp_files.h"
#include "vorta3/services/common/ui_helpers.h"
#include "vorta3/services/pagefiles/filter_modules.h"
#include "vorta3/services/pagefiles/page_source.h"
#include "vorta3/services/pagefiles/pagefiles_limits.h"
#include "vorta3/services/pages/output_files.h"
#include "vorta3/services/pages/page_list_undo.h"
#include "vorta3/services/pages/page_manager.h"
#include "vorta3/services/pages/pdf_page_access.h"
#include "vorta3/services/scanner/driver_tags.h"
#include "vorta3/services/scanner/scan_settings.h"
#include "vorta3/settings/jobfile/pdf_setting_convert.h"

namespace vorta3 {

using vorta3::services::TagSetLong;
using vorta3::services::TagSetText;

namespace pagefiles {
namespace {

// The page list whose brightness, contrast and turn a written page takes is
// the program's own unless another one is registered: without it, a page
// turned in the view was saved unturned.
struct Registered {
  IPdfPageImageReader* reader = nullptr;
  IPdfPageAccess* access = nullptr;
  CPageManager* pages = &g_PageManager;
};

Registered& Hooks() {
  static Registered r;
  return r;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Unloads a driver handle when it goes out of scope.
struct DriverOwner {
  PixDrvHandle handle{};
  bool pipe = false;
  // A pipe loaded from a pipe string goes as a whole (its head included).
  ~DriverOwner() {
    if (!handle.entry) return;
    if (pipe)
      VorPixDrvUnloadPipe(&handle);
    else
      VorPixDrvUnload(&handle);
  }
};

// Brightness, contrast and orientation of the page in the page list.
void ApplyPageListValues(const PixDrvHandle& source, const std::string& key) {
  CPageManager* pages = Hooks().pages;
  if (!pages || key.empty()) return;
  const PageInfo* info = pages->FindByFileName(key.c_str());
  if (!info) return;
  TagSetLong(source, TAG_BRIGHTNESS, info->nBrightness);
  TagSetLong(source, TAG_CONTRAST, info->nContrast);
  TagSetLong(source, TAG_ORIENTATION, info->nOrientation);
}

struct PageFormat {
  intptr_t samples = 0, bits = 0, photometric = 0;
};

pix_status ReadFormat(PIXM_PAGE page, PageFormat& f) {
  if (const pix_status s = VorPixmPageGet(page, TAG_SAMPLESPERPIXEL, &f.samples); s < 0) return s;
  if (const pix_status s = VorPixmPageGet(page, TAG_BITSPERSAMPLE, &f.bits); s < 0) return s;
  return VorPixmPageGet(page, TAG_PHOTOMETRICINTERPRETATION, &f.photometric);
}

// The TIFF compression the user chose for the page's depth, where it suits
// the page: Group 4 for 1-bit pages, JPEG for grey and colour ones; any
// other value (a profile edited by hand) stores the page as it is.
int TiffFileCompression(const PageFormat& f) {
  const int chosen =
      TiffCompressionOf(ReadProfileTiffSetting(), static_cast<int>(f.samples), static_cast<int>(f.bits));
  const bool oneBit = f.samples * f.bits == 1;
  const bool contone = f.bits == 8 && (f.samples == 1 || f.samples == 3);
  if (oneBit && chosen == PIX_COMPRESSION_CCITT_G4) return chosen;
  if (contone && (chosen == PIX_COMPRESSION_JPEG || chosen == PIX_COMPRESSION_JPEG_TIFF)) return chosen;
  return PIX_COMPRESSION_NONE;
}

int SavePdfPage(const std::string& file, const std::string& key, PIXM_PAGE page);

}  // namespace

void SetPdfPageImageReader(IPdfPageImageReader* reader) { Hooks().reader = reader; }
void SetPdfPageAccess(IPdfPageAccess* access) { Hooks().access = access; }
void SetPageManager(CPageManager* pages) { Hooks().pages = pages; }

namespace {

int ReadPdfPage(const std::string& file, int number, PIXM_PAGE& out) {
  PdfPageImage image;
  if (!Hooks().reader || !Hooks().reader->GetPageImage(file, number, image)) return -1;
  const int32_t samples = image.samples, bits = image.bits;
  const bool layout = (samples == 1 && (bits == 1 || bits == 8)) || (samples == 3 && bits == 8);
  if (!layout || image.width <= 0 || image.length <= 0) return -1;
  const uint64_t line = (static_cast<uint64_t>(image.width) * static_cast<uint64_t>(samples * bits) + 7) / 8;
  if (image.pixels.size() != line * static_cast<uint64_t>(image.length)) return -1;
  PIXM_PAGE page = nullptr;
  if (const pix_status s = VorPixmPageNew(&page); s < 0) return s;
  const auto res = PixmPackRational(static_cast<uint16_t>(std::clamp(image.resolution, 0, 65535)), 1);
  const std::pair<uint32_t, intptr_t> tags[] = {
      {TAG_SAMPLESPERPIXEL, samples},
      {TAG_BITSPERSAMPLE, bits},
      {TAG_PHOTOMETRICINTERPRETATION, samples * bits == 1 ? 0 : samples == 1 ? 1 : PIX_PHOTOMETRIC_BGR},
      {TAG_COMPRESSION, PIX_COMPRESSION_RAW},
      {TAG_PLANARCONFIGURATION, 1},
      {TAG_ORIENTATION, 1},
      {TAG_IMAGELENGTH, image.length},
      {TAG_IMAGEWIDTH, image.width},
      {TAG_XRESOLUTION, res},
      {TAG_YRESOLUTION, res},
  };
  pix_status s = PIX_OK;
  for (const auto& [tag, value] : tags)
    if (s >= 0) s = VorPixmPageSet(page, tag, value);
  if (s >= 0) s = VorPixmPageStoreHuge(page, image.pixels.data(), image.pixels.size());
  if (s >= 0) s = VorPixmPageEnd(page);
  if (s < 0) {
    VorPixmPageFree(page);
    return -1;
  }
  out = page;
  return 0;
}

}  // namespace
}  // namespace pagefiles

using namespace pagefiles;

int32_t GetFileTypeFromExt(const std::string& extension) {
  if (EqualNoCase(extension, "tif")) return kFileTypeTiff;
  if (EqualNoCase(extension, "jpg")) return kFileTypeJpeg;
  if (EqualNoCase(extension, "bmp")) return kFileTypeBmp;
  if (extension.size() >= 3 && EqualNoCase(std::string_view(extension).substr(extension.size() - 3), "pdf"))
    return kFileTypePdf;
  return kFileTypeTiff;
}

int GetPixmPagefromFile(const std::string& reference, PIXM_PAGE& page) {
  WriteAppLogS("GetPixmPagefromFile in FileName=%s", reference.c_str());
  std::string file = reference;
  int number = 1;
  ExtractPageNumber(file, number);
  WriteAppLogSD("GetPixmPagefromFile in ExtractPageNumber(%s, %d)", file.c_str(), number);
  if (IsPdfFile(file)) {
    const int s = ReadPdfPage(file, number, page);
    WriteAppLog("GetPixmPagefromFile out");
    return s;
  }
  if (file.size() > kMaxFileNameChars) return PIX_ERR_PARAM;

  DriverOwner source, sink;
  if (const pix_status s = VorPixDrvLoad(0, "F_PIXIF", &source.handle, 0); s < 0) return s;
  if (const pix_status s = VorPixDrvLoad(0, "PIXMISIS", &sink.handle, 0); s < 0) return s;
  PIXM_PAGE made = nullptr;
  pix_status s = TagSetText(source.handle, TAG_FILENAME, file);
  if (s >= 0) s = TagSetLong(source.handle, TAG_PAGENUMBER, number);
  if (s >= 0) s = VorPixmPageNew(&made);
  if (s >= 0) s = VorPixDrvInitialize(&sink.handle, nullptr, made);
  if (s >= 0) s = VorPixDrvAppend(&source.handle, &sink.handle);
  if (s >= 0) s = VorPixRunZone(&source.handle, nullptr, kZoneBufferBytes);
  if (s >= 0) {
    // A zone that ends without a finished page read nothing.
    vd::pixkit::PageView view;
    if (vd::pixkit::ViewPage(made, view) < 0 || !view.ended) s = PIX_ERR_FORMAT;
  }
  VorPixDrvTailChop(&source.handle);
  TagSetText(source.handle, TAG_FILENAME, "");
  if (s < 0) {
    if (made) VorPixmPageFree(made);
    return s;
  }
  page = made;
  WriteAppLog("GetPixmPagefromFile out");
  return 0;
}

int SavePixmPageToImageFile(const std::string& file, const std::string& key, PIXM_PAGE page, int page_number,
                            int insert_mode) {
  if (file.empty() || file.size() > kMaxFileNameChars) return PIX_ERR_PARAM;
  const std::string ext = GetFileExtension(file);
  PageFormat f;
  if (const pix_status s = ReadFormat(page, f); s < 0) return s;
  if (f.photometric == PIX_PHOTOMETRIC_RGB) f.photometric = PIX_PHOTOMETRIC_BGR;
  if (f.samples == 1 && f.bits == 8) f.photometric = 1;

  // The converters in front of the writer, by the target's type; a TIFF
  // file takes the compression the user chose for the page's depth.
  std::string converters;
  const bool tif = EqualNoCase(ext, "tif"), jpg = EqualNoCase(ext, "jpg");
  const int tiffCompression = tif ? TiffFileCompression(f) : PIX_COMPRESSION_NONE;
  if (tif) {
    if (tiffCompression == PIX_COMPRESSION_CCITT_G4) converters = "RAS2RUN|RUN2G4";
    else if (tiffCompression == PIX_COMPRESSION_JPEG) converters = "RAS2JPG";
    else if (tiffCompression == PIX_COMPRESSION_JPEG_TIFF) converters = "RAS2JPG,7";
    else if (f.samples == 3 && f.bits == 8) converters = "BGR2RGB";
  } else if (jpg) {
    converters = "RAS2JPG";
  }

  DriverOwner pipe, writer, source;
  pipe.pipe = true;
  if (!converters.empty())
    if (const pix_status s = VorPixDrvLoadInitPipe(nullptr, converters.c_str(), &pipe.handle, nullptr); s < 0)
      return s;
  if (const pix_status s = VorPixDrvLoad(0, "ZERORURI", &writer.handle, 0); s < 0) return s;
  if (pipe.handle.entry)
    if (const pix_status s = VorPixDrvAppend(&pipe.handle, &writer.handle); s < 0) return s;
  if (const pix_status s = LoadPageSource(source.handle, page); s < 0) return s;
  if (const pix_status s = VorPixDrvAppend(&source.handle, pipe.handle.entry ? &pipe.handle : &writer.handle); s < 0)
    return s;

  const PixDrvHandle& w = writer.handle;
  TagSetLong(w, TAG_APPEND, 0);
  TagSetLong(w, TAG_INSERTMODE, insert_mode);
  TagSetLong(w, TAG_PAGENUMBER, page_number);
  if (const pix_status s = TagSetText(w, TAG_OUTPUTNAME, file); s < 0) return s;
  TagSetLong(w, TAG_FILETYPE, GetFileTypeFromExt(ext));
  if (tif) SetWriterTiffCompression(writer.handle, f.samples, f.bits, tiffCompression);

  const PixDrvHandle& src = source.handle;
  ApplyPageListValues(src, key);
  if (jpg && f.samples == 1 && (f.bits == 1 || f.bits == 8)) {
    // JPEG files of 1-bit pages are written as grey.
    f.bits = 8;
    f.photometric = 1;
  } else if (EqualNoCase(ext, "bmp")) {
    // The file writer lays out the bitmap rows itself and takes the page first
    // row first: the page keeps its turn, not the bottom-up forms of it.
    TagSetLong(src, TAG_COMPRESSION, PIX_COMPRESSION_RAW);
  }
  const int quality = vd::platform::GetProfileInt("General", "JPEG_Value", 75);
  WriteAppLogD("PixmPagetoFile JpegQuality =%d", quality);
  SetJpegQuality(src, quality);
  if (jpg && pipe.handle.entry) TagSetLong(pipe.handle, TAG_JPEGQUALITY, std::clamp(quality, 1, 100));
  TagSetLong(w, TAG_JPEGQUALITY, quality);
  TagSetLong(src, TAG_SAMPLESPERPIXEL, f.samples);
  TagSetLong(src, TAG_BITSPERSAMPLE, f.bits);
  TagSetLong(src, TAG_PHOTOMETRICINTERPRETATION, f.photometric);

  const pix_status run = VorPixRunZone(&source.handle, nullptr, kZoneBufferBytes);
  if (run < 0) return run;
  // The writer's own result of the page.
  // A status that cannot be read is no success.
  intptr_t status = 0;
  if (const pix_status read = vorta3::services::TagGetLong(w, TAG_ZELFPACK_PAGESTATUS, status); read < 0)
    return read;
  if (status < 0) return static_cast<int>(status);
  return run;
}

int SavePixmPageToPdfFile(const std::string& file, const std::string& key, PIXM_PAGE page) {
  return SavePdfPage(file, key, page);
}

namespace pagefiles {
namespace {

int SavePdfPage(const std::string& file, const std::string& key, PIXM_PAGE page) {
  if (file.empty() || file.size() > kMaxFileNameChars) return PIX_ERR_PARAM;
  const std::string ext = GetFileExtension(file);
  if (LumbraDrvLoad() < 0) {
    AppMessageBox(nullptr, "not lumbra.dll", false);
    return -1;
  }
  PixDrvHandle& pdf = vorta3::services::PdfWriterHandle();
  // The document type and OCR language of the user's PDF settings.
  int docType = 0, ocrLanguage = 0;
  LoadPdfScanSettings(docType, ocrLanguage);
  TagSetLong(pdf, TAG_QEF_TYPE, docType);
  TagSetLong(pdf, TAG_QEF_OCRLANGUAGE, ocrLanguage);
  PageFormat f;
  if (const pix_status s = ReadFormat(page, f); s < 0) {
    LumbraDrvUnload();
    return s;
  }
  if (f.photometric == PIX_PHOTOMETRIC_RGB) f.photometric = PIX_PHOTOMETRIC_BGR;
  if (f.samples == 1 && f.bits == 8) f.photometric = 0;

  DriverOwner source;
  pix_status s = LoadPageSource(source.handle, page);
  if (s >= 0) s = VorPixDrvAppend(&source.handle, &pdf);
  if (s >= 0) s = TagSetText(pdf, TAG_OUTPUTNAME, file);
  if (s >= 0) {
    TagSetLong(pdf, TAG_FILETYPE, GetFileTypeFromExt(ext));
    ApplyPageListValues(source.handle, key);
    TagSetLong(source.handle, TAG_SAMPLESPERPIXEL, f.samples);
    TagSetLong(source.handle, TAG_BITSPERSAMPLE, f.bits);
    TagSetLong(source.handle, TAG_PHOTOMETRICINTERPRETATION, f.photometric);
    s = VorPixRunZone(&source.handle, nullptr, kZoneBufferBytes);
  }
  // The writer's own result of the page, then of completing the file: a
  // PDF that never reaches the disk is not reported as written.
  intptr_t page_status = 0;
  if (s >= 0) {
    const pix_status read = vorta3::services::TagGetLong(pdf, TAG_QEF_ERROR, page_status);
    if (read < 0) s = read;
    else if (page_status != 0) s = PIX_ERR_WRITE;
  }
  if (source.handle.entry) VorPixDrvLink(&source.handle, nullptr);
  const pix_status ended = LumbraDrvUnload();
  return s >= 0 && ended < 0 ? ended : s;
}

}  // namespace
}  // namespace pagefiles

int SetPixmPagetoFile(const std::string& file, const std::string& key, PIXM_PAGE page, int page_number,
                      int insert_mode) {
  WriteAppLogSDD("SetPixmPagetoFile in FileName=%s PageNumber=%d InsertType=%d", file.c_str(), page_number,
                 insert_mode);
  int result = 0;
  if (!IsPdfFileName(file.c_str())) {
    result = SavePixmPageToImageFile(file, key, page, page_number, insert_mode);
  } else if (insert_mode >= 1 && insert_mode <= 3) {
    CTempFileName temp(1);
    if (!temp.made()) {
      WriteAppLog("SetPixmPagetoFile RenameTempToFormalWDirSecurity");
      return -1;
    }
    const std::string pdf = temp.path() + ".pdf";
    if (RenameTempToFormalWDirSecurity(temp.path(), pdf) != 0) {
      WriteAppLog("SetPixmPagetoFile RenameTempToFormalWDirSecurity");
      return -1;
    }
    result = SavePixmPageToPdfFile(pdf, key, page);
    if (result >= 0) {
      // The page goes into the target; a target left without it is a
      // failed edit, not a saved page.
      IPdfPageAccess* access = Hooks().access;
      bool done = false;
      if (access) {
        if (insert_mode == 3)
          done = access->ReplacePages(file, page_number, pdf, 1, 1);
        else
          done = access->InsertPages(file, insert_mode == 1 ? page_number : page_number - 1, pdf, 1, 1);
      }
      result = done ? 0 : kErrPdfEdit;
    }
    std::error_code ec;
    std::filesystem::remove(pdf, ec);
  } else {
    result = SavePixmPageToPdfFile(file, key, page);
  }
  WriteAppLog("SetPixmPagetoFile out");
  return result;
}

namespace {

// Opens a multi-page TIFF as a kit document, runs one change on it and
// closes it; the kit replaces the file whole or leaves it as it was.
template <typename Change>
pix_status ChangeTiffDocument(const std::string& file, Change change) {
  PixIFEnv* env = nullptr;
  if (const pix_status s = VorPixIFEnvNew(&env); s < 0) return s;
  VorPixIFEnvAdd(env, "*");
  PixIFDoc* doc = nullptr;
  pix_status s = VorPixIFNew(&doc, env);
  if (s >= 0) s = VorPixtTagSetAscii(PixIFDocTag(doc, TAG_FILENAME), file.c_str());
  if (s >= 0) s = VorPixtTagSetOneLong(PixIFDocTag(doc, TAG_OPENATTRIBUTE), 66);
  if (s >= 0) s = VorPixIFDocOpen(doc);
  if (s >= 0) {
    s = change(doc);
    if (s < 0) VorPixCheckError(nullptr, s, nullptr, 0);
  }
  if (doc) {
    PixIFDocClose(doc);
    const pix_status f = VorPixIFFree(doc);
    if (s >= 0) s = f;
  }
  VorPixIFEnvFree(env);
  return s;
}

}  // namespace

pix_status DeleteTiffPage(const std::string& file, int page) {
  return ChangeTiffDocument(file, [&](PixIFDoc* doc) { return PixIFDocDeletePages(doc, page, page); });
}

pix_status MoveTiffPage(const std::string& file, int page, int newPosition) {
  return ChangeTiffDocument(file, [&](PixIFDoc* doc) { return PixIFDocMovePage(doc, page, page, newPosition); });
}

int DeleteLastPage(const std::string& file) {
  const int count = GetFilePageCount(file, Hooks().access);
  std::error_code ec;
  if (count == 1) {
    std::filesystem::remove(file, ec);
    return 0;
  }
  if (count < 1) return 0;
  const std::string ext = GetFileExtension(file);
  if (EqualNoCase(ext, "tif")) return DeleteTiffPage(file, count);
  // PDF pages are removed by the PDF layer; a file it cannot edit keeps its
  // page, and that is a failure, not a page removed.
  if (IsPdfFile(file)) {
    IPdfPageAccess* access = Hooks().access;
    return access != nullptr && access->DeletePages(file, count, 1) ? 0 : kErrPdfEdit;
  }
  return 0;
}

}  // namespace vorta3
