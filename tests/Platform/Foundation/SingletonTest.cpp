/*
 * Checks platform::Singleton, a slot that makes its object on the first get and hands out the same
 * one afterwards. Concurrent first calls run the factory once. Singletons::resetAll ends the
 * slots' objects, latest first, and the next get makes a new one. reference() still gives a fresh
 * object after a reset, while the object behind an earlier reference stays alive. Service pushes
 * its name into a shared vector when destroyed, so each test reads teardown order from that
 * vector.
 */
#include "Platform/Foundation/Singleton.h"
#include "Platform/Foundation/Singletons.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// Its destructor writes into `ended`, so that vector has to outlive every Service made with it.
struct Service {
    explicit Service(std::string name, std::vector<std::string>& ended)
        : name(std::move(name))
        , ended(ended)
    {
    }
    ~Service() { ended.push_back(name); }

    std::string name;
    std::vector<std::string>& ended;
};

}

TEST(Singleton, IsMadeOnceEvenWhenManyThreadsAskFirst)
{
    platform::Singleton<Service> slot;
    std::vector<std::string> ended;
    std::atomic<int> made = 0;
    // One element per thread, and each thread writes only its own, so the vector needs no lock.
    std::vector<std::shared_ptr<Service>> seen(8);
    std::vector<std::thread> threads;
    for (auto& instance : seen) {
        threads.emplace_back([&] {
            instance = slot.get([&] {
                ++made;
                return std::make_shared<Service>("store", ended);
            });
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(made, 1);
    for (auto& instance : seen)
        EXPECT_EQ(instance, seen.front());
    // `ended` is declared after `slot` and so is destroyed first; dropping the threads' pointers
    // and resetting the slot here ends the Service while `ended` still exists.
    seen.clear();
    slot.reset();
}

TEST(Singleton, ResetAllTearsDownTheLatestFirstAndTheNextUseStartsFresh)
{
    std::vector<std::string> ended;
    platform::Singleton<Service> first, second;
    // The inner lambda copies `name`, so each factory keeps its own label after make returns.
    auto make = [&](const char* name) { return [&ended, name] { return std::make_shared<Service>(name, ended); }; };
    first.get(make("defaults"));
    second.get(make("store"));

    platform::Singletons::resetAll();
    // "store" was made second and is ended first.
    EXPECT_EQ(ended, (std::vector<std::string> { "store", "defaults" }));

    int madeAgain = 0;
    auto fresh = first.get([&] {
        ++madeAgain;
        return std::make_shared<Service>("defaults", ended);
    });
    EXPECT_EQ(madeAgain, 1);
    fresh.reset();
    platform::Singletons::resetAll();
}

TEST(Singleton, AReferenceStandInStartsFreshAfterAResetWhileOldReferencesStayGood)
{
    std::vector<std::string> ended;
    platform::Singleton<Service> slot;
    int made = 0;
    // `made` numbers the objects: the first call makes "microphone 1" and the call after the reset
    // makes "microphone 2".
    auto make = [&] { return std::make_shared<Service>("microphone " + std::to_string(++made), ended); };
    Service& before = slot.reference(make);
    EXPECT_EQ(&slot.reference(make), &before);

    platform::Singletons::resetAll();
    Service& after = slot.reference(make);
    EXPECT_EQ(after.name, "microphone 2");
    EXPECT_EQ(before.name, "microphone 1") << "kept for whoever still holds it";
    // No destructor ran, so resetAll did not end "microphone 1" even though the slot now hands out
    // a new object.
    EXPECT_TRUE(ended.empty());
}
