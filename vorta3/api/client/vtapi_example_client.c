/* An example client in C: starts Vorta3 as its own scanning server, scans
 * five pages from the virtual scanner SimScanner into one PDF file in the
 * folder given, and prints the files written.
 *
 *   vtapi_example_client <Vorta3 program> <output folder> [base name]
 *
 * It uses only the client library and its header (the reference is
 * vorta3/api/client/README.md). Exit status 0 when the batch succeeded. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "vorta3/api/client/vtapi_client.h"

#define MAX_FILES 64

struct Batch {
  int ready;                             /* WM_VTAPI_SERVER_READY came */
  int pages;                             /* pages handed over */
  char files[MAX_FILES][VTAPI_TEXT_BYTES]; /* the files the pages went into */
  int fileCount;
};

static void KeepFile(struct Batch* batch, const char* file) {
  if (file == NULL || file[0] == '\0') return;
  for (int i = 0; i < batch->fileCount; ++i)
    if (strcmp(batch->files[i], file) == 0) return;
  if (batch->fileCount == MAX_FILES) return;
  snprintf(batch->files[batch->fileCount++], VTAPI_TEXT_BYTES, "%s", file);
}

/* Every answer and notification of the server comes here. The result is
 * the client's answer to it. */
static intptr_t Notify(void* user, uint32_t message, intptr_t wParam, intptr_t lParam) {
  struct Batch* batch = (struct Batch*)user;
  (void)lParam;
  switch (message) {
    case WM_VTAPI_SERVER_READY:
      batch->ready = 1;
      return 0;
    case WM_VTAPI_NOTIFY_IMAGE: {
      /* A page: its texts are valid only during this call. texts[0] is
       * the file the page was stored in. */
      const VtImageHeader* image = (const VtImageHeader*)wParam;
      ++batch->pages;
      KeepFile(batch, image->texts[0]);
      return 0; /* go on; -1 would stop the batch */
    }
    case WM_VTAPI_MESSAGE_BOX:
      /* The server's questions: 3 a file exists (1 overwrite it), 1 load
       * paper (-1: no), 2 a folder is over its size (-1: stop), 4 scan on
       * after the batch (-1: no). 0 would leave the question to the
       * program's user, in a window. */
      return wParam == 3 ? 1 : -1;
    default:
      return 0; /* the start notices, the yield notice (0: do not cancel) */
  }
}

static int Fail(VtApiClient* client, const char* what, intptr_t result) {
  fprintf(stderr, "vtapi_example_client: %s: %ld\n", what, (long)result);
  VtApiClose(client);
  return 1;
}

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    fprintf(stderr, "usage: vtapi_example_client <Vorta3 program> <output folder> [base name]\n");
    return 2;
  }
  static struct Batch batch; /* zeroed */
  VtApiClient* client = VtApiSpawn(argv[1], NULL, &Notify, &batch);
  if (client == NULL) {
    fprintf(stderr, "vtapi_example_client: cannot start %s\n", argv[1]);
    return 1;
  }
  /* The server says it is ready once its start-up is done. */
  const time_t until = time(NULL) + 60;
  while (!batch.ready && time(NULL) < until)
    if (VtApiServe(client, 100) != 0) return Fail(client, "the server ended before it was ready", VTAPI_ERR_NO_CLIENT);
  intptr_t result = VtSendText(client, WM_VTAPI_SET_SCANNER, "SimScanner");
  if (result != VTAPI_OK) return Fail(client, "WM_VTAPI_SET_SCANNER", result);

  /* The session: overwrite without asking, at most five pages. */
  VtScanInfo info;
  memset(&info, 0, sizeof info);
  info.dwSize = VTAPI_SCANINFO_BYTES;
  info.bOverWrite = 1;
  info.lMaxScanPages = 5;
  result = VtSendScanInfo(client, &info);
  if (result != VTAPI_OK) return Fail(client, "WM_VTAPI_READY", result);

  /* Server parameters: 1 the output path (folder and base name, the
   * extension follows the file type), 2 the file type (2: PDF), 5 pages per
   * file (1: the whole batch in one file). */
  char path[VTAPI_TEXT_BYTES];
  if (snprintf(path, sizeof path, "%s/%s", argv[2], argc == 4 ? argv[3] : "scan") >= (int)sizeof path)
    return Fail(client, "the output path is too long", VTAPI_ERR_PATH_TOO_LONG);
  const VtTagInfo name = {VTAPI_TAGINFO_BYTES, 1, 0, 0, path, 0, 0};
  const VtTagInfo pdf = {VTAPI_TAGINFO_BYTES, 2, 2, 0, NULL, 0, 0};
  const VtTagInfo oneFile = {VTAPI_TAGINFO_BYTES, 5, 1, 0, NULL, 0, 0};
  if ((result = VtSendTagInfo(client, WM_VTAPI_SET_PARAM_STRING, &name)) != VTAPI_OK)
    return Fail(client, "the output path", result);
  if ((result = VtSendTagInfo(client, WM_VTAPI_SET_PARAM_LONG, &pdf)) != VTAPI_OK)
    return Fail(client, "the file type", result);
  if ((result = VtSendTagInfo(client, WM_VTAPI_SET_PARAM_LONG, &oneFile)) != VTAPI_OK)
    return Fail(client, "pages per file", result);

  /* The batch: new files named from the output path. */
  result = VtSendMessage(client, WM_VTAPI_SCAN_MODE1, 0, 0);
  printf("scanned %d pages, result %ld\n", batch.pages, (long)result);
  for (int i = 0; i < batch.fileCount; ++i) printf("wrote %s\n", batch.files[i]);
  VtSendMessage(client, WM_VTAPI_UNLOAD_SCANNER, 0, 0);
  VtApiClose(client);
  return result == VTAPI_OK ? 0 : 1;
}
