#pragma once

#include "Platform/Foundation/Singletons.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

namespace platform {

// The record of every panel of one kind shown since the last reset (alerts, action sheets), so
// that tests and the simulator can find the ones on the screen and press their buttons.
template <typename Shown> class ShownRecord {
public:
    static void add(std::shared_ptr<Shown> shown) { items().push_back(std::move(shown)); }
    static std::vector<std::shared_ptr<Shown>> all() { return items(); }
    static std::vector<std::shared_ptr<Shown>> visible()
    {
        std::vector<std::shared_ptr<Shown>> result;
        std::copy_if(items().begin(), items().end(), std::back_inserter(result),
            [](const auto& shown) { return shown->isVisible(); });
        return result;
    }
    static void reset() { items().clear(); }

private:
    static std::vector<std::shared_ptr<Shown>>& items()
    {
        static std::vector<std::shared_ptr<Shown>> record = [] {
            Singletons::registerReset(&ShownRecord::reset);
            return std::vector<std::shared_ptr<Shown>>();
        }();
        return record;
    }
};

}
