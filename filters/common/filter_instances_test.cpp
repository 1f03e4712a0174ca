/*
 * Checks how long filter objects live when messages go through RunInstanceMessage. Counted tallies
 * its living objects in a static, and the fake kit's single user pointer acts as the filter's own
 * slot, which the entry reads to find the object and clears when it frees it.
 */
#include "filters/common/filter_instances.h"

#include <gtest/gtest.h>

#include "filters/common/fake_kit.h"

namespace vd::filters {
namespace {

using testing::FakeKit;

// Both statics are shared by all objects, so the test sets them itself before relying on them.
struct Counted : FilterObject {
  static inline int alive = 0;
  static inline pix_status load_result = 0;
  Counted() { ++alive; }
  ~Counted() override { --alive; }
  pix_status OnLoaded(const FilterTags&, intptr_t, intptr_t) { return load_result; }
};

constexpr Dispatch<Counted> kTable[] = {{PIXMSG_DRVLOADED, &Counted::OnLoaded}};

pix_status Send(FilterInstances<Counted>& instances, uint32_t message) {
  return RunInstanceMessage<Counted>(FakeKit::Services(), nullptr, message, 0, 0, kTable, EntryRules{true},
                                     instances);
}

// An object lives from its load to its driver end; a failed load frees it at
// once; whatever is alive when the registry goes is freed with it.
TEST(FilterInstancesTest, ObjectsLiveFromLoadToDriverEndOrUnload) {
  FakeKit::Current().Reset();
  Counted::alive = 0;
  {
    FilterInstances<Counted> instances;
    Counted::load_result = 0;
    EXPECT_EQ(Send(instances, PIXMSG_DRVLOADED), 7);
    EXPECT_EQ(Counted::alive, 1);
    void* first = FakeKit::Current().user;
    ASSERT_NE(first, nullptr);
    // The user pointer is already set, so no object is made; the load handler still runs on the
    // first one.
    EXPECT_EQ(Send(instances, PIXMSG_DRVLOADED), 7);
    EXPECT_EQ(FakeKit::Current().user, first) << "a second load keeps the instance's object";
    // The table has no handler for the driver end. The object is freed by the message itself,
    // after the pass-on.
    EXPECT_EQ(Send(instances, PIXMSG_DRVEDRIVER), 7);
    EXPECT_EQ(Counted::alive, 0);
    EXPECT_EQ(FakeKit::Current().user, nullptr);

    // A negative load result takes the same way out as a driver end: the pointer is cleared, then
    // the object is deleted.
    Counted::load_result = PIX_ERR_NOMEM;
    EXPECT_EQ(Send(instances, PIXMSG_DRVLOADED), PIX_ERR_NOMEM);
    EXPECT_EQ(Counted::alive, 0) << "a failed load leaves no object behind";
    EXPECT_EQ(FakeKit::Current().user, nullptr);

    Counted::load_result = 0;
    EXPECT_EQ(Send(instances, PIXMSG_DRVLOADED), 7);
    // With the pointer gone the next load makes a new object, and the first is now known to the
    // registry alone.
    FakeKit::Current().user = nullptr;  // a second instance of the filter
    EXPECT_EQ(Send(instances, PIXMSG_DRVLOADED), 7);
    EXPECT_EQ(Counted::alive, 2);
    EXPECT_EQ(Send(instances, PIXMSG_DRVDATA), 7) << "messages without a handler pass on";
  }
  EXPECT_EQ(Counted::alive, 0) << "objects never ended are freed with the registry";
}

}  // namespace
}  // namespace vd::filters
