// The security methods of CPDFDoc and the CPDFEncryption object, checked
// against qpdf's reading of the files they save.
#include "folvex/com/folvex_com_test_support.h"
#include "folvex/cos/security/sec_test_support.h"

namespace folvex::com {
namespace {

using namespace vd::com;
using namespace folvex::com::testing;
namespace fs = std::filesystem;

// Only qpdf's standard output is returned and its exit status is dropped, so a password qpdf
// rejects shows up in the callers as expected text that isn't found.
std::string ShowEncryption(const fs::path& file, const std::string& password) {
  return vd::test::RunTool({"qpdf", "--password=" + password, "--show-encryption", file.string()}).out;
}

// The refused set-ups run before the valid one on the same document, which shows that a failed
// CreateEncryption neither blocks a later one nor leaves half of its settings behind.
TEST_F(FolvexCom, CreateEncryptionChecksItsArgumentsAndSavesWhatItSetUp) {
  auto doc = NewDoc();
  const fs::path out = vd::test::TestPath("encrypted.pdf");
  // Each row gives a label, a method, its arguments, the expected result and the expected status.
  // The word 24576 is 8192 + 16384, deny printing together with low-quality printing, so it
  // contradicts itself. The word 256 denies editing at 128 bits and has no meaning at 40. The
  // valid word 16896 is 16384 + 512, low-quality printing plus assembly.
  RunRows(doc.get(), {
      {"open", "Open", {"s:" + plain_.string()}, "1", 0},
      {"bad level", "CreateEncryption", {"i:64", "s:u", "s:o", "i:32"}, "null", -9010},
      {"two printing values", "CreateEncryption", {"i:128", "s:u", "s:o", "i:24576"}, "null", -9011},
      {"a 128-bit word at 40 bits", "CreateEncryption", {"i:40", "s:u", "s:o", "i:256"}, "null", -9009},
      {"equal passwords", "CreateEncryption", {"i:128", "s:same", "s:same", "i:32"}, "null", -9016},
      {"a refused set-up leaves nothing pending", "GetEncryption", {}, "null", 0},
      {"valid", "CreateEncryption", {"i:128", "s:user", "s:owner", "i:16896"}, "object", 0},
      {"twice", "CreateEncryption", {"i:128", "s:user", "s:owner", "i:32"}, "null", -9013},
  });
  // The second CreateEncryption was refused, so the object fetched here must still carry the first
  // set-up, with word 16896 and not 32.
  auto enc = CallForObject(doc.get(), "GetEncryption", {});
  ASSERT_TRUE(enc);
  // A password query that answers 1 comes with status -9005, while one that answers 0 comes with
  // status 0. The nonzero status therefore belongs to the positive answer and doesn't mean that
  // the call failed.
  RunRows(enc.get(), {
      {"level", "GetEncryptionLevel", {}, "128", 0},
      {"flags read back", "GetPermissionFlag", {}, "16896", 0},
      {"owner rights", "GetAuthority", {}, "1", 0},
      {"a user password is set", "IsUserPasswordSetUp", {}, "1", -9005},
      {"and a different owner password", "IsOwnerPasswordSetUp", {}, "1", -9005},
  });
  RunRows(doc.get(), {{"save", "Save", {"i:1", "s:" + out.string()}, "1", 0}, {"close", "Close", {}, "1", 0}});
  // qpdf can read the file only after Save, and its report must match the word 16896 bit by bit:
  // assembly allowed, printing allowed at low resolution only. Revision 3 of the standard security
  // handler is the one that goes with 128-bit RC4 keys.
  const std::string shown = ShowEncryption(out, "owner");
  EXPECT_NE(shown.find("R = 3"), std::string::npos) << shown;
  EXPECT_NE(shown.find("print low resolution: allowed"), std::string::npos) << shown;
  EXPECT_NE(shown.find("print high resolution: not allowed"), std::string::npos) << shown;
  EXPECT_NE(shown.find("modify document assembly: allowed"), std::string::npos) << shown;
  EXPECT_TRUE(vd::test::RunToolChecked({"qpdf", "--password=user", "--check", out.string()}));
  // The saved file opens with its passwords here too.
  auto again = NewDoc();
  // The refused Open leaves the object usable: the same instance then opens the file through
  // OpenSecure, and the page count proves that the content is reachable with the user password.
  RunRows(again.get(), {{"needs a password", "Open", {"s:" + out.string()}, "0", -9006},
                        {"user password", "OpenSecure", {"s:" + out.string(), "s:user"}, "1", 0},
                        {"pages", "GetNumPages", {}, "3", 0}});
}

TEST_F(FolvexCom, FortyBitEncryptionWithoutPasswordsAndTheDefaultWord) {
  auto doc = NewDoc();
  const fs::path out = vd::test::TestPath("forty.pdf");
  RunRows(doc.get(), {{"open", "Open", {"s:" + plain_.string()}, "1", 0},
                      {"40 bits, no passwords", "CreateEncryption", {"i:40", "s:", "s:", "i:1"}, "object", 0}});
  auto enc = CallForObject(doc.get(), "GetEncryption", {});
  ASSERT_TRUE(enc);
  // The flags are changed through the encryption object after set-up and before the save. The last
  // row offers 32, the 128-bit default word, which a 40-bit handler refuses.
  RunRows(enc.get(), {{"level", "GetEncryptionLevel", {}, "40", 0},
                      {"owner rights with both empty", "GetAuthority", {}, "1", 0},
                      {"no user password", "IsUserPasswordSetUp", {}, "0", 0},
                      {"deny printing", "SetPermissions", {"i:40", "i:2"}, "1", 0},
                      {"read back", "GetPermissionFlag", {}, "2", 0},
                      {"a 128-bit word", "SetPermissions", {"i:40", "i:32"}, "0", -9009}});
  RunRows(doc.get(), {{"save", "Save", {"i:1", "s:" + out.string()}, "1", 0}});
  // With both passwords empty, qpdf needs none to open the file. Printing is still denied, so the
  // refused word 32 didn't replace the 2 set before it, and Save wrote the changed flags, not the
  // default given to CreateEncryption.
  const std::string shown = ShowEncryption(out, "");
  EXPECT_NE(shown.find("R = 2"), std::string::npos) << shown;
  EXPECT_NE(shown.find("print high resolution: not allowed"), std::string::npos) << shown;

  auto wide = NewDoc();
  RunRows(wide.get(), {{"open", "Open", {"s:" + plain_.string()}, "1", 0},
                       {"128-bit default", "CreateEncryption", {"i:128", "s:", "s:o", "i:32"}, "object", 0}});
  auto wideEnc = CallForObject(wide.get(), "GetEncryption", {});
  ASSERT_TRUE(wideEnc);
  // The default word 32 isn't stored as such. It reads back as 36864, which is 32768 + 4096, the
  // printing and editing words.
  RunRows(wideEnc.get(), {{"the default word reads back as what /P allows", "GetPermissionFlag", {}, "36864", 0}});
}

// Files qpdf lets be annotated, or forms filled, or nothing changed: none
// allows "modify other" (/P bit 4), which every change without a bit of its
// own needs, the Info values among them. Opened with the user password, the
// Info change is refused, and an update with nothing permitted to change
// writes nothing. The owner password lifts both.
TEST_F(FolvexCom, WithoutModifyOtherInfoChangesAreRefusedAndAnUpdateWritesNothing) {
  struct Case {
    const char* modify;
    const char* p;
  };
  // Each /P value is the complement of the bits it clears: -12 is ~11, and 11 is 8 + 2 + 1, so bit
  // 4 (value 8) is off. -44 also clears 32, and -1324 clears 32, 256 and 1024 besides. Bit 4 is
  // off in all three, which is why they share one expectation.
  for (const Case c : {Case{"annotate", "P = -12"}, Case{"form", "P = -44"}, Case{"none", "P = -1324"}}) {
    SCOPED_TRACE(c.modify);
    const fs::path locked = vd::test::TestPath(std::string("modify-") + c.modify + ".pdf");
    ASSERT_TRUE(folvex::sec_testing::QpdfEncrypt(plain_, std::string("u o 128 --use-aes=n --modify=") + c.modify,
                                                 locked));
    // Confirms that qpdf wrote the intended /P, since otherwise the refusals below could come from
    // a different permission.
    ASSERT_NE(ShowEncryption(locked, "o").find(c.p), std::string::npos) << ShowEncryption(locked, "o");
    const std::string bytes = vd::test::ReadFile(locked);
    const std::string title = PdfinfoValue(vd::test::RunTool({"pdfinfo", "-upw", "u", locked.string()}).out, "Title");
    // The title is compared again after the copy, and two empty strings would match without
    // proving anything.
    ASSERT_FALSE(title.empty());
    auto doc = NewDoc();
    const fs::path copy = vd::test::TestPath(std::string("modify-") + c.modify + "-copy.pdf");
    // After the refused SetInfo, the update onto the file's own path still reports success
    // although there is nothing to write. The full save goes to another path, so the original's
    // bytes can be compared afterwards.
    RunRows(doc.get(), {{"open as user", "OpenSecure", {"s:" + locked.string(), "s:u"}, "1", 0},
                        {"title refused", "SetInfo", {"s:Title", "s:Changed"}, "0", -9007},
                        {"update", "Save", {"i:0", "s:" + locked.string()}, "1", 0},
                        {"copy", "Save", {"i:1", "s:" + copy.string()}, "1", 0},
                        {"close", "Close", {}, "1", 0}});
    // Compared after Close, so a write made by either the update or the closing would be noticed.
    // Comparing inside EXPECT_TRUE keeps a failure from printing both files.
    EXPECT_TRUE(vd::test::ReadFile(locked) == bytes);
    EXPECT_EQ(PdfinfoValue(vd::test::RunTool({"pdfinfo", "-upw", "u", copy.string()}).out, "Title"), title);

    // This part overwrites the locked file, so it has to follow the byte comparison above and the
    // closing of the first document.
    auto owner = NewDoc();
    RunRows(owner.get(), {{"open as owner", "OpenSecure", {"s:" + locked.string(), "s:o"}, "1", 0},
                          {"title", "SetInfo", {"s:Title", "s:Changed"}, "1", 0},
                          {"update", "Save", {"i:0", "s:" + locked.string()}, "1", 0},
                          {"close", "Close", {}, "1", 0}});
    EXPECT_EQ(PdfinfoValue(vd::test::RunTool({"pdfinfo", "-upw", "u", locked.string()}).out, "Title"), "Changed");
  }
}

TEST_F(FolvexCom, RemovingEncryptionNeedsOwnerAuthority) {
  const fs::path locked = vd::test::TestPath("locked.pdf");
  ASSERT_TRUE(folvex::sec_testing::QpdfEncrypt(plain_, "user owner 128 --use-aes=n", locked));
  const fs::path out = vd::test::TestPath("unlocked.pdf");
  auto doc = NewDoc();
  RunRows(doc.get(), {{"open as user", "OpenSecure", {"s:" + locked.string(), "s:user"}, "1", 0}});
  // The object is fetched while the document has user rights only and is kept for the whole test,
  // so its later answers show that it follows the document's state.
  auto enc = CallForObject(doc.get(), "GetEncryption", {});
  ASSERT_TRUE(enc);
  RunRows(enc.get(), {{"user rights", "GetAuthority", {}, "0", 0},
                      {"no permission change as user", "SetPermissions", {"i:128", "i:32"}, "0", -9008}});
  // Creating over existing encryption gives -9013, the same status as creating twice on a plain
  // file, so it is the presence of encryption that is reported here and not the user's rights.
  RunRows(doc.get(), {{"remove as user", "RemoveEncryption", {}, "0", -9008},
                      {"create over it", "CreateEncryption", {"i:40", "s:", "s:", "i:1"}, "null", -9013}});
  // A wrong password leaves the object able to try again. Success raises the rights of the
  // document itself, which is why the RemoveEncryption refused above works below with no
  // reopening.
  RunRows(enc.get(), {{"wrong owner password", "ChangeOwnerAuthority", {"s:nope"}, "0", -9012},
                      {"owner password", "ChangeOwnerAuthority", {"s:owner"}, "1", 0},
                      {"owner rights now", "GetAuthority", {}, "1", 0}});
  RunRows(doc.get(), {{"remove", "RemoveEncryption", {}, "1", 0},
                      {"save", "Save", {"i:1", "s:" + out.string()}, "1", 0},
                      {"close", "Close", {}, "1", 0}});
  EXPECT_NE(ShowEncryption(out, "").find("File is not encrypted"), std::string::npos);
  EXPECT_TRUE(vd::test::RunToolChecked({"qpdf", "--check", out.string()}));
  // The encryption object outlives the document without touching it.
  RunRows(enc.get(), {{"after close", "GetEncryptionLevel", {}, "0", -112},
                      {"after close", "ChangeOwnerAuthority", {"s:owner"}, "0", -112}});
}

TEST_F(FolvexCom, AnEncryptionRemovedFromAFileThatHadNoneLeavesNoHandlerToTouch) {
  auto doc = NewDoc();
  RunRows(doc.get(), {{"open", "Open", {"s:" + plain_.string()}, "1", 0},
                      {"create", "CreateEncryption", {"i:128", "s:u", "s:o", "i:32"}, "object", 0}});
  // Fetched before the removal and used after it, so the object outlives the handler it was
  // obtained for.
  auto enc = CallForObject(doc.get(), "GetEncryption", {});
  ASSERT_TRUE(enc);
  RunRows(doc.get(), {{"remove", "RemoveEncryption", {}, "1", 0}, {"nothing pending", "GetEncryption", {}, "null", 0}});
  // With the document open but no handler, the level reads 0 with status 0, whereas the flags give
  // -9010. After Close the same level query gives -112 instead, so the two states can be told
  // apart.
  RunRows(enc.get(), {{"no handler: no flags", "GetPermissionFlag", {}, "0", -9010},
                      {"no handler: no level", "GetEncryptionLevel", {}, "0", 0},
                      {"no handler: no password", "IsUserPasswordSetUp", {}, "0", 0},
                      {"a password alone makes no handler", "SetUserPassword", {"s:x"}, "0", -9010}});
  const fs::path out = vd::test::TestPath("clear.pdf");
  // Saved after the refused SetUserPassword, so the clear file also shows that the attempt left no
  // encryption pending.
  RunRows(doc.get(), {{"save", "Save", {"i:1", "s:" + out.string()}, "1", 0}});
  EXPECT_NE(ShowEncryption(out, "").find("File is not encrypted"), std::string::npos);
}

// Only the RC4 crypt filters are read: an AES-encrypted file is refused
// with the status of a security handler not handled, whichever password is
// given, and no document is left open.
TEST_F(FolvexCom, AesEncryptedFilesAreRefusedAsUnsupportedSecurity) {
  // qpdf needs the switch to pick AES at 128 bits, while its 256-bit encryption is AES in any
  // case.
  const struct {
    const char* name;
    const char* encrypt;
  } files[] = {{"aes128.pdf", "user owner 128 --use-aes=y"}, {"aes256.pdf", "user owner 256"}};
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    const fs::path locked = vd::test::TestPath(f.name);
    ASSERT_TRUE(folvex::sec_testing::QpdfEncrypt(plain_, f.encrypt, locked));
    auto doc = NewDoc();
    // Open without a password gives -9015 and not the -9006 of a file that merely needs one, so
    // the handler is judged before the password. Both OpenSecure calls use valid passwords, which
    // rules out a wrong one as the cause.
    RunRows(doc.get(), {{"open", "Open", {"s:" + locked.string()}, "0", -9015},
                        {"no document", "GetNumPages", {}, "0", -400},
                        {"as user", "OpenSecure", {"s:" + locked.string(), "s:user"}, "0", -9015},
                        {"as owner", "OpenSecure", {"s:" + locked.string(), "s:owner"}, "0", -9015},
                        {"still none", "GetNumPages", {}, "0", -400}});
  }
}

}  // namespace
}  // namespace folvex::com
