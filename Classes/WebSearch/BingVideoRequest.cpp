/*
 * Video search: hands its paged base the source name and two key–name pairs.
 */
#include "Classes/WebSearch/BingVideoRequest.h"

BingVideoRequest::BingVideoRequest()
    : BingPagedRequest("Video", { { "filters", "Filters" }, { "sortBy", "SortBy" } })
{
}
