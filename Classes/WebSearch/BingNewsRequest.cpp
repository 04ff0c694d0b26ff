/*
 * Sets up the news search, with parameters such as "News.SortBy".
 */
#include "Classes/WebSearch/BingNewsRequest.h"

BingNewsRequest::BingNewsRequest()
    : BingPagedRequest(
        "News", { { "category", "Category" }, { "locationOverride", "LocationOverride" }, { "sortBy", "SortBy" } })
{
}
