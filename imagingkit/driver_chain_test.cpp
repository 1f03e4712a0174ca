// Drivers, pipes, tags through messages, plug-in services and zone runs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "imagingkit/kit_test_support.h"
#include "imagingkit/pixkit.h"
#include "imagingkit/scanner_device.h"

namespace vd::pixkit {
namespace {

using testing::PageInfo;
using testing::Pattern;
using testing::ScriptedDevice;
using testing::ScriptedImage;
using testing::Sink;

// Starts the kit and empties the shared sink record for each test, so page counts begin at zero.
// TearDown unloads the four handles before the kit is shut down; those a test never filled are
// empty, and unloading them does nothing.
class KitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(PixdfltInit(), PIX_OK);
    testing::RegisterTestSink();
    Sink() = {};
  }
  void TearDown() override {
    for (PixDrvHandle* h : {&scanner, &sink, &pipe, &extra}) PixDrvUnloadPipe(h);
    PixdfltDone();
  }
  // A line is 100 bytes, so the default page holds 4000. Chunks of 333 bytes end 33 bytes into a
  // line, which makes the kit join lines across chunks.
  ScriptedImage Image(uint32_t seed, int32_t lines = 40) {
    ScriptedImage i;
    i.page = PageInfo(100, lines, 8, 1, PIX_PHOTOMETRIC_BLACK_IS_ZERO);
    i.data = Pattern(100 * static_cast<size_t>(lines), seed);
    i.chunk = 333;  // not a whole number of lines
    return i;
  }
  // Builds the chain scanner, then sink. The script is registered first because loading "SCRIPTED"
  // depends on it, and device is usable only after this call.
  void LoadScannerAndSink(std::vector<ScriptedImage> script) {
    testing::RegisterScripted(std::move(script), &device);
    ASSERT_EQ(PixDrvLoad(0, "SCRIPTED", &scanner), PIX_OK);
    ASSERT_EQ(PixDrvLoad(0, "TESTSINK", &sink), PIX_OK);
    ASSERT_EQ(PixDrvAppend(&scanner, &sink), PIX_OK);
  }

  PixDrvHandle scanner{}, sink{}, pipe{}, extra{};
  ScriptedDevice* device = nullptr;
};

TEST_F(KitTest, PipeStringsLoadLinkedDriversOrNothing) {
  ASSERT_EQ(PixDrvLoadInitPipe(nullptr, "RAS2RUN|RUN2G4|TESTSINK", &pipe, nullptr), PIX_OK);
  EXPECT_NE(pipe.entry, nullptr);

  struct Case {
    const char* pipe;
    pix_status expected;
  };
  // The first case fails on its second driver, after the first has loaded, and so exercises the
  // undo path. The doubled bar yields an empty name. The last two have good names but parameters
  // those drivers refuse.
  const Case cases[] = {
      {"RAS2JPG|NOSUCHDRIVER", PIX_ERR_NOTFOUND},
      {"RAS2JPG||TESTSINK", PIX_ERR_PIPE},
      {"", PIX_ERR_PIPE},
      {"RAS2JPG,9|TESTSINK", PIX_ERR_PARAM},
      {"PIXINV,1", PIX_ERR_PARAM},
  };
  for (const Case& c : cases) {
    PixDrvHandle h{};
    EXPECT_EQ(PixDrvLoadInitPipe(nullptr, c.pipe, &h, nullptr), c.expected) << c.pipe;
    // A failed load must leave the caller's handle empty, or a later unload would act on a driver
    // that is gone.
    EXPECT_EQ(h.entry, nullptr) << c.pipe;
  }
  // Makes 41 names in 286 characters. Too long a string and too many names are both answered with
  // PIX_ERR_PIPE.
  std::string too_long;
  for (int i = 0; i < 40; ++i) too_long += "PIXINV|";
  too_long += "PIXINV";
  PixDrvHandle h{};
  EXPECT_EQ(PixDrvLoadInitPipe(nullptr, too_long.c_str(), &h, nullptr), PIX_ERR_PIPE);
  // PixDrvLoad takes a single driver, so a bar is refused even though both names are good.
  EXPECT_EQ(PixDrvLoad(0, "RAS2JPG|TESTSINK", &h), PIX_ERR_PIPE);
  // Names are not case-sensitive; a parameter may follow after ",".
  EXPECT_EQ(PixDrvLoad(0, " ras2jpg , 7 ", &extra), PIX_OK);
}

TEST_F(KitTest, PlugInModulesLoadFromTheLibraryFolderOnlyWhenTheyMatch) {
  ASSERT_EQ(PixDrvRegisterModule("TESTPLUGIN", "PixTestPlugin.dll"), PIX_OK);
  ASSERT_EQ(PixDrvLoad(0, "TESTPLUGIN", &extra), PIX_OK);
  intptr_t v = 0;
  // The value comes from the plug-in itself, which shows that messages reach its entry point after
  // loading.
  EXPECT_EQ(PixDrvSend(&extra, PIXMSG_TAGGETLONG, 1797, reinterpret_cast<intptr_t>(&v)), PIX_OK);
  EXPECT_EQ(v, 4711);

  struct Case {
    const char* name;
    const char* module;
  };
  const Case cases[] = {
      {"OLDPLUGIN", "PixOldPlugin.dll"},   // another interface version
      {"NOPLUGIN", "NoSuchPlugin.dll"},    // missing
      {"UPPLUGIN", "../PixTestPlugin.dll"},  // not a plain name
      {"ABSPLUGIN", "/tmp/PixTestPlugin.dll"},
  };
  for (const Case& c : cases) {
    // Registering only notes the name and module, so it succeeds even for these; the refusal comes
    // when the driver is loaded.
    ASSERT_EQ(PixDrvRegisterModule(c.name, c.module), PIX_OK);
    PixDrvHandle h{};
    EXPECT_EQ(PixDrvLoad(0, c.name, &h), PIX_ERR_PLUGIN) << c.module;
    EXPECT_EQ(h.entry, nullptr);
  }
}

TEST_F(KitTest, TagMessagesReachTheDriverAndAddressesNeedThePointerCall) {
  ASSERT_EQ(PixDrvLoad(0, "TESTSINK", &sink), PIX_OK);
  EXPECT_EQ(PixDrvSend(&sink, PIXMSG_TAGSETASCII, TAG_OUTPUTNAME,
                       reinterpret_cast<intptr_t>("/out/page.tif")),
            PIX_OK);
  char name[8] = {};
  // The tag sits in the low 16 bits and the buffer size in the high 16. The name needs 14 bytes
  // with its terminator, so 8 bytes take "/out/pa" and the terminator, and the status reports the
  // cut.
  EXPECT_EQ(PixDrvSend(&sink, PIXMSG_TAGGETASCII, TAG_OUTPUTNAME | (sizeof name << 16),
                       reinterpret_cast<intptr_t>(name)),
            PIX_ERR_BUFFER);
  EXPECT_STREQ(name, "/out/pa");
  intptr_t width = 0;
  EXPECT_EQ(PixDrvSend(&sink, PIXMSG_TAGGETLONG, TAG_IMAGEWIDTH, reinterpret_cast<intptr_t>(&width)),
            PIX_OK);
  // No call in this test sets the width, so this is the value the sink starts with.
  EXPECT_EQ(width, 2544);
  uint16_t type = 0;
  EXPECT_EQ(PixDrvSend(&sink, PIXMSG_TAGGETTYPE, TAG_BITSPERSAMPLE, reinterpret_cast<intptr_t>(&type)),
            PIX_OK);
  EXPECT_EQ(type, PIX_TYPE_SHORT);

  // The result callback tag holds an address: a "long" never sets it.
  static int target;
  EXPECT_EQ(PixDrvSend(&sink, PIXMSG_TAGSETLONG, TAG_RESULT_CALLBACK_1, 0x12345678),
            PIX_ERR_TAG_TYPE);
  EXPECT_EQ(PixDrvSend(&sink, PIXMSG_TAGSETPOINTER, TAG_RESULT_CALLBACK_1,
                       reinterpret_cast<intptr_t>(&target)),
            PIX_OK);
  void* p = nullptr;
  EXPECT_EQ(PixDrvSend(&sink, PIXMSG_TAGGETPOINTER, TAG_RESULT_CALLBACK_1, reinterpret_cast<intptr_t>(&p)),
            PIX_OK);
  EXPECT_EQ(p, &target);

  // The sink was loaded singly and heads no pipe, so an unknown tag is answered at once without
  // asking other drivers.
  EXPECT_EQ(PixDrvSend(&sink, PIXMSG_TAGGETLONG, 4242, reinterpret_cast<intptr_t>(&width)),
            PIX_ERR_TAG_UNKNOWN);
  // The tag is known, but there is no address to write the value to.
  EXPECT_EQ(PixDrvSend(&sink, PIXMSG_TAGGETLONG, TAG_IMAGEWIDTH, 0), PIX_ERR_PARAM);
}

TEST_F(KitTest, ScannerTagsGoThroughTheDeviceWhichMayRefuseAValue) {
  LoadScannerAndSink({});
  // The scanner driver gives back the very device the script created; a driver without a device
  // gives null.
  EXPECT_EQ(ScannerDeviceOf(&scanner), device);
  EXPECT_EQ(ScannerDeviceOf(&sink), nullptr);
  EXPECT_NE(scanner.entry, sink.entry);

  EXPECT_EQ(PixDrvSend(&scanner, PIXMSG_TAGSETLONG, TAG_BRIGHTNESS, 200), PIX_OK);
  EXPECT_EQ(PixDrvSend(&scanner, PIXMSG_TAGSETLONG, TAG_BRIGHTNESS, 300), PIX_ERR_TAG_VALUE);
  EXPECT_EQ(PixDrvSend(&scanner, PIXMSG_TAGSETLONG, 1803, 7), PIX_ERR_TAG_VALUE);
  // Starts at -1 so that the 0 expected below must have been written by the call.
  intptr_t v = -1;
  EXPECT_EQ(PixDrvSend(&scanner, PIXMSG_TAGGETLONG, 1803, reinterpret_cast<intptr_t>(&v)), PIX_OK);
  EXPECT_EQ(v, 0);  // the refused value was put back
  // The refused 300 has not disturbed the 200 accepted before it.
  EXPECT_EQ(PixDrvSend(&scanner, PIXMSG_TAGGETLONG, TAG_BRIGHTNESS, reinterpret_cast<intptr_t>(&v)),
            PIX_OK);
  EXPECT_EQ(v, 200);

  uint16_t count = 0;
  EXPECT_EQ(PixDrvSend(&scanner, PIXMSG_CHOICEGETCOUNT, TAG_BITSPERSAMPLE, reinterpret_cast<intptr_t>(&count)),
            PIX_OK);
  EXPECT_EQ(count, 2);
  // The high 16 bits carry the index of the choice, counted from 0, so this asks for the second of
  // the two.
  EXPECT_EQ(PixDrvSend(&scanner, PIXMSG_CHOICEGETLONG, TAG_BITSPERSAMPLE | (1 << 16),
                       reinterpret_cast<intptr_t>(&v)),
            PIX_OK);
  EXPECT_EQ(v, 8);

  char vendor[64] = {};
  // Here the first argument is the buffer size alone, since no tag has to share it.
  EXPECT_EQ(PixDrvSend(&scanner, PIXMSG_DRVVENDORTEXT, sizeof vendor, reinterpret_cast<intptr_t>(vendor)),
            PIX_OK);
  EXPECT_STREQ(vendor, "Test Maker Scripted Source");
  EXPECT_EQ(PixDrvSend(&scanner, PIXMSG_DRVSTOP, 0, 0), PIX_OK);
  // Stopping the driver must reach the device, exactly once.
  EXPECT_EQ(device->cancels, 1);
}

TEST_F(KitTest, ScannerFactoriesAnswerByExactNameOrPrefix) {
  std::vector<std::string> asked;
  // Makes factories that log who was asked for which name. They keep a reference to the local
  // list, so both have to be unregistered before the test returns.
  const auto factory = [&](const char* who) {
    return [&asked, who](std::string_view name, std::unique_ptr<ScannerDevice>& device) {
      asked.push_back(std::string(who) + " " + std::string(name));
      // The call is logged before it fails, so the refused name still appears in the list below.
      if (name.ends_with("broken")) return PIX_ERR_NOTFOUND;
      device = std::make_unique<ScriptedDevice>(std::vector<ScriptedImage>{});
      return PIX_OK;
    };
  };
  ASSERT_EQ(RegisterScannerDeviceFactory("pfx:", factory("prefix")), PIX_OK);
  ASSERT_EQ(RegisterScannerDeviceFactory("pfx:special", factory("exact")), PIX_OK);
  ASSERT_EQ(PixDrvLoad(0, "pfx:dev:0", &scanner), PIX_OK);
  ASSERT_EQ(PixDrvLoad(0, "pfx:special", &extra), PIX_OK);
  PixDrvHandle h{};
  EXPECT_EQ(PixDrvLoad(0, "pfx:broken", &h), PIX_ERR_NOTFOUND);
  EXPECT_EQ(h.entry, nullptr);
  EXPECT_EQ(PixDrvLoad(0, "other:dev", &h), PIX_ERR_NOTFOUND);
  // "pfx:special" also matches the prefix, yet only the exact factory was asked. "other:dev"
  // matched neither and left no entry.
  EXPECT_EQ(asked, (std::vector<std::string>{"prefix pfx:dev:0", "exact pfx:special", "prefix pfx:broken"}));
  UnregisterScannerDeviceFactory("pfx:");
  UnregisterScannerDeviceFactory("pfx:special");
  EXPECT_EQ(PixDrvLoad(0, "pfx:dev:1", &h), PIX_ERR_NOTFOUND);
}

TEST_F(KitTest, ScannerTagsSaveToAnIniSectionAndComeBack) {
  LoadScannerAndSink({});
  const char* home = std::getenv("XDG_CONFIG_HOME");
  // The process id keeps test runs in parallel off each other's file, and the remove clears one
  // left by an earlier process with the same id.
  const std::string ini = std::string(home ? home : "/tmp") + "/setscan." + std::to_string(::getpid()) + ".ini";
  std::remove(ini.c_str());
  ASSERT_EQ(PixDrvSend(&scanner, PIXMSG_TAGSETLONG, TAG_BRIGHTNESS, 200), PIX_OK);
  // The section name travels in the first argument and the file path in the second.
  ASSERT_EQ(PixDrvSend(&scanner, PIXMSG_TAGSAVEFILE, reinterpret_cast<intptr_t>("test_0"),
                       reinterpret_cast<intptr_t>(ini.c_str())),
            PIX_OK);
  // Changed in between, so the 200 read back can only have come from the file.
  ASSERT_EQ(PixDrvSend(&scanner, PIXMSG_TAGSETLONG, TAG_BRIGHTNESS, 100), PIX_OK);
  ASSERT_EQ(PixDrvSend(&scanner, PIXMSG_TAGRESTOREFILE, reinterpret_cast<intptr_t>("test_0"),
                       reinterpret_cast<intptr_t>(ini.c_str())),
            PIX_OK);
  intptr_t v = 0;
  ASSERT_EQ(PixDrvSend(&scanner, PIXMSG_TAGGETLONG, TAG_BRIGHTNESS, reinterpret_cast<intptr_t>(&v)), PIX_OK);
  EXPECT_EQ(v, 200);

  // A value the device refuses is not taken from the file.
  {
    // Appending keeps the section saved above. The file has no "other" section, so the restore
    // below shows that [Common] is read as well.
    std::ofstream out(ini, std::ios::app);
    out << "[Common]\r\n1803=7\r\n1282=55\r\n";
  }
  ASSERT_EQ(PixDrvSend(&scanner, PIXMSG_TAGRESTOREFILE, reinterpret_cast<intptr_t>("other"),
                       reinterpret_cast<intptr_t>(ini.c_str())),
            PIX_OK);
  ASSERT_EQ(PixDrvSend(&scanner, PIXMSG_TAGGETLONG, 1803, reinterpret_cast<intptr_t>(&v)), PIX_OK);
  EXPECT_EQ(v, 0);
  ASSERT_EQ(PixDrvSend(&scanner, PIXMSG_TAGGETLONG, TAG_BRIGHTNESS, reinterpret_cast<intptr_t>(&v)), PIX_OK);
  // The refused line stands before this one in the file, so a refusal neither ends the restore nor
  // turns its status into an error.
  EXPECT_EQ(v, 55);
  EXPECT_EQ(PixDrvSend(&scanner, PIXMSG_TAGRESTOREFILE, reinterpret_cast<intptr_t>("x"), 0), PIX_ERR_PARAM);
}

// The chain is scanner, sink, extra. Both sinks write to one shared record, so its page count
// shows how many of them were linked during a run.
TEST_F(KitTest, AppendTailChopAndLinksThatWouldLoopAreRefused) {
  LoadScannerAndSink({Image(1), Image(2)});
  ASSERT_EQ(PixDrvLoad(0, "TESTSINK", &extra), PIX_OK);
  ASSERT_EQ(PixDrvAppend(&scanner, &extra), PIX_OK);
  // The scanner already leads to the sink: linking back would loop.
  EXPECT_EQ(PixDrvSend(&extra, PIXMSG_DRVLINK, reinterpret_cast<intptr_t>(&scanner), 0), PIX_ERR_PARAM);
  // The sink is already in the chain, so hanging it on the end would close a ring.
  EXPECT_EQ(PixDrvAppend(&scanner, &sink), PIX_ERR_PARAM);

  ASSERT_EQ(PixRunZone(&scanner, nullptr, 0), PIX_OK);
  EXPECT_EQ(Sink().pages.size(), 2u);  // both sinks saw the page
  ASSERT_EQ(PixDrvTailChop(&scanner), PIX_OK);
  ASSERT_EQ(PixRunZone(&scanner, nullptr, 0), PIX_OK);
  // Only one sink is left in the chain, so the second image adds one page to the two from before.
  EXPECT_EQ(Sink().pages.size(), 3u);
  ASSERT_EQ(PixDrvTailChop(&scanner), PIX_OK);
  // The scanner now stands alone, and a chain of one has no tail to chop.
  EXPECT_EQ(PixDrvTailChop(&scanner), PIX_ERR_PARAM);
}

TEST_F(KitTest, ZoneRunDeliversPagesWithTheirTagsAndFeederEndsTheBatch) {
  ScriptedImage front = Image(7);
  // Tells the kit that the back belongs to the same zone, so a single run delivers both pages.
  front.more_in_zone = true;
  ScriptedImage back = Image(8, 25);
  back.page.length = -1;  // the source learns the length only at the end
  back.events.push_back({ScanPageEvent::Kind::barcode, 3, 10, 20, "4711"});
  LoadScannerAndSink({front, back});

  ASSERT_EQ(PixRunZone(&scanner, nullptr, 8192), PIX_OK);
  ASSERT_EQ(Sink().pages.size(), 2u);
  const auto& p1 = Sink().pages[0];
  EXPECT_TRUE(p1.ended);
  // Comparing all the bytes shows that the odd chunk size neither lost nor repeated data.
  EXPECT_EQ(p1.data, front.data);
  EXPECT_EQ(p1.start.width, 100);
  EXPECT_EQ(p1.start.length, 40);
  EXPECT_EQ(p1.start.bits_per_sample, 8);
  EXPECT_EQ(p1.start.x_resolution.numerator, 200);
  const auto& p2 = Sink().pages[1];
  // The sink is told the length is unknown when the page starts and gets the true 25 lines only
  // with the page end. A driver must not rely on the length at the start.
  EXPECT_EQ(p2.start.length, -1);
  EXPECT_EQ(p2.end.length, 25);
  EXPECT_EQ(p2.data, back.data);
  ASSERT_EQ(p2.barcodes.size(), 1u);
  EXPECT_EQ(p2.barcodes[0].type, 3);
  EXPECT_EQ(p2.barcodes[0].y, 20);
  EXPECT_EQ(p2.barcode_texts[0], "4711");

  // Preset to -1, so the 0 for an empty feeder has to be written by the driver.
  int32_t state = -1;
  EXPECT_EQ(PixDrvSend(&scanner, PIXMSG_DRVPAGELOADED, 1, reinterpret_cast<intptr_t>(&state)), PIX_OK);
  EXPECT_EQ(state, 0);
  // The script is used up. The run reports it without starting a page, which the unchanged count
  // confirms.
  EXPECT_EQ(PixRunZone(&scanner, nullptr, 8192), PIX_ERR_FEEDER_EMPTY);
  EXPECT_EQ(Sink().pages.size(), 2u);
}

TEST_F(KitTest, SeparationSheetIsDeliveredBeforeItsStatus) {
  ScriptedImage sheet = Image(3);
  sheet.end_status = PixStatusMake(PIX_ERR_JOB_SEPARATION, 1);
  LoadScannerAndSink({sheet, Image(4)});
  const pix_status s = PixRunZone(&scanner, nullptr, 8192);
  // The status also carries a detail value of 1, so the code is taken out before comparing.
  EXPECT_EQ(PixStatusCode(s), PIX_ERR_JOB_SEPARATION);
  ASSERT_EQ(Sink().pages.size(), 1u);
  EXPECT_TRUE(Sink().pages[0].ended);
  // The separation status ends only its own run; the next one goes on with the following page.
  EXPECT_EQ(PixRunZone(&scanner, nullptr, 8192), PIX_OK);
}

// The yield callback takes no arguments, so tests steer it and read its results through these
// globals. Each test that uses them sets them first.
int g_yields = 0;
int g_cancel_at = 0;
PixDrvHandle* g_unload_me = nullptr;
pix_status g_unload_status = PIX_OK;

// Runs inside the zone, where a test can try to cancel or unload. With g_cancel_at at 0 it never
// cancels, because the counter is at least 1 when compared.
int CountingYield() {
  ++g_yields;
  if (g_unload_me) g_unload_status = PixDrvUnload(g_unload_me);
  return g_yields == g_cancel_at ? PIX_ERR_CANCEL : 0;
}

TEST_F(KitTest, CancelFromTheYieldKeepsWhatWasDeliveredAndStopsTheDevice) {
  // Page 1 needs several strips (the yield runs between them).
  ScriptedImage big = Image(5, 2000);
  // The page holds 200000 bytes, so it arrives in four chunks, the last of 3392 bytes.
  big.chunk = 64 * 1024;
  LoadScannerAndSink({Image(1), big, Image(6)});
  ASSERT_EQ(PixDrvSend(&scanner, PIXMSG_TAGSETPOINTER, TAG_YIELDPROC,
                       reinterpret_cast<intptr_t>(&CountingYield)),
            PIX_OK);
  // A client "long" cannot set the callback.
  EXPECT_EQ(PixDrvSend(&scanner, PIXMSG_TAGSETLONG, TAG_YIELDPROC, 0x1000), PIX_ERR_TAG_TYPE);

  g_yields = 0;
  g_cancel_at = 0;
  ASSERT_EQ(PixRunZone(&scanner, nullptr, 8192), PIX_OK);
  ASSERT_EQ(Sink().pages.size(), 1u);

  // The count runs on from the first zone. If that took 3 yields, the limit is 5: the fourth is
  // the page yield and the fifth comes after the first strip.
  g_cancel_at = g_yields + 2;  // the page yield, then the first strip yield
  EXPECT_EQ(PixRunZone(&scanner, nullptr, 8192), PIX_ERR_CANCEL);
  ASSERT_EQ(Sink().pages.size(), 2u);
  EXPECT_TRUE(Sink().pages[0].ended);
  // The page delivered before the cancel is still whole: 40 lines of 100 bytes.
  EXPECT_EQ(Sink().pages[0].data.size(), 4000u);
  EXPECT_FALSE(Sink().pages[1].ended);  // a cut page is never ended as whole
  EXPECT_GE(device->cancels, 1);
}

TEST_F(KitTest, NothingIsUnloadedWhileAZoneRuns) {
  LoadScannerAndSink({Image(1)});
  ASSERT_EQ(PixDrvSend(&scanner, PIXMSG_TAGSETPOINTER, TAG_YIELDPROC,
                       reinterpret_cast<intptr_t>(&CountingYield)),
            PIX_OK);
  g_yields = 0;
  g_cancel_at = 0;
  // From here each yield tries to unload the sink the running zone is writing to.
  g_unload_me = &sink;
  const pix_status s = PixRunZone(&scanner, nullptr, 8192);
  // Cleared at once, so that no later yield uses the address of a handle that ends with this test.
  g_unload_me = nullptr;
  EXPECT_EQ(s, PIX_OK);
  // The status starts as PIX_OK, so this also proves that the yield ran.
  EXPECT_EQ(g_unload_status, PIX_ERR_SEQUENCE);
  EXPECT_NE(sink.entry, nullptr);
  EXPECT_EQ(Sink().pages.size(), 1u);
}

// The page announces 10 lines, or 1000 bytes, and the device hands over 1100. Passing the surplus
// on could overrun drivers that sized their buffers from the page start.
TEST_F(KitTest, ADeviceThatHandsMoreThanItAnnouncedIsStopped) {
  ScriptedImage image = Image(1, 10);
  image.data.resize(image.data.size() + 100);  // one line more than announced
  LoadScannerAndSink({image});
  EXPECT_EQ(PixRunZone(&scanner, nullptr, 8192), PIX_ERR_PARAM);
  EXPECT_GE(device->cancels, 1);
  ASSERT_EQ(Sink().pages.size(), 1u);
  // The page was started, so the sink knows of it, but it must not look complete.
  EXPECT_FALSE(Sink().pages[0].ended);
}

TEST_F(KitTest, ADownstreamFailureEndsTheZoneWithItsStatus) {
  LoadScannerAndSink({Image(1)});
  // Makes the sink refuse the data. The error has to travel back up the chain, stop the device and
  // become the result of the run.
  Sink().data_result = PIX_ERR_WRITE;
  EXPECT_EQ(PixRunZone(&scanner, nullptr, 8192), PIX_ERR_WRITE);
  EXPECT_GE(device->cancels, 1);
  // A sink can receive pages but has none to give, so it cannot head a zone run.
  EXPECT_EQ(PixRunZone(&sink, nullptr, 8192), PIX_ERR_NOT_SOURCE);
}

TEST_F(KitTest, ForeignHandlesAndUnloadedDriversGiveErrorsNotCrashes) {
  PixDrvHandle empty{};
  EXPECT_EQ(PixDrvUnload(&empty), PIX_OK);
  EXPECT_EQ(PixRunZone(&empty, nullptr, 0), PIX_ERR_NOT_LOADED);
  ASSERT_EQ(PixDrvLoad(0, "TESTSINK", &sink), PIX_OK);
  // Unloading clears only the handle it is given. The copy still holds the old instance, so the
  // kit has to notice that the instance is gone.
  PixDrvHandle copy = sink;
  ASSERT_EQ(PixDrvUnload(&sink), PIX_OK);
  EXPECT_EQ(sink.entry, nullptr);
  EXPECT_EQ(PixDrvSend(&copy, PIXMSG_TAGSETLONG, TAG_IMAGEWIDTH, 1), PIX_ERR_HANDLE);
  EXPECT_EQ(PixDrvUnload(&copy), PIX_ERR_HANDLE);

  // Memory the kit did not create. Each call has to turn the address down before using it as a
  // filter or a tag set.
  int junk[8] = {};
  auto* fake = reinterpret_cast<PixFilter*>(junk);
  PixTagHandle tags = nullptr;
  EXPECT_EQ(PixEnter(fake, PIXMSG_DRVDATA, 0, 0, &tags, 0), PIX_ERR_HANDLE);
  EXPECT_EQ(PixPassOn(fake, PIXMSG_DRVDATA, 0, 0), PIX_ERR_HANDLE);
  EXPECT_EQ(PixTagSetLong(reinterpret_cast<PixTagHandle>(junk), 256, 0, 1), PIX_ERR_HANDLE);
  EXPECT_EQ(PixTagDefine(nullptr, 0, 256, PIX_TYPE_LONG), PIX_ERR_HANDLE);
}

TEST_F(KitTest, ErrorTextsNameTheCodeAndTheDriverDetail) {
  char text[128];
  ASSERT_EQ(PixErrorText(0, nullptr, PIX_ERR_CANCEL, text, sizeof text), PIX_OK);
  EXPECT_STREQ(text, "Cancelled");
  // A status with a detail value packed in still finds the text of its code.
  ASSERT_EQ(PixErrorText(0, nullptr, PixStatusMake(-4518, 16), text, sizeof text), PIX_OK);
  EXPECT_STREQ(text, "No such page in the file");
  // A code without a text of its own falls back to its number.
  ASSERT_EQ(PixErrorText(0, nullptr, -4999, text, sizeof text), PIX_OK);
  EXPECT_STREQ(text, "Imaging kit error -4999");
  EXPECT_EQ(PixErrorText(0, nullptr, static_cast<pix_status>(0xFF800010u), text, sizeof text),
            PIX_ERR_NOTFOUND);
  // Packing and unpacking give back the same code, and values without a detail, 0 among them, pass
  // through unchanged.
  EXPECT_EQ(PixStatusCode(PixStatusMake(PIX_ERR_JOB_SEPARATION, 3)), PIX_ERR_JOB_SEPARATION);
  EXPECT_EQ(PixStatusCode(-4500), -4500);
  EXPECT_EQ(PixStatusCode(0), 0);
}

}  // namespace
}  // namespace vd::pixkit
