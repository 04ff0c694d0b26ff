#include "Clients/GDataServiceTicket.h"

#include "Clients/GDataCall.h"

void GDataServiceTicket::cancel()
{
    cancelled_ = true;
    if (auto call = std::move(call_))
        call->cancel();
}
