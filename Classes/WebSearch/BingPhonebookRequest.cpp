/*
 * Phone book search: hands its paged base the source name and two key–name pairs.
 */
#include "Classes/WebSearch/BingPhonebookRequest.h"

BingPhonebookRequest::BingPhonebookRequest()
    : BingPagedRequest("Phonebook", { { "fileType", "FileType" }, { "sortBy", "SortBy" } })
{
}
