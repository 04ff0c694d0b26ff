#pragma once

#include "Platform/Graphics/Image.h"

#include <functional>
#include <optional>

class VKImageManager;
class VKPhoto;

// One save of the photo editor: the full-size photo at the size its resolution asks for (a crop
// keeps its size), through the effects and with the stamp when the photo carries them, and the
// medium picture that the thumbnail is made from, written as one change. Main thread, with the
// editor's GL context current.
class EditedPhotoSaver {
public:
    struct Edits {
        bool cropApplied = false;
        bool stampShown = false;
        // The editor's dirty level: 2 and 3 mean the pixels change.
        int dirtyLevel = 0;
    };

    EditedPhotoSaver(VKPhoto& photo, VKImageManager& manager);

    // `shown` answers the picture the editor shows. False, with the files as they were, when a
    // picture cannot be made or a file cannot be written.
    [[nodiscard]] bool save(const Edits& edits, const std::function<std::optional<platform::Image>()>& shown);
    // After a save that changed the pixels: the new medium picture, for the editor to work on.
    const std::optional<platform::Image>& editedMedium() const { return editedMedium_; }

private:
    std::optional<platform::Image> fullImage(const Edits& edits) const;

    VKPhoto& photo_;
    VKImageManager& manager_;
    std::optional<platform::Image> editedMedium_;
};
