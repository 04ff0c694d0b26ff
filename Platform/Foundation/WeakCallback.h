#pragma once

#include <memory>
#include <type_traits>
#include <utility>

namespace platform {

// A callback that calls the method on the object while the object lives, and does nothing after.
// Controls, bar items and observers keep their screen only weakly, so a screen that owns them is
// never kept alive by them. The callback takes whatever its caller passes; a method without
// parameters ignores it.
template <typename Object, typename Method> auto weakCallback(const std::shared_ptr<Object>& object, Method method)
{
    return [weak = std::weak_ptr<Object>(object), method](auto&&... arguments) {
        auto strong = weak.lock();
        if (!strong)
            return;
        if constexpr (std::is_invocable_v<Method, Object&, decltype(arguments)...>)
            ((*strong).*method)(std::forward<decltype(arguments)>(arguments)...);
        else
            ((*strong).*method)();
    };
}

}
