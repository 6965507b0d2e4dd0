/*
 * Checks the object pool: it fills itself with inactive copies of a prefab, hands out idle ones
 * and takes a copy back when it is deactivated. Each test builds a pool on a scene object, asks
 * for copies with GetObj and compares the result with the pool's own list, _myObjects. The
 * headless backend supplies the frame in which destroyed objects go away.
 */
#include <gtest/gtest.h>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/Engine.h"
#include "engine/scene/Scene.h"
#include "services/Pool.h"

namespace rieles {
namespace {

// The counter is shared by all copies and tests, so a test that reads it sets it to zero first.
struct Bala : Component {
    static inline int awakes = 0;
    void Awake() override { ++awakes; }
};

class PoolTest : public ::testing::Test {
protected:
    // The backend is built on the engine, so the engine must be declared before it.
    Engine engine;
    HeadlessBackend headless{engine};
    Prefab bala{"Bala", [](GameObject& go) { go.AddComponent<Bala>(); }};

    // With no parent the pool makes its own holder, named after the prefab: "Padre de Bala".
    Pool* MakePool(int size, bool grow, Transform* parent = nullptr) {
        return GameObject::Create("pool")->AddComponent<Pool>(bala, size, grow, parent);
    }
};

TEST_F(PoolTest, MakesInactiveCopiesUnderItsOwnHolder) {
    Bala::awakes = 0;
    Pool* pool = MakePool(3, true);
    GameObject* holder = GameObject::Find("Padre de Bala");
    ASSERT_NE(holder, nullptr);
    ASSERT_EQ(pool->_myObjects.size(), 3u);
    for (const auto& obj : pool->_myObjects) {
        EXPECT_FALSE(obj->ActiveSelf());
        EXPECT_EQ(obj->transform().Parent(), &holder->transform());
        EXPECT_EQ(obj->name(), "Bala");
    }
    EXPECT_EQ(Bala::awakes, 0) << "pooled copies sleep until handed out";
}

TEST_F(PoolTest, HandsOutIdleCopiesThenGrowsOrRefuses) {
    struct Case {
        const char* name;
        int startSize;
        bool canGrow;
        int requests;
        int handedOut;  // requests that got an object
        std::size_t pooled;
    };
    const Case cases[] = {
        {"fixed pool runs dry on the fourth request", 3, false, 4, 3, 3},
        {"growing pool makes one more", 3, true, 4, 4, 4},
        {"empty growing pool", 0, true, 2, 2, 2},
        {"empty fixed pool", 0, false, 1, 0, 0},
    };
    for (const Case& c : cases) {
        Pool* pool = MakePool(c.startSize, c.canGrow);
        // The copies stay active during the loop, so none becomes idle again. With 3 copies the
        // fourth request gets null from a fixed pool and a new copy from a growing one.
        std::vector<GameObject*> got;
        for (int i = 0; i < c.requests; ++i)
            if (GameObject* go = pool->GetObj()) got.push_back(go);
        EXPECT_EQ(static_cast<int>(got.size()), c.handedOut) << c.name;
        EXPECT_EQ(pool->_myObjects.size(), c.pooled) << c.name;
        for (GameObject* go : got) EXPECT_TRUE(go->ActiveInHierarchy()) << c.name;
        // Sorting puts equal pointers side by side, where adjacent_find can see them.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(std::adjacent_find(got.begin(), got.end()), got.end()) << c.name << ": one copy handed out twice";
    }
}

TEST_F(PoolTest, DeactivatedCopyIsReused) {
    Pool* pool = MakePool(1, false);
    GameObject* first = pool->GetObj();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(pool->GetObj(), nullptr);
    first->SetActive(false);
    EXPECT_EQ(pool->GetObj(), first);
}

TEST_F(PoolTest, CopyDestroyedFromOutsideLeavesThePool) {
    Pool* pool = MakePool(2, false);
    GameObject* a = pool->GetObj();
    Destroy(a);
    headless.RunFrame();
    EXPECT_EQ(pool->_myObjects.size(), 2u);
    GameObject* b = pool->GetObj();
    ASSERT_NE(b, nullptr);
    // The destroyed copy's entry stays through the frame and is dropped by the next GetObj, which
    // takes the list from 2 to 1.
    EXPECT_EQ(pool->_myObjects.size(), 1u);
    EXPECT_EQ(pool->GetObj(), nullptr);
}

TEST_F(PoolTest, UsesTheGivenParent) {
    GameObject* holder = GameObject::Create("mine");
    Pool* pool = MakePool(1, false, &holder->transform());
    EXPECT_EQ(GameObject::Find("Padre de Bala"), nullptr);
    EXPECT_EQ(pool->GetObj()->transform().Parent(), &holder->transform());
}

}  // namespace
}  // namespace rieles
