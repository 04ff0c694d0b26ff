#include "Classes/Share/NXShareServices.h"

#include <array>
#include <mutex>

namespace {

// Until an account is wired in, a service only remembers whether it is ticked.
NXShareServiceAccess unwiredAccess()
{
    auto ticked = std::make_shared<bool>(false);
    return {
        [ticked] { return *ticked; },
        [ticked](bool value) { *ticked = value; },
        [] { return false; },
        [](std::int64_t, std::vector<std::string>) { return std::shared_ptr<NXUploadOperation>(); },
        {},
        {},
    };
}

NXShareServiceAccess accountAccess(NXUploadService)
{
    return unwiredAccess();
}

std::array<NXShareServiceAccess, 4>& table()
{
    static std::array<NXShareServiceAccess, 4> services = [] {
        std::array<NXShareServiceAccess, 4> made;
        for (auto service : NXUploadServicesInOrder)
            made[service] = accountAccess(service);
        return made;
    }();
    return services;
}

}

NXShareServiceAccess& NXShareServices::access(NXUploadService service)
{
    return table()[service];
}

void NXShareServices::reset()
{
    for (auto service : NXUploadServicesInOrder)
        table()[service] = accountAccess(service);
}
