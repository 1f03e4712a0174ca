/* The client-API wire contract: message numbers, result codes and the byte
 * layouts of the blocks that travel with them. Plain C, so that client
 * programs in C and the server share one definition.
 *
 * Every block is little-endian with 32-bit fields. A field that names other
 * data in the block (a text, the pixels, a list entry) holds that data's
 * offset from the start of the block, never an address; 0 means none. */
#ifndef VORTA3_API_PROTOCOL_VTAPI_PROTOCOL_H
#define VORTA3_API_PROTOCOL_VTAPI_PROTOCOL_H

#include <stdint.h>

/* The running program's socket in the user's private runtime folder
 * ($XDG_RUNTIME_DIR/vortadesk). */
#define VTAPI_SOCKET_NAME "vtapi.sock"

/* ---- requests (client -> server) ---------------------------------------- */
#define WM_VTAPI_SELECT_SCANNER 0x8064
#define WM_VTAPI_SCANNER_SETTINGS 0x8065
#define WM_VTAPI_SET_SCANNER 0x8066
#define WM_VTAPI_SET_WIDE_CHAR 0x8067
#define WM_VTAPI_START_PAGE 0x806D
#define WM_VTAPI_SCAN_MODE1 0x806E
#define WM_VTAPI_SCAN_MODE2 0x806F
#define WM_VTAPI_SCAN_MODE3 0x8070
#define WM_VTAPI_SCAN_MODE4 0x8071
#define WM_VTAPI_MAKE_PROFILE 0x8072
#define WM_VTAPI_SET_PARAM_UI 0x8075
#define WM_VTAPI_SET_PARAM_LENGTH 0x8078
#define WM_VTAPI_GET_PARAM_LENGTH 0x8079
#define WM_VTAPI_SET_PARAM_LONG 0x807A
#define WM_VTAPI_GET_PARAM_LONG 0x807B
#define WM_VTAPI_SET_PARAM_STRING 0x807C
#define WM_VTAPI_GET_PARAM_STRING 0x807D
#define WM_VTAPI_GET_PARAM_TYPE 0x807E
#define WM_VTAPI_SET_PARAM_RATIONAL 0x807F
#define WM_VTAPI_GET_PARAM_RATIONAL 0x8080
#define WM_VTAPI_DRAW_IMAGE_EX 0x8096
#define WM_VTAPI_SET_HWND 0x80C7
#define WM_VTAPI_IS_DIRURO_SCANNER 0x80C9
#define WM_VTAPI_READY 0x80CA
#define WM_VTAPI_CHOICE_GET_COUNT 0x80CC
#define WM_VTAPI_CHOICE_GET_LONG 0x80CD
#define WM_VTAPI_CHOICE_GET_RATIONAL 0x80CE
#define WM_VTAPI_CHOICE_GET_ASCII 0x80CF
#define WM_VTAPI_CHOICE_GET_ASCII_LEN 0x80D0
#define WM_VTAPI_CHOICE_GET_FLAGS 0x80D1
#define WM_VTAPI_GET_ALL_IMAGE_TYPE_LIST 0x80D2
#define WM_VTAPI_GET_ALL_RESOLUTION_LIST 0x80D3
#define WM_VTAPI_GET_ALL_PAGE_SIZE_LIST 0x80D4
#define WM_VTAPI_GET_ALL_FEEDER_LIST 0x80D5
#define WM_VTAPI_GET_ALL_DETECT_JOBSEP_LIST 0x80D6
#define WM_VTAPI_GET_ALL_DITHER_LIST 0x80D7
#define WM_VTAPI_GET_ALL_DROPOUT_LIST 0x80D8
#define WM_VTAPI_IS_SUPPORTED_JPEG_TRANSFER 0x80D9
#define WM_VTAPI_IS_SUPPORTED_MULTISTREAM 0x80DA
#define WM_VTAPI_IS_SUPPORTED_BARCODE 0x80DB
#define WM_VTAPI_IS_SUPPORTED_IMPRINTER 0x80DC
#define WM_VTAPI_IS_SUPPORTED_DESKEW 0x80DD
#define WM_VTAPI_SET_IMAGE_TYPE 0x80DE
#define WM_VTAPI_SET_RESOLUTION 0x80DF
#define WM_VTAPI_SET_DROPOUT 0x80E0
#define WM_VTAPI_SET_BRIGHTNESS 0x80E1
#define WM_VTAPI_SET_DETECT_JOBSEP 0x80E2
#define WM_VTAPI_UNLOAD_SCANNER 0x80E3
#define WM_VTAPI_DRV_SEND 0x80E4

/* ---- notifications (server -> client) ------------------------------------ */
#define WM_VTAPI_NOTIFY_IMAGE 0x8082
#define WM_VTAPI_NOTIFY_BATCH_START 0x8083
#define WM_VTAPI_NOTIFY_SCAN_RESULT 0x8084
#define WM_VTAPI_MESSAGE_BOX 0x8085
#define WM_VTAPI_NOTIFY_BATCH_YIELD 0x8086
#define WM_VTAPI_NOTIFY_ERROR 0x8087
#define WM_VTAPI_SERVER_READY 0x80C8
#define WM_VTAPI_NOTIFY_SCAN_START 0x80CB

/* ---- painting the client's windows (server -> client) ----------------------
 * A window the server paints the current page into (server parameter 105,
 * WM_VTAPI_DRAW_IMAGE_EX) is the client's own: the client offers it to its
 * library with its size (VtApiSetWindow). The server asks the size, paints
 * into a bitmap of that size and sends it; the library hands the bitmap to
 * the window's paint procedure. */
#define WM_VTAPI_WINDOW_SIZE 0x80F0  /* wParam window; answer (width << 32) | height, or not above 0: no such window */
#define WM_VTAPI_PAINT_WINDOW 0x80F1 /* wParam window; the bitmap header as the block, the pixels in a sealed
                                        memory block beside it; answer: the paint procedure's (negative: not painted) */

/* ---- result codes ---------------------------------------------------------- */
#define VTAPI_OK 0
#define VTAPI_ERR_NO_CLIENT (-1)
#define VTAPI_ERR_BUSY (-4004)
#define VTAPI_ERR_PARAM (-4014)
#define VTAPI_ERR_PROFILE (-4015)
#define VTAPI_ERR_PATH_TOO_LONG (-4018)
#define VTAPI_ERR_FOLDER_LIMIT (-4022)
#define VTAPI_ERR_NO_FOLDER (-4026)
#define VTAPI_ERR_MODE (-4027)
#define VTAPI_ERR_SCANNER_LOAD (-4100)
#define VTAPI_ERR_MEMORY (-4500)
#define VTAPI_ERR_WRITE (-4505)
#define VTAPI_ERR_CANCELLED (-4526)

/* ---- block layouts ------------------------------------------------------------ */
#define VTAPI_TEXT_BYTES 260            /* a text area: at most 259 bytes and a NUL */
#define VTAPI_TEXT_MAX_CHARS 259
#define VTAPI_TEXT_MAX_CHARS16 129      /* UTF-16 texts: code units before the NUL */
#define VTAPI_TAGINFO_BYTES 28          /* request */
#define VTAPI_TAGINFO_ANSWER_BYTES 298  /* answer: the record, a text area and 10 zero bytes */
#define VTAPI_TAGINFO_TEXT_OFFSET 28
#define VTAPI_SCANINFO_BYTES 48
#define VTAPI_DROPOUTINFO_BYTES 16
#define VTAPI_LISTINFO_HEADER_BYTES 12
#define VTAPI_LISTINFO_ENTRY_BYTES 12
#define VTAPI_IMAGE_HEADER_BYTES 1092
#define VTAPI_IMAGE_TEXT1_OFFSET 52
#define VTAPI_STRING_BLOCK_BYTES 260

/* The bitmap header of WM_VTAPI_PAINT_WINDOW: 0 dwSize (16), 4 width,
 * 8 height, 12 bytes per row. The pixels: rows top-down, each pixel a 32-bit
 * value 0x00RRGGBB (bytes blue, green, red, unused). */
#define VTAPI_BITMAP_HEADER_BYTES 16

/* Blocks of this size or less travel inside the frame; larger ones in a
 * sealed memory block beside it. */
#define VTAPI_INLINE_BLOCK_MAX (64 * 1024)

#endif
