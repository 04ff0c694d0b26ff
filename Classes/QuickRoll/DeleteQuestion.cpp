/*
 * Picks the delete prompt from the kinds of media found in the selection.
 */
#include "Classes/QuickRoll/DeleteQuestion.h"

#include "Classes/Model/VKMedia.h"
#include "Platform/Foundation/Bundle.h"

#include <algorithm>

std::string deleteQuestion(const std::vector<std::shared_ptr<VKMedia>>& media)
{
    const auto isVideo = [](const std::shared_ptr<VKMedia>& medium) { return medium && medium->isVideo(); };
    const bool anyVideo = std::ranges::any_of(media, isVideo);
    // Null entries count as photos. An empty list has neither a video nor a photo, so it falls
    // through to the photo question.
    const bool anyPhoto = !std::ranges::all_of(media, isVideo);
    if (anyVideo && anyPhoto)
        return platform::localizedString("Selected photo(s) and video(s) will be deleted from Vudod Uviz");
    if (anyVideo)
        return platform::localizedString("Selected video(s) will be deleted from Vudod Uviz");
    return platform::localizedString("Selected photo(s) will be deleted from Vudod Uviz");
}
