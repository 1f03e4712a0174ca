// The imaging kit's public interface: drivers, pipes, tags, zone runs, status
// codes and the services that filter plug-ins call from their PixMain.
//
// A driver is an entry point plus an instance. Messages travel down a chain of
// drivers: a source (scanner, file reader, page source) starts a page with
// PIXMSG_DRVSDATA, hands the image down in PIXMSG_DRVDATA blocks and ends it
// with PIXMSG_DRVEZONE. Every driver keeps its own numbered tags; the kit
// copies the page tags of the upstream driver into the next one before each
// page start and page end, so a filter reads width, length and the rest from
// its own tags.
//
// Message numbers and tag numbers are the ones the program and the plug-ins
// compare against; messages are told apart by their low 16 bits. Tag values are
// pointer-wide. Tags that hold addresses (callbacks, records) are defined with
// the separate type PIX_TYPE_POINTER and are reached only through the pointer
// calls, so a number handed in as a "long" can never become an address.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

typedef int32_t pix_status;

// ---------------------------------------------------------------------------
// Status codes. 0 or positive is success. A status may carry a 16-bit error
// code in its high word (the low word then holds a driver's detail), or be a
// plain small negative number whose high word is 0xFFFF.
enum : int32_t {
  PIX_OK = 0,

  // Paper and feeder conditions reported by scanner drivers.
  PIX_ERR_NOPAPER = -4401,          // no paper when the scan was started
  PIX_ERR_FEEDER_EMPTY = -4426,     // the feeder ran empty
  PIX_ERR_PAPER_OUT = -4429,        // no more pages in the feeder
  PIX_ERR_END_OF_BATCH = -4619,     // the page limit of the batch was reached
  PIX_ERR_NO_MORE_PAGES = -4710,    // the device reports no further document

  PIX_ERR_SOFTWARE = -4433,         // internal failure, or a fault caught in a filter
  PIX_ERR_JOB_SEPARATION = -4464,   // high word: the scanner stopped at a separation sheet
  PIX_ERR_SCANNER = -4465,          // high word: a scanner fault (jam, cover open, I/O)

  PIX_ERR_NOMEM = -4500,
  PIX_ERR_PARAM = -4501,            // bad argument or bad data
  PIX_ERR_TAG_UNKNOWN = -4502,      // the driver has no such tag
  PIX_ERR_TAG_TYPE = -4503,         // the tag has another type than the call uses
  PIX_ERR_TAG_VALUE = -4504,        // the value is not among the tag's choices
  PIX_ERR_TAG_READONLY = -4505,     // the tag cannot be set
  PIX_ERR_NO_CHOICES = -4506,       // the tag has no choices to describe
  PIX_ERR_NOT_LOADED = -4507,       // the handle holds no driver
  PIX_ERR_NOT_SOURCE = -4508,       // a zone run was asked of a driver that makes no pages
  PIX_ERR_PIPE = -4509,             // a pipe string that names no driver, or is too long
  PIX_ERR_HANDLE = -4510,
  PIX_ERR_READ = -4511,
  PIX_ERR_WRITE = -4512,
  PIX_ERR_BUFFER = -4513,           // a caller's buffer is too small
  PIX_ERR_OPEN = -4514,             // a file could not be opened or created
  PIX_ERR_NOTFOUND = -4515,
  PIX_ERR_FORMAT = -4516,           // a file is damaged or not of a kind the kit reads
  PIX_ERR_UNSUPPORTED = -4517,      // the driver does not handle this request
  PIX_ERR_PAGE_NUMBER = -4518,      // no such page in the file
  PIX_ERR_SEQUENCE = -4519,         // a message arrived out of order (data without page start)
  PIX_ERR_LIMIT = -4520,            // an image or file exceeds a kit limit
  PIX_ERR_PLUGIN = -4521,           // a plug-in module is missing, unreadable or of another version
  PIX_ERR_CANCEL = -4526,           // a yield callback cancelled the run
};

// Builds a status with an error code in the high word and a detail in the low word.
constexpr pix_status PixStatusMake(int16_t code, uint16_t detail) {
  return static_cast<pix_status>((static_cast<uint32_t>(static_cast<uint16_t>(code)) << 16) | detail);
}
// The 16-bit error code of a status, sign-extended; 0 for success.
constexpr int32_t PixStatusCode(pix_status status) {
  if (status >= 0) return 0;
  const uint32_t u = static_cast<uint32_t>(status);
  const uint16_t high = static_cast<uint16_t>(u >> 16);
  return high == 0xFFFF ? static_cast<int16_t>(u & 0xFFFF) : static_cast<int16_t>(high);
}

// ---------------------------------------------------------------------------
// Messages (low 16 bits compared).
enum : uint32_t {
  PIXMSG_DRVLOADED = 0x103,        // the driver was loaded: define tags, create state
  PIXMSG_DRVLINK = 0x110,          // wParam: const PixDrvHandle* of the next driver, or 0 to unlink
  PIXMSG_DRVLINKBARCODE = 0x111,   // link of a barcode filter (same arguments)
  PIXMSG_DRVSETDIALOG = 0x120,     // show the driver's own settings dialog
  PIXMSG_DRVCONFIGURE = 0x122,     // configure dialog
  PIXMSG_DRVPREVIEW = 0x126,       // wParam: a PixPreviewCallback, lParam: the PIXM_PAGE to preview
  PIXMSG_DRVVENDORTEXT = 0x220,    // wParam: buffer size, lParam: char buffer
  PIXMSG_TAGGETLONG = 0x310,       // wParam: tag | qualifier << 16, lParam: intptr_t*
  PIXMSG_TAGGETRATIONAL = 0x311,   // lParam: PixRational*
  PIXMSG_TAGGETASCII = 0x312,      // wParam: tag | buffer length << 16, lParam: char*
  PIXMSG_TAGGETLENGTH = 0x314,     // lParam: int32_t*
  PIXMSG_TAGGETPOINTER = 0x318,    // lParam: void** (address-holding tags only)
  PIXMSG_TAGSETASCII = 0x320,      // lParam: const char*
  PIXMSG_TAGSETLONG = 0x321,       // lParam: the value
  PIXMSG_TAGSETRATIONAL = 0x322,   // lParam: const PixRational*
  PIXMSG_TAGSETLENGTH = 0x323,     // lParam: the value
  PIXMSG_TAGSETPOINTER = 0x328,    // lParam: the address (address-holding tags only)
  PIXMSG_TAGSETDEFAULT = 0x340,    // wParam: tag, or 0 for every tag
  PIXMSG_TAGGETTYPE = 0x342,       // lParam: uint16_t*
  PIXMSG_TAGSAVEFILE = 0x346,      // wParam: const char* section, lParam: const char* INI path
  PIXMSG_TAGRESTOREFILE = 0x347,   // same arguments
  PIXMSG_CHOICEGETCOUNT = 0x410,   // lParam: uint16_t*
  PIXMSG_CHOICEGETLONG = 0x411,    // wParam: tag | choice << 16, lParam: intptr_t*
  PIXMSG_CHOICEGETRATIONAL = 0x412,
  PIXMSG_CHOICEGETASCII = 0x413,   // lParam: char* (at least PIX_TEXT_MAX + 1 bytes)
  PIXMSG_CHOICEGETASCIILEN = 0x414,// lParam: int32_t*
  PIXMSG_CHOICEGETFLAGS = 0x415,   // lParam: uint32_t*
  PIXMSG_DEFINETAGS = 0x520,       // define the driver's tags
  PIXMSG_DRVEDRIVER = 0x530,       // the driver ends
  PIXMSG_DRVESTACK = 0x531,        // the chain ends
  PIXMSG_DRVEZONE = 0x533,         // end of zone: the page is complete (lParam: const PixPageInfo*)
  PIXMSG_DRVSDATA = 0x601,         // start of data: a page begins (lParam: const PixPageInfo*)
  PIXMSG_DRVDATA = 0x602,          // data block: wParam bytes at address lParam
  PIXMSG_DRVPAGELOADED = 0x604,    // lParam: int32_t* page state (2: a page is loaded)
  PIXMSG_DRVSTOP = 0x606,          // stop request
  PIXMSG_DRVCLOSE = 0x612,         // a writer closes its file
  PIXMSG_BARCODE = 0x631,          // a barcode travels down (lParam: const PixBarcodeInfo*)
  PIXMSG_TEXTDATA = 0x674,         // a text travels down (lParam: const char*)
};

// Choice flags (PIXMSG_CHOICEGETFLAGS) and choice numbers of a range.
enum : uint32_t {
  PIX_CHOICE_RANGE = 0x20000,
  PIX_CHOICE_LIST = 0x40000,
};
enum : int16_t {
  PIX_CHOICE_MIN = -1,
  PIX_CHOICE_MAX = -2,
  PIX_CHOICE_STEP = -3,
};

// Tag types (TIFF numbering) and the kit's own address type.
enum : uint16_t {
  PIX_TYPE_ASCII = 2,
  PIX_TYPE_SHORT = 3,
  PIX_TYPE_LONG = 4,
  PIX_TYPE_RATIONAL = 5,
  PIX_TYPE_POINTER = 0x100,
};

// Longest text value of a tag, in bytes (without the terminator).
inline constexpr size_t PIX_TEXT_MAX = 1023;

// ---------------------------------------------------------------------------
// Tag numbers the kit itself reads or writes.
enum : uint16_t {
  TAG_NEWSUBFILE = 254,
  TAG_IMAGEWIDTH = 256,
  TAG_IMAGELENGTH = 257,
  TAG_BITSPERSAMPLE = 258,
  TAG_COMPRESSION = 259,
  TAG_PHOTOMETRICINTERPRETATION = 262,
  TAG_FILLORDER = 266,
  TAG_ORIENTATION = 274,
  TAG_SAMPLESPERPIXEL = 277,
  TAG_ROWSPERSTRIP = 278,
  TAG_XRESOLUTION = 282,
  TAG_YRESOLUTION = 283,
  TAG_PLANARCONFIGURATION = 284,
  TAG_XPOSITION = 286,
  TAG_YPOSITION = 287,
  TAG_RESUNIT = 296,

  TAG_DITHER = 1280,
  TAG_CONTRAST = 1281,
  TAG_BRIGHTNESS = 1282,
  TAG_FEEDER = 1283,
  TAG_MAXPAGES = 1284,
  TAG_SCANNERID = 1290,
  TAG_SCANAHEAD = 1293,
  TAG_PAGESIZE = 1294,
  TAG_YIELDPROC = 1299,            // address: int (*)(void), 0 goes on, PIX_ERR_CANCEL cancels
  TAG_SCANTYPE = 1300,

  TAG_OUTPUTNAME = 1664,
  TAG_APPEND = 1668,
  TAG_BYTESPERLINE = 1673,
  TAG_PREVIEW_CALLBACK = 1681,     // address
  TAG_STREAM = 1690,               // stream selector of multi-stream scanners
  TAG_CUSTOMCOLOR_RECORD = 1883,   // address of the custom-colour record

  TAG_BARDATA_TYPE = 1730,
  TAG_BARDATA_XPOSITION = 1731,
  TAG_BARDATA_YPOSITION = 1732,
  TAG_BARDATA_TEXT = 1735,

  TAG_YIELDPROC_EX = 2176,         // address: int (*)(void), the extended yield callback
  TAG_FILETYPE = 2311,
  TAG_OPENATTRIBUTE = 2314,

  TAG_RESULT_CALLBACK_1 = 4096,    // address (plug-ins' result callbacks)
  TAG_RESULT_CALLBACK_2 = 4097,    // address
  TAG_PAGENUMBER = 4103,
  TAG_FILENAME = 4104,
  TAG_INSERTMODE = 4881,
  TAG_JPEGQUALITY = 4992,
  TAG_TEXTDATA = 5086,
};

// Values of TAG_SCANTYPE: which sides and which paper path a scan takes.
enum : int32_t {
  PIX_SCANTYPE_DEVICE_DEFAULT = 0,  // the device decides
  PIX_SCANTYPE_FRONT = 1,
  PIX_SCANTYPE_FLATBED = 2,
  PIX_SCANTYPE_FEEDER_FRONT = 3,    // front sides from the document feeder
  PIX_SCANTYPE_DUPLEX = 4,          // both sides
  PIX_SCANTYPE_EITHER_SIDE = 5,
  PIX_SCANTYPE_BACK = 6,
};

// Bits of TAG_FEEDER: what paper paths the device has (low bits) and whether
// paper lies in the feeder now.
enum : int32_t {
  PIX_FEEDER_HAS_FEEDER = 0x1,
  PIX_FEEDER_HAS_FLATBED = 0x2,
  PIX_FEEDER_PATHS = PIX_FEEDER_HAS_FEEDER | PIX_FEEDER_HAS_FLATBED,
  PIX_FEEDER_LOADED = 0x10000,
};

// Compression values of TAG_COMPRESSION that the kit produces or reads.
enum : int32_t {
  PIX_COMPRESSION_NONE = 1,
  PIX_COMPRESSION_CCITT_G4 = 4,
  PIX_COMPRESSION_LZW = 5,
  PIX_COMPRESSION_JPEG = 6,          // the data blocks of a page are one baseline JPEG stream
  PIX_COMPRESSION_JPEG_TIFF = 7,     // the same stream, marked for JPEG-in-TIFF ("RAS2JPG,7")
  PIX_COMPRESSION_RUNS = 50000,      // kit-internal run-length lines (RAS2RUN -> RUN2G4)
  PIX_COMPRESSION_RAW = 50001,       // raw page bytes as the source delivered them
};

// Photometric values; 120 is the kit's own colour order (blue, green, red).
enum : int32_t {
  PIX_PHOTOMETRIC_WHITE_IS_ZERO = 0,
  PIX_PHOTOMETRIC_BLACK_IS_ZERO = 1,
  PIX_PHOTOMETRIC_RGB = 2,
  PIX_PHOTOMETRIC_PALETTE = 3,
  PIX_PHOTOMETRIC_BGR = 120,
};

// ---------------------------------------------------------------------------
// Drivers.
typedef struct PixFilter PixFilter;       // one driver instance, owned by the kit
typedef struct PixTagScope* PixTagHandle; // a filter's tags for the duration of one message

// Entry point of a driver; PixMain of a plug-in has this shape.
typedef pix_status (*PixDrvEntry)(PixFilter* instance, uint32_t message, intptr_t wParam,
                                  intptr_t lParam);

// Owned by the caller; filled by the load calls. `entry` is null while no
// driver is loaded. Two handles of the same kind of driver share their entry.
typedef struct PixDrvHandle {
  PixDrvEntry entry;
  intptr_t reserved;
  PixFilter* instance;
} PixDrvHandle;

typedef struct PixRational {
  int32_t numerator;
  int32_t denominator;
} PixRational;

// What a page start carries (PIXMSG_DRVSDATA lParam); the same values are in
// the receiving driver's tags.
typedef struct PixPageInfo {
  int32_t width;              // 256
  int32_t length;             // 257; -1 while a source does not know it yet
  int32_t bits_per_sample;    // 258
  int32_t compression;        // 259
  int32_t photometric;        // 262
  int32_t orientation;        // 274
  int32_t samples_per_pixel;  // 277
  PixRational x_resolution;   // 282
  PixRational y_resolution;   // 283
  int32_t planar;             // 284
  int32_t bytes_per_line;     // 1673; 0 for compressed data
} PixPageInfo;

// A barcode result (PIXMSG_BARCODE lParam); the kit also sets tags 1730,
// 1731, 1732 and 1735 on the receiving driver when it has defined them.
typedef struct PixBarcodeInfo {
  int32_t type;
  int32_t x;
  int32_t y;
  const char* text;
} PixBarcodeInfo;

// A yield callback (TAG_YIELDPROC, TAG_YIELDPROC_EX): 0 goes on, PIX_ERR_CANCEL
// ends the zone run.
typedef int (*PixYieldProc)(void);

// Entry of a statically registered driver (tests, in-process plug-ins) and of
// plug-in modules: the same shape as PixDrvEntry.
typedef PixDrvEntry PixMainProc;

// Version of the plug-in interface; a plug-in exports
//   extern "C" int32_t PixPluginAbiVersion(void)
// returning this value, and the kit refuses a module that returns another.
inline constexpr int32_t PIX_PLUGIN_ABI_VERSION = 1;

// ---------------------------------------------------------------------------
// Plug-in services: called by a filter's PixMain (and by the kit's own filters).

// First call for every message: yields the tag handle of this message.
pix_status PixEnter(PixFilter* filter, uint32_t message, intptr_t wParam, intptr_t lParam,
                    PixTagHandle* tags, intptr_t reserved);
// After the handler.
pix_status PixLeave(PixFilter* filter, PixTagHandle tags);
// Default handling and the next driver; its result is PixMain's result.
pix_status PixPassOn(PixFilter* filter, uint32_t message, intptr_t wParam, intptr_t lParam);
// Made on every PIXMSG_DRVDATA after the filter's own work.
pix_status PixDataCall(PixTagHandle tags, uint32_t message, intptr_t wParam, intptr_t lParam);

pix_status PixTagDefine(PixTagHandle tags, int32_t reserved, uint32_t tag, uint16_t type);
pix_status PixTagGetLong(PixTagHandle tags, uint32_t tag, int32_t index, intptr_t* value);
pix_status PixTagGetRational(PixTagHandle tags, uint32_t tag, int32_t index, PixRational* value);
// Copies at most size - 1 bytes and a terminator; PIX_ERR_BUFFER when the text was cut.
pix_status PixTagGetText(PixTagHandle tags, uint32_t tag, size_t size, char* buffer);
pix_status PixTagGetPointer(PixTagHandle tags, uint32_t tag, int32_t index, void** value);
pix_status PixTagSetLong(PixTagHandle tags, uint32_t tag, int32_t index, intptr_t value);
pix_status PixTagSetRational(PixTagHandle tags, uint32_t tag, int32_t index,
                             const PixRational* value);
pix_status PixTagSetText(PixTagHandle tags, uint32_t tag, const char* text);
pix_status PixTagSetPointer(PixTagHandle tags, uint32_t tag, int32_t index, void* value);

// Hands a block to the next driver of the chain from inside a filter's handler
// (converters emit their own pages: SDATA with new page tags, DATA, EZONE).
pix_status PixSendNext(PixFilter* filter, uint32_t message, intptr_t wParam, intptr_t lParam);

// The filter's own per-instance pointer, for plug-ins that keep one object per
// loaded driver. The kit neither reads nor frees it.
void PixFilterSetUser(PixFilter* filter, void* user);
void* PixFilterGetUser(PixFilter* filter);

}  // extern "C"

// ---------------------------------------------------------------------------
// The kit's calls for the host program (C++ linkage).

// Start and end of the default core; PixdfltInit registers the kit's filters.
pix_status PixdfltInit();
pix_status PixdfltDone();

// Loads a driver by name: a kit filter ("RAS2JPG", "F_PIXIF", ...), a scanner
// device whose factory is registered (scanner_device.h), a statically
// registered entry, or a plug-in module name ("ZERORURI"). A parameter may
// follow the name after ",". Sends PIXMSG_DRVLOADED and PIXMSG_DEFINETAGS.
pix_status PixDrvLoad(intptr_t reserved, const char* name, PixDrvHandle* handle);
// Loads a driver from a PixMain entry point (a plug-in the caller loaded).
pix_status PixDrvLoadEntry(intptr_t reserved, PixMainProc entry, PixDrvHandle* handle);
// Binds a loaded driver: a scanner with its device name, the page sink with
// the page to fill (PIXM_PAGE*, see pixm.h), the page source with its page.
pix_status PixDrvInitialize(PixDrvHandle* handle, const char* name, void* page);
// Loads the drivers of a "|"-joined pipe string and links them; the handle is
// the head. `root` is unused and may be null.
pix_status PixDrvLoadInitPipe(const char* root, const char* pipe, PixDrvHandle* handle,
                              void* reserved);
// Unloads a driver (PIXMSG_DRVEDRIVER) and clears the handle's entry on success.
// A handle with a null entry is left alone and gives 0.
pix_status PixDrvUnload(PixDrvHandle* handle);
// Unloads the drivers that the pipe string of this handle loaded, linked or
// chopped off (PIXMSG_DRVESTACK down the chain, then PIXMSG_DRVEDRIVER to
// each); drivers appended from other handles stay loaded. The handle itself
// is left unchanged. Refused with PIX_ERR_SEQUENCE while a zone runs, as are
// PixDrvUnload, PixDrvAppend, PixDrvTailChop and links.
pix_status PixDrvUnloadPipe(PixDrvHandle* handle);
// Links `tail` after the last driver of the chain at `head`.
pix_status PixDrvAppend(PixDrvHandle* head, const PixDrvHandle* tail);
// Unlinks the last driver of the chain at `head` (it stays loaded).
pix_status PixDrvTailChop(PixDrvHandle* head);
// Sends a message to a loaded driver.
pix_status PixDrvSend(const PixDrvHandle* handle, uint32_t message, intptr_t wParam,
                      intptr_t lParam);

// Runs one zone (one page, or the pages of one sheet) from the source at the
// head through the chain. The yield callbacks of the head (TAG_YIELDPROC,
// TAG_YIELDPROC_EX) are called between strips and pages; PIX_ERR_CANCEL from
// one ends the run with that status: pages already ended stay delivered, a
// page in progress gets no PIXMSG_DRVEZONE (no driver takes a cut page for a
// whole one) and the scanner is told to stop. The zone buffer is not used.
pix_status PixRunZone(const PixDrvHandle* head, void* buffer, size_t size);

// Registers a driver entry under a name, so pipe strings can name it (tests
// and in-process plug-ins). A later registration of the same name replaces it.
pix_status PixDrvRegister(const char* name, PixMainProc entry);
// Maps a pipe name to a plug-in module file in the program's library folder
// ("ZERORURI" -> "libzelfpack.so"); the kit loads it on first use.
pix_status PixDrvRegisterModule(const char* name, const char* module_file);

// Automatic pipe: which kit filters turn the scanner's output into the format
// that `list` describes (count, then count pairs of tag, value). Writes the
// pipe string into `pipe` (at most `size` bytes with terminator); returns the
// number of filters needed (0: none), or a negative status.
pix_status PixAutoPipeInit();
pix_status PixAutoPipeDone();
pix_status PixAutoPipeIsis(const PixDrvHandle* scanner, const int32_t* list, char* pipe,
                           size_t size);

// The text of a status (ordinal 28 of old). With a handle and a status whose
// high word is 0xFF80, the driver's own text for the low word is asked for.
// Writes at most `size` bytes with terminator.
pix_status PixErrorText(intptr_t reserved, const PixDrvHandle* handle, pix_status status,
                        char* buffer, size_t size);
