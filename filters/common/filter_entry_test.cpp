/*
 * Checks the shared message entry against the recording kit. A Probe object plays the filter: its
 * fields choose whether the handler returns a status or throws, and the handler writes itself into
 * the same log as the kit's calls, so one list shows the order of both. The fake passes on with 7,
 * a value no handler here returns, so a result of 7 proves that the message went on to the kit.
 */
#include "filters/common/filter_entry.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "filters/common/fake_kit.h"

namespace vd::filters {
namespace {

using testing::FakeKit;

// `next` is what the handler returns when neither throw flag is set; `failure` stays 0 unless the
// entry reports a caught exception.
struct Probe : FilterObject {
  pix_status next = 0;
  bool throw_runtime = false;
  bool throw_memory = false;
  pix_status failure = 0;
  std::vector<uint16_t> seen;

  pix_status On(const FilterTags& tags, intptr_t, intptr_t) {
    EXPECT_EQ(tags.handle(), FakeKit::Current().handle) << "handlers get the handle enter gave";
    // Logged before the throws, so a handler that fails still shows up in the call order.
    FakeKit::Current().calls.push_back("handler");
    if (throw_memory) throw std::bad_alloc();
    if (throw_runtime) throw std::runtime_error("boom");
    return next;
  }
  void OnHandlerFailure(pix_status s) override { failure = s; }
};

// PIXMSG_DRVCLOSE is left out on purpose of the cases below: it serves as the message that has no
// handler.
constexpr Dispatch<Probe> kTable[] = {
    {PIXMSG_DRVLOADED, &Probe::On}, {PIXMSG_DRVSDATA, &Probe::On}, {PIXMSG_DRVDATA, &Probe::On},
    {PIXMSG_DRVEZONE, &Probe::On},
};

pix_status Send(Probe& probe, uint32_t message, bool page_rules = true) {
  return RunMessage<Probe>(FakeKit::Services(), nullptr, message, 0, 0, &probe, kTable,
                           EntryRules{page_rules});
}

// The same kind of failure ends differently by message and rule. A data block returning -4500
// stops before pass-on, while a page end returning -4512 has its result set to 0 under the page
// rules and so gives 7. With the rules off, the page end stops as well.
TEST(FilterEntryTest, CallOrderAndResultsByMessage) {
  struct Case {
    const char* what;
    uint32_t message;
    pix_status handler;
    bool page_rules;
    pix_status expected;
    std::vector<std::string> calls;
  } cases[] = {
      {"handled, passed on", PIXMSG_DRVLOADED, 0, true, 7, {"enter 103", "handler", "leave", "pass 103"}},
      {"no handler, passed on", PIXMSG_DRVCLOSE, 0, true, 7, {"enter 612", "leave", "pass 612"}},
      {"negative stops the message", PIXMSG_DRVDATA, -4500, true, -4500, {"enter 602", "handler", "leave"}},
      {"failed page start still passes on", PIXMSG_DRVSDATA, -4515, true, 7,
       {"enter 601", "handler", "leave", "pass 601"}},
      {"failed page end still passes on", PIXMSG_DRVEZONE, -4512, true, 7,
       {"enter 533", "handler", "leave", "pass 533"}},
      {"other filters stop at a failed page end", PIXMSG_DRVEZONE, -4501, false, -4501,
       {"enter 533", "handler", "leave"}},
      {"only the low 16 bits name the message", 0x10533, -4512, true, 7,
       {"enter 10533", "handler", "leave", "pass 10533"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The log and tags are global, so without this the calls of the case before would still be in
    // the list.
    FakeKit::Current().Reset();
    Probe probe;
    probe.next = c.handler;
    EXPECT_EQ(Send(probe, c.message, c.page_rules), c.expected);
    EXPECT_EQ(FakeKit::Current().calls, c.calls);
  }
}

TEST(FilterEntryTest, ExceptionsBecomeKitStatuses) {
  struct Case {
    bool memory;
    uint32_t message;
    pix_status expected;
  } cases[] = {
      {false, PIXMSG_DRVDATA, -4433},
      {true, PIXMSG_DRVDATA, -4500},
      {false, PIXMSG_DRVEZONE, 7},  // the page end still passes on; the failure is in the object
  };
  for (const auto& c : cases) {
    FakeKit::Current().Reset();
    Probe probe;
    probe.throw_memory = c.memory;
    // Exactly one of the two flags is set, so the Probe throws in each case and never reaches its
    // return.
    probe.throw_runtime = !c.memory;
    EXPECT_EQ(Send(probe, c.message), c.expected);
    // The object learns of the failure even where the page end hides it from the caller, whose
    // result is then 7.
    EXPECT_EQ(probe.failure, c.memory ? -4500 : -4433);
    // Index 0 is the enter, 1 the handler and 2 the leave.
    EXPECT_EQ(FakeKit::Current().calls[2], "leave") << "leave follows even a failed handler";
  }
}

TEST(FilterEntryTest, NoObjectMeansNoHandler) {
  FakeKit::Current().Reset();
  // The table does have an entry for this message; the null object alone keeps the handler from
  // running. The result stays 0, so the message is passed on.
  EXPECT_EQ((RunMessage<Probe>(FakeKit::Services(), nullptr, PIXMSG_DRVDATA, 0, 0, nullptr, kTable, {})), 7);
  EXPECT_EQ(FakeKit::Current().calls, (std::vector<std::string>{"enter 602", "leave", "pass 602"}));
}

TEST(FilterEntryTest, TagsAreDefinedWithTheirDefaults) {
  FakeKit::Current().Reset();
  const FilterTags tags(FakeKit::Services(), FakeKit::Current().handle);
  // 0x30000 needs more than 16 bits, so a value cut to a short on its way through the tags would
  // show.
  tags.DefineLong(2311, PIX_TYPE_LONG, 0x30000);
  tags.DefineRational(282, {300, 1});
  tags.DefineText(1664, "");
  EXPECT_EQ(FakeKit::Current().types[2311], PIX_TYPE_LONG);
  EXPECT_EQ(tags.Long(2311), 0x30000);
  EXPECT_EQ(tags.Rational(282).numerator, 300);
  EXPECT_EQ(tags.Long(9999, -5), -5) << "a missing tag gives the fallback";
  // Written straight into the map, as this is about the read: 400 characters against a buffer of
  // 260.
  FakeKit::Current().texts[1664] = std::string(400, 'n');
  char name[260];
  EXPECT_FALSE(tags.Text(1664, name, sizeof name));
  EXPECT_EQ(std::string(name), std::string(259, 'n')) << "cut to the buffer, terminated";
  EXPECT_STREQ(StatusName(-4512), "PIX_ERR_WRITE");
}

}  // namespace
}  // namespace vd::filters
