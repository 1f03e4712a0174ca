/*
 * Checks the containers through their public functions: order, growth, status codes for misuse,
 * and who frees what. Each test builds its own containers, so no state passes from one to another.
 * The pointer array is driven by the small int callbacks defined ahead of its test; its items live
 * on the heap and must go back through the destructor. The pointer list and the name table instead
 * point at locals of the test, which nothing may free.
 */
#include "folvex/cos/syntax/containers.h"

#include <gtest/gtest.h>

#include <string>

#include "folvex/cos/status.h"

namespace folvex {
namespace {

TEST(ObjQueue, HandsOutInPushOrderThenZero) {
  PdfObjQueue queue;
  PdfObjQueueInit(&queue);
  EXPECT_EQ(PdfObjQueuePush(&queue, 5), 0);
  EXPECT_EQ(PdfObjQueuePush(&queue, 7), 0);
  EXPECT_EQ(PdfObjQueueNext(&queue), 5);
  EXPECT_EQ(PdfObjQueueNext(&queue), 7);
  EXPECT_EQ(PdfObjQueueNext(&queue), 0);
  for (int i = 1; i <= 3000; ++i) ASSERT_EQ(PdfObjQueuePush(&queue, i), 0);  // grows past one block
  // The earlier read of the drained queue must not have moved the position, or this 1 would be
  // skipped.
  EXPECT_EQ(PdfObjQueueNext(&queue), 1);
  PdfObjQueueFree(&queue);
  // Freeing drops the 2999 numbers still waiting, and the queue can still be asked.
  EXPECT_EQ(PdfObjQueueNext(&queue), 0);
}

TEST(Stack, PopsInReverseAndRefusesMisuse) {
  PdfStack stack;
  ASSERT_EQ(PdfStackInit(&stack, kPdfStackObjId), 0);
  // Recognizable values, to show that a failed pop writes nothing.
  PdfObjRef top{99, 1, 1234, 1};
  EXPECT_EQ(PdfStackPop(&stack, &top), kPdfStackEmpty);
  EXPECT_EQ(top.number, 99);  // destination untouched
  for (int i = 1; i <= 6; ++i) {
    PdfObjRef r{i, 0, i * 10, 0};
    ASSERT_EQ(PdfStackPush(&stack, &r), 0);
  }
  for (int i = 6; i >= 1; --i) {
    ASSERT_EQ(PdfStackPop(&stack, &top), 0);
    EXPECT_EQ(top.number, i);
    EXPECT_EQ(top.offset, i * 10);
  }
  EXPECT_EQ(PdfStackPush(nullptr, &top), kPdfBadArgument);
  EXPECT_EQ(PdfStackPush(&stack, nullptr), kPdfBadArgument);
  PdfStack odd;
  // 7 is neither of the two known kinds; the refusal is checked at the push.
  PdfStackInit(&odd, 7);
  EXPECT_EQ(PdfStackPush(&odd, &top), kPdfStackBadKind);
  EXPECT_EQ(PdfStackFree(&stack), 0);
  // Freeing empties the stack but keeps its kind.
  EXPECT_EQ(stack.kind, kPdfStackObjId);
  EXPECT_EQ(stack.count(), 0);
}

int* NewInt(int v) { return new int(v); }
// Gets the address of the slot, so it can clear the pointer once the int is gone.
void DeleteInt(void** slot) {
  delete static_cast<int*>(*slot);
  *slot = nullptr;
}
// 1 means equal here, unlike strcmp, where 0 does.
int CompareInts(const void* a, const void* b) { return *static_cast<const int*>(a) == *static_cast<const int*>(b); }
int CopyInt(void** dst, const void* src) {
  if (*static_cast<const int*>(src) < 0) return 42;  // a copier that fails on negative items
  *dst = NewInt(*static_cast<const int*>(src));
  return 0;
}
int DoubleInt(void** out, const void* item, void*, void*) {
  *out = NewInt(2 * *static_cast<const int*>(item));
  return 0;
}

TEST(PtrArray, AppendCompareCopyMap) {
  std::unique_ptr<PdfPtrArray> a;
  EXPECT_EQ(PdfPtrArrayAppend(&a, nullptr), kPdfBadArgument);
  for (int i = 0; i < 150; ++i) ASSERT_EQ(PdfPtrArrayAppend(&a, NewInt(i)), 0);
  EXPECT_EQ(a->count, 150);

  std::unique_ptr<PdfPtrArray> b;
  ASSERT_EQ(PdfPtrArrayClone(&b, a.get(), CopyInt, DeleteInt), 0);
  // The clone holds ints of its own, so changing item 3 in b leaves a as it was and the next
  // comparison fails.
  EXPECT_EQ(PdfPtrArrayEqual(a.get(), b.get(), CompareInts), 1);
  *static_cast<int*>(b->items[3]) = -5;
  EXPECT_EQ(PdfPtrArrayEqual(a.get(), b.get(), CompareInts), 0);

  std::unique_ptr<PdfPtrArray> failed;
  // Item 3 is now -5, so CopyInt fails after three copies; its 42 comes back unchanged.
  EXPECT_EQ(PdfPtrArrayClone(&failed, b.get(), CopyInt, DeleteInt), 42);  // copies made so far are freed
  EXPECT_EQ(failed, nullptr);

  std::unique_ptr<PdfPtrArray> doubled;
  int ctx = 0;
  ASSERT_EQ(PdfPtrArrayMap(&doubled, a.get(), &ctx, &ctx, DoubleInt, DeleteInt), 0);
  EXPECT_EQ(*static_cast<int*>(doubled->items[149]), 298);
  // One null context is enough to be refused, even though DoubleInt uses neither.
  EXPECT_EQ(PdfPtrArrayMap(&doubled, a.get(), nullptr, &ctx, DoubleInt, DeleteInt), kPdfBadArgument);

  PdfPtrArray empty1;
  PdfPtrArray empty2;
  EXPECT_EQ(PdfPtrArrayEqual(&empty1, &empty2, CompareInts), 1);
  // A null array is not the same as an empty one.
  EXPECT_EQ(PdfPtrArrayEqual(nullptr, &empty1, CompareInts), 0);
  EXPECT_EQ(PdfPtrArrayEqual(nullptr, nullptr, CompareInts), 1);

  // Each array owns separate ints, so all three need the destructor; failed holds nothing.
  PdfPtrArrayDestroy(&a, DeleteInt);
  PdfPtrArrayDestroy(&b, DeleteInt);
  PdfPtrArrayDestroy(&doubled, DeleteInt);
  EXPECT_EQ(a, nullptr);
}

TEST(PtrList, CopiesPointersNotItemsAndNeverPastTheItems) {
  int a = 1, b = 2, c = 3;
  PdfPtrList source;
  source.items = {&a, &b, &c};
  source.count = 3;
  std::unique_ptr<PdfPtrList> copy;
  ASSERT_EQ(PdfPtrListCopy(&copy, &source), 0);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->count, 3);
  EXPECT_EQ(copy->items, source.items);  // the same item pointers, shared

  source.count = 7;  // a count larger than the items held
  ASSERT_EQ(PdfPtrListCopy(&copy, &source), 0);
  // The count is held between 0 and the number of items: 7 becomes 3, and -1 becomes 0.
  EXPECT_EQ(copy->count, 3);
  source.count = -1;
  ASSERT_EQ(PdfPtrListCopy(&copy, &source), 0);
  EXPECT_EQ(copy->count, 0);

  EXPECT_EQ(PdfPtrListCopy(&copy, nullptr), 0);
  // A null source is no error, but it does drop the copy held from before.
  EXPECT_EQ(copy, nullptr);
  EXPECT_EQ(PdfPtrListCopy(nullptr, &source), kPdfBadArgument);
}

TEST(ResTable, FindsEveryEntryInEverySpelling) {
  std::unique_ptr<PdfResTable> table;
  int f1 = 1, f2 = 2, ab = 3, late = 4, longName = 5;
  ASSERT_EQ(PdfResTableAdd(&table, &f2, "/F2"), 0);
  ASSERT_EQ(PdfResTableAdd(&table, &ab, "/A#20B"), 0);
  ASSERT_EQ(PdfResTableAdd(&table, &f1, "/F1"), 0);
  for (int i = 0; i < 120; ++i) ASSERT_EQ(PdfResTableAdd(&table, &f1, "/Im" + std::to_string(i)), 0);
  void* found = nullptr;
  EXPECT_EQ(PdfResTableFind(table.get(), "/F1", &found), 0);
  EXPECT_EQ(found, &f1);
  EXPECT_EQ(PdfResTableFind(table.get(), "F2", &found), 0);
  EXPECT_EQ(found, &f2);
  // #20 in the stored name is a space, so the unescaped spelling finds the same entry.
  EXPECT_EQ(PdfResTableFind(table.get(), "/A B", &found), 0);
  EXPECT_EQ(found, &ab);
  EXPECT_EQ(PdfResTableFind(table.get(), "/Missing", &found), 0);
  // Absence shows only in the null result; the status is still 0.
  EXPECT_EQ(found, nullptr);
  // An entry added after a lookup is still found.
  ASSERT_EQ(PdfResTableAdd(&table, &late, "/AAA"), 0);
  // /AAA belongs between /A B and /F1, so an ordered search that trusted the order from before the
  // append could miss it.
  EXPECT_EQ(PdfResTableFind(table.get(), "/AAA", &found), 0);
  EXPECT_EQ(found, &late);
  // An overlong name is cut to the entry's size, never written past it.
  const std::string huge = "/" + std::string(400, 'x');
  ASSERT_EQ(PdfResTableAdd(&table, &longName, huge), 0);
  // Looks up just the part of the name that is kept.
  EXPECT_EQ(PdfResTableFind(table.get(), huge.substr(0, limits::kResNameSize - 1), &found), 0);
  EXPECT_EQ(found, &longName);
  EXPECT_EQ(PdfResTableFind(nullptr, "/F1", &found), kPdfBadArgument);
  // A stored null record would look the same as a missing name in a lookup.
  EXPECT_EQ(PdfResTableAdd(&table, nullptr, "/X"), kPdfBadArgument);
}

}  // namespace
}  // namespace folvex
