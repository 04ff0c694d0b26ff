#include "Support/MainLoop.h"

#include "Platform/Foundation/RunLoop.h"

namespace pelmo::test {

bool runMainUntil(const std::function<bool()>& predicate, double timeout)
{
    return platform::RunLoop::main().runUntil(predicate, timeout);
}

}
