// Small helpers on page references, paths, file types and texts that go into
// file names and data logs. Texts are UTF-8: every walk steps by whole
// characters, so a byte inside a multi-byte character is never taken for a
// separator, a dot or a control character. Paths use "/".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vorta3 {

// ---- page references ("file" or "file(n)") ----------------------------------

// (Reading and making references: page_reference.h.)

// Appends to `target` each source reference (without its page suffix) whose
// file is not in `target` yet (names compared exactly, as file identity). 0.
int MergeFileListUnique(const std::vector<std::string>& source, std::vector<std::string>& target);

// ---- paths --------------------------------------------------------------------

std::string GetFileDirectory(std::string_view path);           // before the last "/"
std::string GetFileDirectoryForCreate(std::string_view path);  // ... "/" for the root
std::string GetFileDirectoryWithSlash(std::string_view path);  // up to and with the last "/"
std::string GetFileExtension(std::string_view path);           // after the last "."
std::string GetFileNameFromPath(std::string_view path);        // after the last "/"
std::string RemoveFileExtension(std::string_view path);        // before the last "."
std::string GetFileTitleFromPath(std::string_view path);       // name without extension

// ---- file types -----------------------------------------------------------------

bool IsPdfFile(std::string_view name);      // ends in "pdf", any case
bool IsPdfFileName(const char* name);
bool IsTifFileName(const char* name);       // ends in "tif", any case ("tiff" does not)
bool IsMultiPageFileType(std::string_view type);  // "tif" or a PDF type

// ---- texts ----------------------------------------------------------------------

// Removes an incomplete character from the end of the text (logged). The text
// is a NUL-terminated buffer changed in place.
void CheckLead(char* text);
void CheckLead(std::string& text);

// Every control character becomes a token ("<HT>", "<LF>", ... "<DEL>"),
// "<" becomes "<<" and ">" becomes ">>"; an empty text gives "<NUL>", a null
// one "".
std::string ReplaceControlCharToXXX(const char* text);
// Tokens and characters not allowed in file names become blanks ...
std::string ReplaceXXXToSpace(const std::string& text);
// ... or "_" for tokens and "-" for forbidden characters.
std::string ReplaceXXXToUnderscore(const std::string& text);

// True when the name holds \ / : , ; * ? " < > or |.
bool HasInvalidFileNameChar(const char* name);

// UTF-8 to UTF-16 into a buffer of `size` units, terminated; the units
// written with the NUL, or -1 for a null text or buffer (0 when it does not fit).
int AnsiToWide(const char* text, char16_t* buffer, int size);

// Clears `size` bytes of the destination, then copies at most size - 1 bytes
// of the source (cut at a character boundary) and terminates. -1 for a null
// destination or source or a size of 0, else 0.
int SafeStrCopy(char* destination, const char* source, std::size_t size);
// The same for UTF-16 text; `size` in bytes.
int SafeWcsCopy(char16_t* destination, const char16_t* source, std::size_t size);

// Splits a list of NUL-terminated strings ended by an empty one; an empty list
// gives one empty entry. At most `max_bytes` of the list are read. 0.
int SplitMultiSz(const char* list, std::size_t max_bytes, std::vector<std::string>& out);

}  // namespace vorta3
