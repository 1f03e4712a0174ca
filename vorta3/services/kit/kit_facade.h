// Vorta3 never calls the imaging kit directly: every kit call goes through
// one of these wrappers, named after the kit function or driver message it
// wraps. Each wrapper writes what it does to the debug log, makes the call,
// and on a negative status logs the kit's text for it; a few also show the
// text to the user. The facade also holds the program's kit driver handles,
// the gate that keeps the maker's private scanner tags away from other
// makers' scanners, and the flag that tells whether a zone run is under way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "imagingkit/pixif.h"
#include "imagingkit/pixkit.h"
#include "imagingkit/pixm.h"
#include "imagingkit/pixm_paint.h"

namespace vorta3 {

// ---- program-wide kit objects -------------------------------------------------

// One handle per role for the whole run; an entry of null means "not loaded".
extern PixDrvHandle g_ScannerDriver;     // the chosen scanner driver
extern PixDrvHandle g_FileInputDriver;   // "F_PIXIF"
extern PixDrvHandle g_PageSink;          // "PIXMISIS"
extern PixDrvHandle g_PageSource;        // "FROMPIXM"
extern PixDrvHandle g_OutputPipe;        // filters ending in the file writer
extern PixDrvHandle g_PdfWriterFilter;   // the PDF writer plug-in
extern PixDrvHandle g_BarcodeFilter;     // the barcode collector plug-in
extern PixIFEnv* g_ImageFileEnv;         // the image-file environment

// ---- maker-tag gate and zone-run flag ----------------------------------------

// Tags 1792..1807, 1811..1823 and 1828..1949 (low 16 bits) are the maker's.
bool IsDiruroTag(uint32_t tag);
// Whether the loaded scanner is the maker's; the scanner catalogue answers
// (SetDiruroScannerQuery), and without one no scanner is.
bool IsDiruroScannerLoaded();
using DiruroScannerQuery = bool (*)();
void SetDiruroScannerQuery(DiruroScannerQuery query);
// A maker's scanner, or a tag that is not a maker tag.
bool IsTagEnabled(uint32_t tag);

void SetRunZoneActive(uint8_t active);
uint8_t IsRunZoneActive();

// ---- errors -------------------------------------------------------------------

// Texts made by VorPixCheckError fill at most this many bytes.
inline constexpr size_t kVorPixErrorTextBytes = 1024;

// The 16-bit error code of a status (0 when not negative), and the kit's text
// for it ("%s (%d)", with a handle also the driver's own text:
// "%s\n%s (%d)") into `text` (up to `size` bytes; untouched for a status
// that is not negative, or while a text is being made already).
int32_t VorPixCheckError(const PixDrvHandle* handle, pix_status status, char* text, size_t size);

// What a person reads of a failed kit call: the program's text `what` (the
// number of what could not be done), then, on a line of its own, the kit's
// words for the cause where they tell a user something (paper, the scanner's
// own fault with the driver's words for it, memory, a file that cannot be
// opened, read or written). Never the status code: that goes to the debug
// log with the kit's whole text.
std::string KitFailureMessage(int what, const PixDrvHandle* handle, pix_status status);
// The text numbers the facade and its callers name failures with.
inline constexpr int kTextScanNotCompleted = 875;
inline constexpr int kTextPagesNotWritten = 874;
inline constexpr int kTextDriverNotLoaded = 478;

// ---- core ---------------------------------------------------------------------

pix_status VorPixdfltInit();
pix_status VorPixdfltDone();
// Loads a driver by name (flag 0) into the handle.
pix_status VorPixDrvLoad(intptr_t first, const char* name, PixDrvHandle* handle, int flag);
// Loads a plug-in from its PixMain entry (flag 1).
pix_status VorPixDrvLoad(intptr_t first, PixMainProc entry, PixDrvHandle* handle, int flag);
pix_status VorPixDrvInitialize(PixDrvHandle* handle, const char* name, PIXM_PAGE page);
pix_status VorPixDrvLoadInitPipe(const char* root, const char* pipe, PixDrvHandle* handle,
                                 void* reserved);
// 0 without a call for a handle that holds no driver; clears the entry on success.
pix_status VorPixDrvUnload(PixDrvHandle* handle);
// As VorPixDrvUnload for a whole pipe, but leaves the handle as it is.
pix_status VorPixDrvUnloadPipe(PixDrvHandle* handle);
pix_status VorPixDrvAppend(PixDrvHandle* head, const PixDrvHandle* tail);
pix_status VorPixDrvTailChop(PixDrvHandle* head);
// One page or batch through the chain at `handle`; sets the zone-run flag while
// it runs. A separation stop and the quiet ends below are returned silently;
// any other failure is shown.
pix_status VorPixRunZone(PixDrvHandle* handle, void* buffer, size_t size);
// As VorPixRunZone, but a failure is only logged: a caller whose chain ends
// in a writer tells it (TellZoneFailure) once it knows whether the writer's
// own failure caused it.
pix_status VorPixRunZoneUntold(PixDrvHandle* handle, void* buffer, size_t size);
// Shows a zone's failure as VorPixRunZone does; nothing for a success, a
// separation stop or a quiet end.
void TellZoneFailure(const PixDrvHandle* handle, pix_status status);
// The normal ends of a feeder batch (-4426, -4429, -4619, -4710) and a
// cancel by the user (-4526): no error for anyone to see.
bool IsQuietZoneEnd(pix_status status);
pix_status VorPixAutoPipeInit();
pix_status VorPixAutoPipeDone();
// `list`: a count and that many (tag, value) pairs. Writes the conversion
// pipe into `pipe` (`size` bytes); positive: filters needed, 0: none.
pix_status VorPixAutoPipeIsis(const PixDrvHandle* scanner, const int32_t* list, char* pipe,
                              size_t size);

// ---- driver messages ------------------------------------------------------------

pix_status VorPixDrvLink(PixDrvHandle* handle, const PixDrvHandle* next);
pix_status VorPixDrvSetDialog(PixDrvHandle* handle, intptr_t owner, intptr_t mode,
                              const void* main_window);
pix_status VorPixDrvConfigure(PixDrvHandle* handle, intptr_t value);
// `state` receives the page state (2: a page is loaded); with `show` set an
// error is also shown to the user.
pix_status VorPixDrvPageLoaded(PixDrvHandle* handle, intptr_t value, int32_t* state, bool show);
pix_status VorPixDrvSend(PixDrvHandle* handle, uint32_t message, intptr_t wParam, intptr_t lParam);

// Tag and choice messages: a null handle, or a maker tag on another maker's
// scanner, gives "\tDisabled Tag" and 0 without a call.
pix_status VorPixTagGetLong(PixDrvHandle* handle, uint32_t tag, int16_t qualifier, intptr_t* value);
pix_status VorPixTagGetLongWithDefault(PixDrvHandle* handle, uint32_t tag, int16_t qualifier,
                                       intptr_t* value, intptr_t fallback);
pix_status VorPixTagGetRational(PixDrvHandle* handle, uint32_t tag, int16_t qualifier,
                                PixRational* value);
// Reads a text into `buffer` of `size` bytes (at most 65,535).
pix_status VorPixTagGetAscii(PixDrvHandle* handle, uint32_t tag, size_t size, char* buffer);
pix_status VorPixTagGetLength(PixDrvHandle* handle, uint32_t tag, int32_t* length);
pix_status VorPixTagSetAscii(PixDrvHandle* handle, uint32_t tag, const char* text);
pix_status VorPixTagSetLong(PixDrvHandle* handle, uint32_t tag, int16_t qualifier, intptr_t value);
pix_status VorPixTagSetRational(PixDrvHandle* handle, uint32_t tag, int16_t qualifier,
                                const PixRational* value);
pix_status VorPixTagSetLength(PixDrvHandle* handle, uint32_t tag, intptr_t value);
// Tags that hold addresses (yield and result callbacks, records) are set and
// read only through these, never as numbers.
pix_status VorPixTagSetPointer(PixDrvHandle* handle, uint32_t tag, int16_t qualifier, void* value);
pix_status VorPixTagGetPointer(PixDrvHandle* handle, uint32_t tag, int16_t qualifier, void** value);
// Tag 0 resets every tag.
pix_status VorPixTagSetDefault(PixDrvHandle* handle, uint32_t tag);
pix_status VorPixTagGetType(PixDrvHandle* handle, uint32_t tag, uint16_t* type);
pix_status VorPixTagSaveFile(PixDrvHandle* handle, const char* section, const char* file);
pix_status VorPixTagRestoreFile(PixDrvHandle* handle, const char* section, const char* file);
pix_status VorPixChoiceGetCount(PixDrvHandle* handle, uint32_t tag, uint16_t* count);
// `choice`: 0, 1, 2 ... of a list; PIX_CHOICE_MIN / MAX / STEP of a range.
pix_status VorPixChoiceGetLong(PixDrvHandle* handle, uint32_t tag, int16_t choice, intptr_t* value);
pix_status VorPixChoiceGetRational(PixDrvHandle* handle, uint32_t tag, int16_t choice,
                                   PixRational* value);
// Copies the choice's text into `buffer` of `size` bytes, cut when longer.
pix_status VorPixChoiceGetAscii(PixDrvHandle* handle, uint32_t tag, int16_t choice, char* buffer,
                                size_t size);
pix_status VorPixChoiceGetAsciiLen(PixDrvHandle* handle, uint32_t tag, int16_t choice,
                                   int32_t* length);
pix_status VorPixChoiceGetFlags(PixDrvHandle* handle, uint32_t tag, uint32_t* flags);
// Sets a long tag to its n-th listed choice (from 0).
pix_status VorPixIndexSetLong(PixDrvHandle* handle, uint32_t tag, int16_t qualifier, int n);

// ---- page model ---------------------------------------------------------------

pix_status VorPixmInitialize();
pix_status VorPixmDone();
pix_status VorPixmPageNew(PIXM_PAGE* page);
pix_status VorPixmPageFree(PIXM_PAGE page);
pix_status VorPixmPageSet(PIXM_PAGE page, uint32_t tag, intptr_t value);
pix_status VorPixmPageGet(PIXM_PAGE page, uint32_t tag, intptr_t* value);
// -1 without a kit call for a null page or buffer.
pix_status VorPixmPageStore(PIXM_PAGE page, const void* buffer, size_t count);
pix_status VorPixmPageStoreHuge(PIXM_PAGE page, const void* buffer, size_t count);
pix_status VorPixmPageEnd(PIXM_PAGE page);
pix_status VorPixmSettingsNew(PIXM_SETTINGS* settings, intptr_t mode);
pix_status VorPixmSettingsFree(PIXM_SETTINGS settings);
pix_status VorPixmSettingsSet(PIXM_SETTINGS settings, uint32_t tag, int32_t qualifier,
                              intptr_t value, intptr_t value2);
pix_status VorPixmSettingsGet(PIXM_SETTINGS settings, uint32_t tag, int32_t qualifier,
                              intptr_t* value);
pix_status VorPixmSettingsCopy(PIXM_SETTINGS to, PIXM_SETTINGS from);
// Paints a page into a surface (the device context); the window is only
// logged. Option 13 paints nothing and returns the effective zoom in percent.
pix_status VorPixmRectPaint(const void* window, PixSurface* surface, PIXM_PAGE page,
                            PIXM_SETTINGS settings, int32_t index, const PixRect* dest,
                            const PixRect* clip, void* buffer, size_t buffer_size, uint32_t option,
                            uint32_t rop, void* callback);

// ---- image-file layer -----------------------------------------------------------

pix_status VorPixIFEnvNew(PixIFEnv** env);
pix_status VorPixIFEnvFree(PixIFEnv* env);
pix_status VorPixIFEnvAdd(PixIFEnv* env, const char* formats);
pix_status VorPixIFNew(PixIFDoc** doc, PixIFEnv* env);
pix_status VorPixIFFree(PixIFDoc* doc);
pix_status VorPixIFDocOpen(PixIFDoc* doc);
// The page count, or a negative status.
pix_status VorPixIFDocPageCount(PixIFDoc* doc);
pix_status VorPixtTagSetAscii(PixtTagEntry* entry, const char* text);
pix_status VorPixtTagSetOneLong(PixtTagEntry* entry, intptr_t value);

// ---- memory helpers (logged, no kit call) --------------------------------------

// Fills `count` bytes (all of them: the count is not cut to 16 bits).
void* VorPixMemSet(void* buffer, int fill, size_t count);
// Bounded copies: `dest` holds `size` bytes; the result is always terminated
// and cut when it does not fit.
char* VorPixMemStrcpy(char* dest, size_t size, const char* src);
char* VorPixMemStrcat(char* dest, size_t size, const char* src);

}  // namespace vorta3
