// The SANE layer against SANE's frontend-tester backend.
#include "imagingkit/scanner/sane_session.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <tuple>
#include <sstream>

#include <unistd.h>

#include "imagingkit/scanner/sane_config.h"
#include "imagingkit/scanner/sane_reader.h"
#include "imagingkit/scanner/sane_test_config.h"
#include "imagingkit/scanner/scanner_status.h"
#include "testing/killed_child.h"

namespace vd::scanner {
namespace {

namespace fs = std::filesystem;

// Fixture for the tests that talk to the tester backend. Each test gets a fresh session holder and
// an open "test:0" with the settings ResetTester writes: Gray, depth 8, flatbed, 50 dpi and an
// area of 80 x 100 mm. The expected numbers in the tests below rest on those values.
class SaneTester : public ::testing::Test {
 protected:
  // Runs once, ahead of the first SetUp, because SANE_CONFIG_DIR has to point at the project's
  // folder before SANE is started.
  static void SetUpTestSuite() { ASSERT_TRUE(testing::UseProjectSaneConfig()); }

  void SetUp() override {
    // ResetTester opens "test:0" through a handle of its own and closes it on return, so it has to
    // come before the fixture opens the same device.
    ASSERT_TRUE(testing::ResetTester());
    // Starts as a failure value, so the check for GOOD passes only if Acquire really wrote the
    // status.
    SANE_Status status = SANE_STATUS_INVAL;
    session_ = SaneSession::Acquire(status);
    ASSERT_EQ(status, SANE_STATUS_GOOD);
    ASSERT_TRUE(session_);
    device_ = SaneHandle::Open(session_, "test:0", status);
    ASSERT_EQ(status, SANE_STATUS_GOOD);
    ASSERT_TRUE(device_);
  }

  // Reads a started frame to its end through the helper thread.
  SANE_Status ReadFrame(const SANE_Parameters& p, int& lines_read) {
    // The reader works on a frame that Start has already begun. The loop takes up to 64 lines a
    // call until a status other than GOOD comes, so a complete frame returns SANE_STATUS_EOF and
    // not GOOD. lines_read holds the lines delivered up to then, also when the frame ends in an
    // error.
    SaneFrameReader reader(*device_, p.bytes_per_line);
    std::vector<std::uint8_t> block;
    lines_read = 0;
    for (;;) {
      int lines = 0;
      const SANE_Status status = reader.NextLines(64, block, lines);
      if (status != SANE_STATUS_GOOD) return status;
      EXPECT_EQ(block.size(), static_cast<size_t>(lines) * static_cast<size_t>(p.bytes_per_line));
      lines_read += lines;
    }
  }

  // Declared before device_, so it is destroyed after it: the device closes while the fixture
  // still holds the session.
  std::shared_ptr<SaneSession> session_;
  std::unique_ptr<SaneHandle> device_;
};

TEST_F(SaneTester, ListsOnlyTheProjectsBackends) {
  std::vector<SaneDeviceInfo> devices;
  ASSERT_EQ(session_->ListDevices(true, devices), SANE_STATUS_GOOD);
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[0].name, "test:0");
  EXPECT_EQ(devices[1].name, "test:1");
  EXPECT_FALSE(devices[0].vendor.empty());
}

TEST_F(SaneTester, UnknownDeviceGivesAStatusAndNoHandle) {
  // Starts as GOOD so that a failed Open which forgot to set the status would be noticed. The null
  // session is a separate case and must answer INVAL.
  SANE_Status status = SANE_STATUS_GOOD;
  EXPECT_FALSE(SaneHandle::Open(session_, "test:99", status));
  EXPECT_NE(status, SANE_STATUS_GOOD);
  EXPECT_FALSE(SaneHandle::Open(nullptr, "test:0", status));
  EXPECT_EQ(status, SANE_STATUS_INVAL);
}

TEST_F(SaneTester, OptionsByNameDecideTheFrame) {
  struct Case {
    const char* mode;
    SANE_Word depth;
    int dpi;
    SANE_Frame frame;
    int bytes_per_pixel_x8;  // bytes per pixel times 8 (1-bit lines pack 8 pixels)
  };
  // The three cases cover one byte per pixel, packed bits and three bytes per pixel. For a width
  // of 629 pixels the 1-bit case expects (629 * 1 + 7) / 8 = 79 bytes a line; for 236 pixels the
  // colour case expects 236 * 24 / 8 = 708.
  const Case cases[] = {
      {"Gray", 8, 100, SANE_FRAME_GRAY, 8},
      {"Gray", 1, 200, SANE_FRAME_GRAY, 1},
      {"Color", 8, 75, SANE_FRAME_RGB, 24},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.depth));
    // The options are set before Start, since the parameters checked below describe the frame that
    // Start began. The resolution is a FIXED option and has to be converted with SANE_FIX; a plain
    // 100 would mean 100/65536 dpi.
    ASSERT_EQ(device_->SetText("mode", c.mode), SANE_STATUS_GOOD);
    ASSERT_EQ(device_->SetWord("depth", c.depth), SANE_STATUS_GOOD);
    ASSERT_EQ(device_->OptionType("resolution"), SANE_TYPE_FIXED);
    ASSERT_EQ(device_->SetWord("resolution", SANE_FIX(c.dpi)), SANE_STATUS_GOOD);
    std::string mode;
    ASSERT_EQ(device_->GetText("mode", mode), SANE_STATUS_GOOD);
    EXPECT_EQ(mode, c.mode);
    SANE_Word word = 0;
    ASSERT_EQ(device_->GetWord("resolution", word), SANE_STATUS_GOOD);
    EXPECT_EQ(SANE_UNFIX(word), c.dpi);

    SANE_Parameters p{};
    ASSERT_EQ(device_->Start(p), SANE_STATUS_GOOD);
    EXPECT_EQ(p.format, c.frame);
    EXPECT_EQ(p.depth, c.depth);
    // 80 mm wide at the resolution.
    const int pixels = static_cast<int>(80.0 / 25.4 * c.dpi);
    // One pixel of tolerance, because the backend may round differently from the cast: 80 / 25.4 *
    // 100 is 314.96, which the cast cuts to 314.
    EXPECT_NEAR(p.pixels_per_line, pixels, 1);
    EXPECT_EQ(p.bytes_per_line, (p.pixels_per_line * c.bytes_per_pixel_x8 + 7) / 8);
    int lines = 0;
    EXPECT_EQ(ReadFrame(p, lines), SANE_STATUS_EOF);
    EXPECT_EQ(lines, p.lines);
    // Reaching EOF ends the frame but not the scan. Cancel closes it, so that the next case can
    // set options and start afresh.
    device_->Cancel();
  }
}

TEST_F(SaneTester, ChoicesOfRangesWordsAndTexts) {
  SaneNumberChoices resolution;
  ASSERT_EQ(device_->NumberChoices("resolution", resolution), SANE_STATUS_GOOD);
  EXPECT_TRUE(resolution.is_range);
  EXPECT_EQ(SANE_UNFIX(resolution.min), 1);
  EXPECT_EQ(SANE_UNFIX(resolution.max), 1200);
  SaneNumberChoices depth;
  ASSERT_EQ(device_->NumberChoices("depth", depth), SANE_STATUS_GOOD);
  EXPECT_FALSE(depth.is_range);
  // This is the raw list of the backend, including 16. The settings dialog leaves that depth out
  // in SaneSettings, not in NumberChoices.
  EXPECT_EQ(depth.list, (std::vector<SANE_Word>{1, 8, 16}));
  std::vector<std::string> sources;
  ASSERT_EQ(device_->TextChoices("source", sources), SANE_STATUS_GOOD);
  EXPECT_EQ(sources, (std::vector<std::string>{"Flatbed", "Automatic Document Feeder"}));
}

TEST_F(SaneTester, BadOptionRequestsAreRefusedWithoutHarm) {
  // A value no option returns here, so the check after the refused call shows that the output was
  // left untouched. The text "kept" does the same for GetText.
  SANE_Word word = 1234;
  EXPECT_EQ(device_->GetWord("no-such-option", word), SANE_STATUS_UNSUPPORTED);
  EXPECT_EQ(word, 1234);
  EXPECT_EQ(device_->GetWord("mode", word), SANE_STATUS_UNSUPPORTED);  // a text option
  std::string text = "kept";
  EXPECT_EQ(device_->GetText("depth", text), SANE_STATUS_UNSUPPORTED);
  EXPECT_EQ(text, "kept");
  // A text longer than the option holds is refused, the old value stays.
  EXPECT_EQ(device_->SetText("mode", std::string(5000, 'x')), SANE_STATUS_INVAL);
  // Short enough to fit the option but not in its list of modes, which is a different reason for
  // refusal than the 5000 characters above. Both must leave the "Gray" that SetUp put there.
  EXPECT_EQ(device_->SetText("mode", "Sepia"), SANE_STATUS_INVAL);
  ASSERT_EQ(device_->GetText("mode", text), SANE_STATUS_GOOD);
  EXPECT_EQ(text, "Gray");
  // "three-pass" is inactive in grey mode.
  EXPECT_FALSE(device_->HasOption("three-pass"));
}

TEST_F(SaneTester, FeederGivesTenSheetsThenNoDocuments) {
  ASSERT_EQ(device_->SetText("source", "Automatic Document Feeder"), SANE_STATUS_GOOD);
  ASSERT_EQ(device_->SetWord("resolution", SANE_FIX(50)), SANE_STATUS_GOOD);
  int sheets = 0;
  SANE_Status status = SANE_STATUS_GOOD;
  // Twenty rounds are a bound against a feeder that never runs empty; the eleventh Start is
  // expected to leave the loop. No Cancel is made between sheets, because that would end the batch
  // instead of feeding the next page.
  for (int i = 0; i < 20; ++i) {
    SANE_Parameters p{};
    status = device_->Start(p);
    if (status != SANE_STATUS_GOOD) break;
    int lines = 0;
    ASSERT_EQ(ReadFrame(p, lines), SANE_STATUS_EOF);
    ++sheets;
  }
  EXPECT_EQ(status, SANE_STATUS_NO_DOCS);
  EXPECT_EQ(sheets, 10);
  device_->Cancel();
}

TEST_F(SaneTester, AbortStopsAHelperThreadThatIsStillReading) {
  // At 600 dpi the default area is roughly 2360 lines of 1890 bytes, so plenty of the frame is
  // left to read when Abort comes after a single line.
  ASSERT_EQ(device_->SetWord("resolution", SANE_FIX(600)), SANE_STATUS_GOOD);
  SANE_Parameters p{};
  ASSERT_EQ(device_->Start(p), SANE_STATUS_GOOD);
  {
    // The inner scope destroys the reader before the device is started again, so two readers never
    // work on the same handle.
    SaneFrameReader reader(*device_, p.bytes_per_line);
    std::vector<std::uint8_t> block;
    int lines = 0;
    ASSERT_EQ(reader.NextLines(1, block, lines), SANE_STATUS_GOOD);
    EXPECT_EQ(lines, 1);
    reader.Abort();
    EXPECT_EQ(reader.NextLines(1, block, lines), SANE_STATUS_CANCELLED);
  }
  // The device is usable again after the cancelled scan.
  ASSERT_EQ(device_->SetWord("resolution", SANE_FIX(50)), SANE_STATUS_GOOD);
  ASSERT_EQ(device_->Start(p), SANE_STATUS_GOOD);
  int lines = 0;
  EXPECT_EQ(ReadFrame(p, lines), SANE_STATUS_EOF);
  EXPECT_EQ(lines, p.lines);
}


// A scripted sane_read: blocks of the given sizes, then a final status.
struct ScriptedRead {
  std::vector<SANE_Int> sizes;
  SANE_Status final_status = SANE_STATUS_EOF;
  size_t next = 0;
  uint8_t value = 0;
  SANE_Status operator()(SANE_Byte* buffer, SANE_Int max, SANE_Int& got) {
    if (next >= sizes.size()) {
      got = 0;
      return final_status;
    }
    // A scripted block larger than the caller's buffer is cut to max and its rest is not delivered
    // later, so the sizes must stay below what the reader asks for.
    got = std::min(sizes[next++], max);
    for (SANE_Int i = 0; i < got; ++i) buffer[i] = value++;
    return SANE_STATUS_GOOD;
  }
};

TEST(SaneFrameReader, AssemblesWholeLinesAndEndsWithTheBackendsStatus) {
  struct Case {
    const char* what;
    std::vector<SANE_Int> sizes;
    SANE_Status final_status;
    int expected_lines;
    SANE_Status expected_end;
  };
  // Lines of 10 bytes.
  const Case cases[] = {
      {"whole lines", {10, 20, 30}, SANE_STATUS_EOF, 6, SANE_STATUS_EOF},
      {"lines split over blocks", {3, 9, 1, 7, 15, 5}, SANE_STATUS_EOF, 4, SANE_STATUS_EOF},
      {"partial last line dropped", {25}, SANE_STATUS_EOF, 2, SANE_STATUS_EOF},
      {"jam after two lines", {20}, SANE_STATUS_JAMMED, 2, SANE_STATUS_JAMMED},
      {"empty frame", {}, SANE_STATUS_EOF, 0, SANE_STATUS_EOF},
      {"I/O error at once", {}, SANE_STATUS_IO_ERROR, 0, SANE_STATUS_IO_ERROR},
  };
  // The blocks of the split case add up to 40 bytes, hence 4 lines although no single block starts
  // and ends on a line. With 25 bytes, 2 lines come out and 5 bytes are dropped. In the jam case
  // both good lines must arrive before the error does.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedRead read{c.sizes, c.final_status};
    int cancels = 0;
    SaneFrameReader reader(read, [&] { ++cancels; }, 10);
    std::vector<uint8_t> out;
    int total = 0;
    SANE_Status status = SANE_STATUS_GOOD;
    // Lives outside the loop, so the byte order is checked across calls of NextLines and not just
    // within one block.
    uint8_t expect = 0;
    // The lambda makes one NextLines call, checks what it delivered and hands its status to the
    // loop condition; the loop body is empty. Asking for 3 lines may give 1 to 3, but GOOD with no
    // line at all is an error.
    while ((status = [&] {
              int lines = 0;
              const SANE_Status s = reader.NextLines(3, out, lines);
              if (s == SANE_STATUS_GOOD) {
                EXPECT_GE(lines, 1);
                EXPECT_LE(lines, 3);
                EXPECT_EQ(out.size(), static_cast<size_t>(lines) * 10);
                for (uint8_t b : out) EXPECT_EQ(b, expect++);  // bytes in order, none lost
                total += lines;
              }
              return s;
            }()) == SANE_STATUS_GOOD) {
    }
    EXPECT_EQ(status, c.expected_end);
    EXPECT_EQ(total, c.expected_lines);
    EXPECT_EQ(reader.LinesRead(), c.expected_lines);
    EXPECT_EQ(cancels, 0);  // a frame that ended needs no cancel
  }
}

TEST(SaneFrameReader, AbortCancelsOnceAndDropsWhatWasQueued) {
  // A backend that never ends: every read gives one more block.
  std::atomic<bool> cancelled{false};
  // Read only after the inner scope has ended, so a cancel made by the reader's destructor would
  // be counted too. Two Abort calls and the destruction must add up to one.
  int cancels = 0;
  {
    SaneFrameReader reader(
        [&](SANE_Byte* buffer, SANE_Int max, SANE_Int& got) {
          // The read source ends only through this flag, which is atomic because the reader's
          // helper thread may look at it while Abort sets it.
          if (cancelled) {
            got = 0;
            return SANE_STATUS_CANCELLED;
          }
          got = std::min<SANE_Int>(max, 100);
          std::fill(buffer, buffer + got, SANE_Byte{7});
          return SANE_STATUS_GOOD;
        },
        [&] {
          ++cancels;
          cancelled = true;
        },
        10);
    std::vector<uint8_t> out;
    int lines = 0;
    ASSERT_EQ(reader.NextLines(2, out, lines), SANE_STATUS_GOOD);
    reader.Abort();
    reader.Abort();
    // Blocks of up to 100 bytes hold ten lines and only two were taken, so lines may well be
    // waiting. After Abort they must not be handed out.
    EXPECT_EQ(reader.NextLines(2, out, lines), SANE_STATUS_CANCELLED);
    EXPECT_EQ(lines, 0);
  }
  EXPECT_EQ(cancels, 1);
}

TEST(SaneStatusToPix, EachConditionKeepsItsOwnCode) {
  // The bool matters for NO_DOCS: true gives the code for no paper at all, false the one for a
  // feeder that ran empty. EOF counts as success, being the normal end of a frame.
  const std::tuple<SANE_Status, bool, pix_status> cases[] = {
      {SANE_STATUS_GOOD, false, PIX_OK},
      {SANE_STATUS_EOF, false, PIX_OK},
      {SANE_STATUS_NO_DOCS, true, PIX_ERR_NOPAPER},
      {SANE_STATUS_NO_DOCS, false, PIX_ERR_FEEDER_EMPTY},
      {SANE_STATUS_CANCELLED, false, PIX_ERR_CANCEL},
      {SANE_STATUS_JAMMED, false, PixStatusMake(PIX_ERR_SCANNER, kFaultJam)},
      {SANE_STATUS_COVER_OPEN, false, PixStatusMake(PIX_ERR_SCANNER, kFaultCoverOpen)},
      {SANE_STATUS_DEVICE_BUSY, false, PixStatusMake(PIX_ERR_SCANNER, kFaultBusy)},
      {SANE_STATUS_IO_ERROR, false, PixStatusMake(PIX_ERR_SCANNER, kFaultIo)},
      {SANE_STATUS_NO_MEM, false, PIX_ERR_NOMEM},
  };
  for (const auto& [sane, first, pix] : cases) {
    SCOPED_TRACE(SaneStatusText(sane));
    EXPECT_EQ(SaneStatusToPix(sane, first), pix);
    // Device faults share one code and carry the particular fault in the low 16 bits. Each fault
    // listed here must also have a text to show.
    if (pix < 0 && PixStatusCode(pix) == PIX_ERR_SCANNER) {
      EXPECT_FALSE(ScannerFaultText(static_cast<uint16_t>(pix & 0xFFFF)).empty());
    }
  }
}

TEST(SaneConfig, WritesTheTesterBackendAndKeepsOutForeignNames) {
  const fs::path base = fs::path(std::getenv("VORTADESK_HOME")) / "config-test";
  // Clears what an earlier run left, so the files checked below were written by this one.
  fs::remove_all(base);
  const fs::path system_conf = base / "system-dll.conf";
  fs::create_directories(base);
  {
    std::ofstream out(system_conf);
    // The sample holds a comment line, an indented name with a trailing comment, a name with a
    // path in it and the tester itself. The result drops the path, names "test" once and first,
    // and puts epson2 ahead of net although the input has them the other way round.
    out << "# comment\nnet\n  epson2  # trailing\n../evil\ntest\n";
  }
  SaneConfigOptions options;
  options.include_system_backends = true;
  options.system_dll_conf = system_conf;
  std::string error;
  ASSERT_TRUE(WriteSaneConfigFolder(base / "sane.d", options, error)) << error;
  std::ifstream in(base / "sane.d" / "dll.conf");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "test\nepson2\nnet\n");
  EXPECT_TRUE(fs::exists(base / "sane.d" / "test.conf"));
}

TEST(SaneConfig, UnwritableFolderIsReportedAndLeavesNothing) {
  const fs::path base = fs::path(std::getenv("VORTADESK_HOME")) / "config-bad";
  fs::remove_all(base);
  fs::create_directories(base);
  std::ofstream(base / "file") << "x";
  std::string error;
  // "file" is a regular file, so no folder can be created beneath it, whichever user runs the
  // test.
  EXPECT_FALSE(WriteSaneConfigFolder(base / "file" / "sane.d", SaneConfigOptions{}, error));
  EXPECT_FALSE(error.empty());
  // A folder that exists but cannot be written: the old dll.conf stays whole
  // and no staged file is left. Checked as an unprivileged user, since root
  // writes anyway.
  const fs::path shared = vd::test::MakeSharedFolder();
  // The steps report by number: 1 the first write failed, 2 the second one succeeded or gave no
  // error text, 3 dll.conf changed, 4 the folder holds other than its two files. 0 means all held.
  const int failed_step = vd::test::RunUnprivileged(
      [&] {
        const fs::path ro = shared / "ro";
        std::string e;
        if (!WriteSaneConfigFolder(ro, SaneConfigOptions{}, e)) return 1;
        // Read and execute still allow listing the folder and opening its files, which the checks
        // need, while creating or renaming anything in it fails.
        fs::permissions(ro, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
        SaneConfigOptions options;
        options.include_system_backends = true;
        const bool written = WriteSaneConfigFolder(ro, options, e);
        std::ifstream in(ro / "dll.conf");
        std::stringstream text;
        text << in.rdbuf();
        int files = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(ro)) ++files;
        // Write permission comes back before any of the later returns, so the shared folder can be
        // removed whatever the result.
        fs::permissions(ro, fs::perms::owner_all, fs::perm_options::replace);
        if (written || e.empty()) return 2;
        if (text.str() != "test\n") return 3;
        return files == 2 ? 0 : 4;
      }).exit_code;
  fs::remove_all(shared);
  EXPECT_EQ(failed_step, 0);
}

}  // namespace
}  // namespace vd::scanner
