// The file layer: a PDF file as numbered objects. It finds the header and the
// last cross-reference section, reads the chain of tables, streams and
// trailers, keeps one entry per object number, and hands out any object's
// value text, with that object made current so its strings and streams can
// be decrypted with its key.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "folvex/cos/syntax/containers.h"
#include "folvex/cos/file/draw_decodes.h"
#include "folvex/cos/file/file_input.h"
#include "folvex/cos/filters/pdf_stream.h"
#include "folvex/cos/syntax/values.h"

namespace folvex {

struct PdfDocument;
struct PdfFile;
struct PdfSecHandler;

// Installed by the security layer on the file of an encrypted document: they
// decrypt a string token, or a stream's raw data, for the current object.
using PdfDecryptStringHook = int (*)(PdfFile* file, std::string* token);
using PdfDecryptStreamHook = int (*)(PdfFile* file, PdfStream* stream);
// The same on an output file: encrypt a string token, or a stream's data (a
// copy made for writing), for the object being written.
using PdfEncryptStringHook = int (*)(PdfFile* file, std::string* token);
using PdfEncryptStreamHook = int (*)(PdfFile* file, PdfStream* stream);
// What the file layer needs to know of the handler without knowing its
// record: whether /Metadata streams stay in the clear, and (on an output)
// the /Encrypt object the trailer names.
using PdfMetadataInClearHook = bool (*)(const PdfFile* file);
using PdfEncryptRefHook = PdfObjRef (*)(const PdfFile* file);
// Whether the rights the document was opened with forbid changing it.
using PdfChangeForbiddenHook = bool (*)(const PdfFile* file);

inline constexpr uint8_t kPdfXrefInUse = 'n';
inline constexpr uint8_t kPdfXrefFree = 'f';
inline constexpr uint8_t kPdfXrefUndefined = 0xFF;
// streamKind of an object made in memory (PdfInput::AppendInMemory): its
// strings and stream data are in the clear, whatever the file's security.
inline constexpr int32_t kPdfXrefInMemory = 3;

// Load kinds of the record registered on an entry.
enum PdfLoadKind : int32_t {
  kPdfLoadNone = 0,
  kPdfLoadForm = 1,
  kPdfLoadAnnot = 2,
  kPdfLoadImage = 3,
  kPdfLoadOther = 4,
};

struct PdfXrefEntry {
  int64_t offset = 0;           // file offset of "N G obj", or the object stream's number
  uint16_t generation = 0xFFFF; // or the index inside the object stream
  uint8_t type = kPdfXrefUndefined;
  void* loaded = nullptr;       // the record a reader built, not owned
  int32_t loadKind = kPdfLoadNone;
  int32_t streamKind = -1;      // -1 from a table, else the xref stream's type field
};

inline constexpr int kPdfXrefBlockSize = 256;
using PdfXrefBlock = std::array<PdfXrefEntry, kPdfXrefBlockSize>;

// One decoded object stream, kept while its objects are asked for.
struct PdfObjStmCache {
  int32_t number = 0;
  PdfStream stream;
  std::vector<uint8_t> data;
  std::vector<int64_t> offsets;  // into data, /First included
  std::vector<int32_t> numbers;
  int32_t count = 0;
  int32_t first = 0;
  int32_t extendsNumber = 0;
  int32_t extendsGeneration = 0;
};

struct PdfFile {
  PdfInput input;
  std::vector<std::unique_ptr<PdfXrefBlock>> blocks;
  int64_t startxref = 0;
  int64_t headerOffset = 0;
  bool cutShort = false;  // PdfFileCutShort at the open
  float version = 0.0f;
  int32_t size = 0;
  int64_t prev = 0;
  int32_t rootNumber = 0;
  int32_t rootGeneration = 0;
  int32_t infoNumber = 0;
  int32_t infoGeneration = 0;
  std::string encrypt;           // the raw /Encrypt value
  PdfBytes id[2];                // the /ID strings as their token text
  // Every other key of the newest trailer (/DocChecksum, private keys) with
  // its value text, in order: a save carries them. Keys that describe the
  // file's layout (/Prev, /XRefStm, a cross-reference stream's own keys)
  // are not among them.
  std::vector<std::pair<std::string, std::string>> trailerOther;
  PdfSecHandler* security = nullptr;
  PdfDecryptStringHook decryptString = nullptr;
  PdfDecryptStreamHook decryptStream = nullptr;
  PdfEncryptStringHook encryptString = nullptr;
  PdfEncryptStreamHook encryptStream = nullptr;
  PdfMetadataInClearHook metadataInClear = nullptr;
  PdfEncryptRefHook encryptRef = nullptr;
  PdfChangeForbiddenHook changeForbidden = nullptr;
  int64_t xrefStm = 0;
  // Decoded object streams, most recently used first (a page and the objects
  // it refers to often sit in different streams).
  std::vector<std::unique_ptr<PdfObjStmCache>> objStms;
  // Object streams whose opening is under way (opening one again would loop).
  std::vector<int32_t> objStmOpening;
  // Bytes decoded to parse so far, against the document's decode budget.
  uint64_t decodedForParsing = 0;
  // What drawings decoded, against the same budget (shared with the fonts
  // read from this file).
  std::shared_ptr<PdfDrawDecodes> drawDecodes = std::make_shared<PdfDrawDecodes>();
  PdfDocument* document = nullptr;
  PdfObjRef current;
  // The current object came from an object stream: its strings were already
  // decrypted with the object stream and must not be again.
  bool currentInObjStm = false;
  // The current object was made in memory: nothing of it is decrypted.
  bool currentInClear = false;
  int32_t encryptOutput = 0;
  PdfStack savedIds;
  std::vector<uint8_t> savedInObjStm;  // parallel to savedIds: 1 in an object stream, 2 in the clear
};

// ---- file structure ----------------------------------------------------------

// Finds "%PDF-1.", "%KXR-1." or "%ZRN-1." in the first 1024 bytes. kPdfOk or
// kPdfFileNoStructure.
int PdfFileCheckHeader(PdfInput& in, int64_t* headerOffset, float* version);
// The value after the last "startxref" before the last "%%EOF". kPdfOk or
// kPdfFileNoStructure.
int PdfFileFindStartXref(PdfInput& in, int64_t* offset);
// Whether something other than white space follows the last "%%EOF": an
// update appended to the file was cut short (the file reads as it was
// before that update).
bool PdfFileCutShort(PdfInput& in);
// Clears the table and the trailer values; startxref is the sum of both.
int PdfXrefInit(PdfFile* file, int64_t startxref, int64_t headerOffset);
// Reads the whole chain from file->startxref: tables, streams, /Prev and
// /XRefStm, each section once. kPdfOk; kPdfFileTokenError for an unreadable
// table; kPdfNoMemory for an unreadable trailer or stream dictionary; the
// decoder's status for a broken cross-reference stream.
int PdfXrefReadChain(PdfFile* file);
// One section at *offset (header offset included): a table with its trailer
// (its /Prev comes back in *offset) or a stream with its /Prev chain (0 back).
int PdfXrefRead(PdfFile* file, int64_t* offset);
int PdfTrailerParse(const char* text, size_t length, PdfFile* file);
// The big-endian value of width bytes (0 to 8).
uint64_t PdfXrefFieldValue(const uint8_t* bytes, int width);

// ---- entries -----------------------------------------------------------------

// Sets entry N when it is still undefined (the newest section wins). kPdfOk;
// 1 when memory runs out; kPdfBadArgument for a number outside
// 0..kMaxObjectNumber.
int PdfXrefSetEntry(PdfFile* file, int64_t number, int64_t offset, uint16_t generation, uint8_t type,
                    int32_t streamKind);
PdfXrefEntry PdfXrefGetEntry(const PdfFile* file, int64_t number);
// Puts object N, made in memory, at offset (bytes the input holds after the
// file), replacing whatever entry N had. The same codes as PdfXrefSetEntry.
int PdfXrefPutInMemory(PdfFile* file, int64_t number, int64_t offset);
int64_t PdfXrefGetOffset(const PdfFile* file, int64_t number);
int PdfXrefSetLoaded(PdfFile* file, int64_t number, void* record, int32_t kind);
void* PdfXrefGetLoaded(const PdfFile* file, int64_t number);
void PdfXrefClearLoaded(PdfFile* file, int64_t number);
// Highest object number with an entry block, plus one (an upper bound of N).
int64_t PdfXrefCapacity(const PdfFile* file);

// ---- objects -----------------------------------------------------------------

// The decode budget of a document: true when bytes more may still be
// decoded to parse it (and counts them); false once the budget is spent.
bool PdfFileChargeDecode(PdfFile* file, uint64_t bytes);
// True while the budget is not spent yet.
bool PdfFileCanDecode(const PdfFile* file);
// The record that drawings charge their decodings to, its limit brought up
// to date (the budget less what parsing spent); null for a null file.
std::shared_ptr<PdfDrawDecodes> PdfFileDrawDecodes(PdfFile* file);

// The value text of object N (new text in *text). On success the object is
// current and its predecessor is saved: the caller pops with PdfObjPop when
// done. The input stands after the line that follows the value (the first
// byte of a stream's data). kPdfOk; kPdfNoMemory when N is free, unknown,
// not "N G obj" with the number asked for, or unreadable (nothing changes
// then). Above the file layer, PdfObjectScope (object_access.h) pairs the
// load with its pop.
int PdfObjLoad(PdfFile* file, int32_t number, std::string* text);
// Restores the object that was current before the last successful load.
int PdfObjPop(PdfFile* file);
// The integer value of object N ("N G obj" then an integer). kPdfOk or
// kPdfFileShortRead.
int PdfObjReadIndirectInt(PdfFile* file, int32_t number, int64_t* value);
int PdfObjReadIndirectInt(PdfFile* file, int32_t number, int32_t* value);
// length bytes at the input's position into data. kPdfFileShortRead when
// fewer are there.
int PdfStreamReadData(PdfFile* file, int64_t length, std::unique_ptr<uint8_t[]>* data);
// The length of the stream data starting at start: declared (/Length) when
// "endstream" follows there (after an end of line), else the bytes up to the
// first "endstream" after start, less the end of line before it, so that a
// damaged /Length neither cuts the data nor runs into the objects after it.
// declared stands when no "endstream" follows at all.
int64_t PdfStreamDataLength(const PdfInput& in, int64_t start, int64_t declared);
// Loads, decodes and indexes object stream N into a new cache.
int PdfObjStmOpen(PdfFile* file, int32_t number, std::unique_ptr<PdfObjStmCache>* cache);

}  // namespace folvex
