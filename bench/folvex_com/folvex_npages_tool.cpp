// Prints the page count of a PDF the way an automation client gets it:
// CPDFDoc by ProgID, then Open, GetNumPages and Close through Invoke.
#include <cstdio>

#include "platform/com/com_client.h"

int main(int argc, char** argv) {
  using namespace vd::com;
  if (argc != 2) return 2;
  auto doc = CreateByProgId(u"Folvex.CPDFDoc");
  if (!doc) return 3;
  ScopedBstr path(BstrFromUtf8(argv[1]));
  ScopedVariant opened, pages, closed;
  if (Failed(InvokeByName(doc.get(), "Open", DISPATCH_METHOD, {VariantBstr(path.get())}, &opened)) ||
      opened.boolVal != 1)
    return 4;
  if (Failed(InvokeByName(doc.get(), "GetNumPages", DISPATCH_METHOD, {}, &pages))) return 5;
  if (Failed(InvokeByName(doc.get(), "Close", DISPATCH_METHOD, {}, &closed))) return 6;
  std::printf("%d\n", static_cast<int>(pages.lVal));
  return 0;
}
