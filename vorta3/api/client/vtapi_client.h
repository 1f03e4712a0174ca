/* The client-API client library: a program starts or reaches the Vorta3
 * scanning server, sends it requests and receives its answers and
 * notifications (every scanned page with its texts and pixels).
 *
 * Requests wait for their result. While one waits, the server's answers and
 * notifications arrive in the notification procedure, on the calling thread;
 * the procedure may send requests itself. Every pointer it receives is valid
 * only until it returns: copy what you keep. */
#ifndef VORTA3_API_CLIENT_VTAPI_CLIENT_H
#define VORTA3_API_CLIENT_VTAPI_CLIENT_H

#include <stddef.h>
#include <stdint.h>

#include "vorta3/api/protocol/vtapi_protocol.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VtApiClient VtApiClient;

/* A tag request or answer. lpText: the text of a set-string request, the
 * text area of an answer (UTF-8, never NULL in answers). */
typedef struct VtTagInfo {
  uint32_t dwSize;
  uint32_t dwTagID;
  int32_t lValue;
  int32_t nIndex;
  const char* lpText;
  int32_t lNum;
  int32_t lDenom;
} VtTagInfo;

typedef struct VtScanInfo {
  uint32_t dwSize;
  int32_t bOverWrite;
  int32_t bScanContinue;
  int32_t bShowDriver;
  int32_t nStartPage;
  const char* szProfile;
  const char* szUserPassword;
  const char* szOwnerPassword;
  uint32_t dwAuthorityFlags;
  uint32_t dwCallbackFunc;
  uint32_t dwParam1;
  int32_t lMaxScanPages;
} VtScanInfo;

typedef struct VtDropOutInfo {
  uint32_t dwSize;
  uint32_t code;
  uint32_t lRGB;
  int32_t lRange;
} VtDropOutInfo;

typedef struct VtListEntry {
  uint16_t num;
  uint32_t dwlen;
  const char* string;
} VtListEntry;

typedef struct VtListInfo {
  int32_t nCount;
  uint32_t dwSize;
  const VtListEntry* entries;
} VtListInfo;

/* A scanned page (WM_VTAPI_NOTIFY_IMAGE). texts: file, barcode, OCR and
 * imprinter text as UTF-8. pixels: bottom-up rows of bytesPerRow bytes, NULL
 * when the server sends none. block: the 1092-byte header as it came. */
typedef struct VtImageHeader {
  uint32_t width;
  uint32_t height;
  uint32_t bytesPerRow;
  uint32_t samples;
  uint32_t bits;
  uint32_t dpi;
  int32_t feederSide;
  const uint8_t* pixels;
  size_t pixelBytes;
  const char* texts[4];
  const uint8_t* block;
} VtImageHeader;

/* A bitmap the server painted for one of the client's windows: rows top
 * down, bytesPerRow bytes each, each pixel a 32-bit value 0x00RRGGBB. */
typedef struct VtBitmap {
  uint32_t width;
  uint32_t height;
  uint32_t bytesPerRow;
  const uint8_t* pixels;
} VtBitmap;

/* Puts the bitmap into the window (it is valid only during the call). The
 * result goes back to the server; negative: not painted. */
typedef intptr_t (*VtPaintProc)(void* user, intptr_t window, const VtBitmap* bitmap);

/* Called for every answer and notification. For messages that carry a block
 * wParam is a pointer to its decoded form: a VtTagInfo (tag and choice
 * answers), a VtListInfo (lists), a VtImageHeader (pages) or the text of
 * WM_VTAPI_MESSAGE_BOX code 3 (in lParam, as a const char*). The result is
 * the client's answer. */
typedef intptr_t (*VtNotifyProc)(void* user, uint32_t message, intptr_t wParam, intptr_t lParam);

/* Starts `program` with "/VORTAAPI<fd>" (and the extra arguments, ending in
 * NULL) and returns the connection, or NULL. */
VtApiClient* VtApiSpawn(const char* program, const char* const* arguments, VtNotifyProc notify, void* user);
/* Connects to the program that runs already: to `socket`, or with NULL to
 * VTAPI_SOCKET_NAME in this user's private runtime folder. The client then
 * sends WM_VTAPI_SET_HWND to switch the server's API mode on. NULL when no
 * program of this user listens there. */
VtApiClient* VtApiConnect(const char* socket, VtNotifyProc notify, void* user);
/* Takes one end of a connected socket pair (the server holds the other). */
VtApiClient* VtApiAdopt(int fd, VtNotifyProc notify, void* user);
/* Ends the connection; a spawned server is waited for. */
void VtApiClose(VtApiClient* client);
/* Nonzero while the server is there. */
int VtApiIsConnected(const VtApiClient* client);
/* Serves what the server posted or sent, waiting up to timeout_ms. 0, or -1
 * once the server is gone. */
int VtApiServe(VtApiClient* client, int timeout_ms);
/* Offers a window of the client for the server to paint the current page
 * into: `window` is any nonzero number the client names it by (in server
 * parameter 105 and in WM_VTAPI_DRAW_IMAGE_EX), width and height the size
 * of its client area; each bitmap the server paints for it goes to `paint`,
 * on the thread that waits in a request. Called again it changes the size;
 * with paint NULL the window is withdrawn. 0, or -1 for a size past 16384
 * pixels a side or 256 MiB of pixels. */
int VtApiSetWindow(VtApiClient* client, intptr_t window, uint32_t width, uint32_t height, VtPaintProc paint,
                   void* user);
/* Appends one line per frame in and out to the file ("" stops). */
int VtApiSetTranscript(VtApiClient* client, const char* path);

/* Requests. Each returns the server's result, or VTAPI_ERR_NO_CLIENT when
 * the server is gone. */
intptr_t VtSendMessage(VtApiClient* client, uint32_t message, intptr_t wParam, intptr_t lParam);
intptr_t VtSendTagInfo(VtApiClient* client, uint32_t message, const VtTagInfo* info);
intptr_t VtSendScanInfo(VtApiClient* client, const VtScanInfo* info);
intptr_t VtSendText(VtApiClient* client, uint32_t message, const char* text);
intptr_t VtSendListRequest(VtApiClient* client, uint32_t message, uint32_t dwSize);
intptr_t VtSendDropOut(VtApiClient* client, const VtDropOutInfo* info);
/* A request with exactly these payload bytes (tests of the server). */
intptr_t VtSendRaw(VtApiClient* client, uint32_t message, intptr_t wParam, intptr_t lParam, const void* payload,
                   size_t size);

#ifdef __cplusplus
}
#endif

#endif
