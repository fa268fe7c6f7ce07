/*
 * Tests small containers and memory helpers: a pooled point wrapper backed by ObjectMemoryPool,
 * the pool on its own, a LinkedList that holds references, a bounds-checked Array2d, and shuffle.
 * Item is a reference-counted value that can report its destruction through a bool pointer, so the
 * list tests can see when the last holder lets go. The wrapper test calls preInitMemory before it
 * reads the pool's counts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/Array2d.h"
#include "core/LinkedList.h"
#include "core/ObjectMemoryPool.h"
#include "core/Shuffle.h"
#include "core/VectorWrapper.h"

namespace {

class Item : public Ref {
public:
    // destroyed may be null, in which case destruction goes unreported.
    explicit Item(int v, bool* destroyed = nullptr) : value(v), destroyed_(destroyed) {}
    ~Item() override {
        if (destroyed_) *destroyed_ = true;
    }
    int value;

private:
    bool* destroyed_;
};

TEST(VectorWrapper, ReleasedWrapperIsReusedAndPoolGrowsByThousand) {
    VectorWrapper::preInitMemory();
    ObjectMemoryPool& pool = VectorWrapper::pool();
    ASSERT_GE(pool.madeCount(), 10000u);
    // A wrapper nobody holds goes back at once; the next wrap hands out the same one.
    VectorWrapper* first = VectorWrapper::wrap(cpv(1, 2)).get();
    auto again = VectorWrapper::wrap(cpv(3, 4));
    EXPECT_EQ(again.get(), first);
    EXPECT_EQ(again->v().x, 3);
    EXPECT_EQ(again->retainCount(), 1u);
    again.reset();

    // Holding every free wrapper and one more makes exactly one growth step.
    size_t made = pool.madeCount();
    size_t free = pool.freeCount();
    std::vector<RefPtr<VectorWrapper>> held;
    for (size_t i = 0; i < free; ++i) held.push_back(VectorWrapper::wrap(cpv(double(i), 0)));
    EXPECT_EQ(pool.freeCount(), 0u);
    EXPECT_EQ(pool.madeCount(), made);
    held.push_back(VectorWrapper::wrap(cpv(-1, -1)));
    EXPECT_EQ(pool.madeCount(), made + 1000);
    EXPECT_EQ(pool.freeCount(), 999u);
    // Points stay distinct while held.
    EXPECT_EQ(held[5]->v().x, 5);
    EXPECT_EQ(held.back()->v().x, -1);
    held.clear();
    // With every wrapper returned, the free count equals everything made.
    EXPECT_EQ(pool.freeCount(), made + 1000);
}

TEST(VectorWrapper, SharedUpdatesOrderAndArchivePrecision) {
    auto w = VectorWrapper::wrap(cpv(1, 1));
    RefPtr<VectorWrapper> other = w;  // a second holder
    w->unsafeSetV(cpv(7, 8));
    EXPECT_EQ(other->v().y, 8);
    EXPECT_EQ(other->findPos().x, 7);
    auto a = VectorWrapper::wrap(cpv(1, 0)), b = VectorWrapper::wrap(cpv(2, 0));
    EXPECT_EQ(a->sortByX(*b), -1);
    EXPECT_EQ(b->sortByX(*a), 1);
    EXPECT_EQ(a->sortByX(*a), 0);
    auto p = VectorWrapper::wrap(cpv(0.1, 0.2));
    // The archived coordinates go through float, so 0.1 comes back as double(0.1f), not 0.1.
    auto back = VectorWrapper::fromArchived(p->archivedX(), p->archivedY());
    EXPECT_EQ(back->v().x, double(0.1f));
    EXPECT_EQ(back->v().y, double(0.2f));
    EXPECT_NE(back->v().x, 0.1);

    // Through a keyed archive and back.
    std::vector<uint8_t> data = KeyedArchive::archivedDataWithRootObject(ArchiveObject::encode(*p));
    ArchiveRef top = KeyedArchive::unarchiveTopWithData(data.data(), data.size());
    ASSERT_TRUE(top);
    ArchiveRef root = KeyedDecoder(top).decodeObjectForKey("root");
    ASSERT_TRUE(root);
    KeyedDecoder decoder(root);
    EXPECT_EQ(decoder.className(), "VectorWrapper");
    auto read = VectorWrapper::initWithCoder(decoder);
    EXPECT_EQ(read->v().x, double(0.1f));
    EXPECT_EQ(read->v().y, double(0.2f));
}

TEST(ObjectMemoryPool, HandsOutLastFreeAndGrowsOnlyWhenEmpty) {
    // From the checks below: 3 blocks made at the start, 2 more when empty, and addresses that are
    // multiples of 8.
    ObjectMemoryPool pool(24, 8, 3, 2);
    EXPECT_EQ(pool.freeCount(), 3u);
    void* a = pool.objectFromPool();
    void* b = pool.objectFromPool();
    void* c = pool.objectFromPool();
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    EXPECT_EQ(pool.madeCount(), 3u);
    void* d = pool.objectFromPool();  // grows by 2
    EXPECT_EQ(pool.madeCount(), 5u);
    EXPECT_EQ(pool.freeCount(), 1u);
    pool.markFree(b);
    EXPECT_EQ(pool.objectFromPool(), b);  // the last freed comes out first
    for (void* p : {a, c, d}) pool.markFree(p);
    // Trace: 5 made, d leaves 1 free, b freed then taken again, then a, c and d freed gives 4; b
    // is still out.
    EXPECT_EQ(pool.freeCount(), 4u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 8, 0u);

    // With no growth, the pool hands out one block and then null; zero blocks with negative growth
    // never hands one out.
    ObjectMemoryPool fixed(16, 8, 1, 0);
    EXPECT_NE(fixed.objectFromPool(), nullptr);
    EXPECT_EQ(fixed.objectFromPool(), nullptr);  // empty and cannot grow
    ObjectMemoryPool none(16, 8, 0, -5);
    EXPECT_EQ(none.objectFromPool(), nullptr);
}

TEST(LinkedList, EndsCountAndIdentity) {
    LinkedList<Item> list;
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.removeFirst(), nullptr);
    EXPECT_EQ(list.removeLast(), nullptr);
    EXPECT_EQ(list.each().nextObject(), nullptr);

    auto one = makeRef<Item>(1), two = makeRef<Item>(2), twin = makeRef<Item>(2);
    list.addLast(one);
    auto got = list.removeFirst();
    EXPECT_EQ(got, one);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.firstObj(), nullptr);
    EXPECT_EQ(list.lastObj(), nullptr);

    list.addLast(two);
    list.addFirst(one);
    list.addLast(two);  // held twice
    list.addLast(one);
    EXPECT_EQ(list.count(), 4);
    // contains and removeItem go by identity, so twin, with an equal value, is not found or
    // removed.
    EXPECT_FALSE(list.contains(twin));  // equal value, other object
    list.removeItem(twin);
    EXPECT_EQ(list.count(), 4);
    // The list is one, two, two, one; only the first two goes, leaving 1, 2, 1.
    list.removeItem(two);  // only the first of the two
    std::vector<int> order;
    auto it = list.each();
    while (Item* i = it.nextObject()) order.push_back(i->value);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 1}));
    EXPECT_EQ(list.firstElement()->next()->data(), two.get());
    EXPECT_EQ(list.LastElement()->prev()->data(), two.get());

    EXPECT_EQ(list.removeLast(), one);
    EXPECT_EQ(list.lastObj(), two.get());
    EXPECT_EQ(list.removeListElement(list.firstElement()), one);
    EXPECT_EQ(list.firstObj(), two.get());
    EXPECT_EQ(list.count(), 1);

    // setOnly replaces all contents with the single object.
    list.setOnly(twin);
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(list.firstObj(), twin.get());
    EXPECT_EQ(list.lastObj(), twin.get());
    list.clear();
    EXPECT_TRUE(list.empty());
}

TEST(LinkedList, HoldsObjectsAndRefusesForeignElements) {
    bool destroyed = false;
    LinkedList<Item> a, b;
    a.addLast(makeRef<Item>(1, &destroyed));
    EXPECT_FALSE(destroyed);
    b.addLast(makeRef<Item>(2));
    // An element from list b is refused: a returns null and neither count changes.
    EXPECT_EQ(a.removeListElement(b.firstElement()), nullptr);
    EXPECT_EQ(b.count(), 1);
    EXPECT_EQ(a.count(), 1);
    // setOnly with the list's own only object keeps it alive.
    a.setOnly(a.firstObj());
    EXPECT_FALSE(destroyed);
    a.clear();
    EXPECT_TRUE(destroyed);
    // A very long list is freed without running out of stack.
    {
        LinkedList<Item> longList;
        for (int i = 0; i < 300000; ++i) longList.addLast(makeRef<Item>(i));
        EXPECT_EQ(longList.count(), 300000);
    }
}

TEST(Array2d, SlotsAndBounds) {
    // Width 3, height 2. Index (2,1) = 1 × 3 + 2 = 5, the last of 6 slots.
    Array2d<Item> grid(3, 2);
    EXPECT_EQ(grid.count(), 6);
    EXPECT_EQ(grid.indexWithX(2, 1), 5);
    auto item = makeRef<Item>(9);
    grid.setObject(item, 2, 1);
    EXPECT_EQ(grid.objectAtX(2, 1), item.get());
    EXPECT_EQ(grid.objectAtX(0, 0), nullptr);
    grid.setObject(nullptr, 2, 1);
    EXPECT_EQ(grid.objectAtX(2, 1), nullptr);
    // Outside the grid: read as null, not written.
    for (auto [x, y] : std::vector<std::pair<int, int>>{{3, 0}, {0, 2}, {-1, 0}, {0, -1}, {100000, 100000}}) {
        // Writes outside the grid are dropped and reads answer null.
        grid.setObject(item, x, y);
        EXPECT_EQ(grid.objectAtX(x, y), nullptr);
    }
    // A larger width does not resize the grid, and cannot reach past it.
    grid.setWidth(50);
    EXPECT_EQ(grid.width(), 50);
    // (40,1) would be slot 1 × 50 + 40 = 90, past the 6 slots, so it reads null.
    EXPECT_EQ(grid.objectAtX(40, 1), nullptr);
    grid.setObject(item, 1, 1);
    EXPECT_EQ(grid.objectAtX(1, 1), item.get());
    // A negative width gives no slots.
    Array2d<Item> empty(-2, 5);
    EXPECT_EQ(empty.count(), 0);
    EXPECT_EQ(empty.objectAtX(0, 0), nullptr);
}

TEST(Shuffle, KeepsTheElements) {
    std::vector<int> none;
    shuffle(none);
    EXPECT_TRUE(none.empty());
    std::vector<int> v(100);
    for (int i = 0; i < 100; ++i) v[i] = i;
    // shuffle only reorders, so the sorted copy is 0..99 again.
    shuffle(v);
    std::vector<int> sorted = v;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 100; ++i) EXPECT_EQ(sorted[i], i);
}

}  // namespace
