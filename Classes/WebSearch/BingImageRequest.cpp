/*
 * Sets up the picture search, with its filters sent as "Image.Filters".
 */
#include "Classes/WebSearch/BingImageRequest.h"

BingImageRequest::BingImageRequest()
    : BingPagedRequest("Image", { { "filters", "Filters" } })
{
}
