/*
 * Web search: hands its paged base the source name and two key–name pairs.
 */
#include "Classes/WebSearch/BingWebRequest.h"

BingWebRequest::BingWebRequest()
    : BingPagedRequest("Web", { { "fileType", "FileType" }, { "webOptions", "Options" } })
{
}
