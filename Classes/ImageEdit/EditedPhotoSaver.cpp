/*
 * Runs one save. fullImage picks the base picture. save then either writes it with the untouched
 * medium picture, or renders effects and stamp onto it and redraws the shown picture as the new
 * medium. EditedPhotoFiles writes all three files together, and editedMedium_ changes only after a
 * pixel-changing save has written them.
 */
#include "Classes/ImageEdit/EditedPhotoSaver.h"

#include "Classes/ImageEdit/EditedPhotoFiles.h"
#include "Classes/ImageEdit/EditedPhotoRendering.h"
#include "Classes/ImageEdit/EditedPictures.h"
#include "Classes/ImageEdit/VKImageManager.h"
#include "Classes/Model/VKPhoto.h"

EditedPhotoSaver::EditedPhotoSaver(VKPhoto& photo, VKImageManager& manager)
    : photo_(photo)
    , manager_(manager)
{
}

bool EditedPhotoSaver::save(const Edits& edits, const std::function<std::optional<platform::Image>()>& shown)
{
    auto full = fullImage(edits);
    if (!full)
        return false;
    EditedPhotoFiles files(photo_);
    // Without pixel changes the manager's original picture serves as both medium and thumbnail,
    // and editedMedium_ keeps its earlier value.
    if (edits.dirtyLevel != 2 && edits.dirtyLevel != 3) {
        const auto& medium = manager_.getOriginalImage();
        return medium && files.write(*full, *medium, *medium);
    }
    full = fullPictureWithEffects(*full, photo_, manager_);
    // The stamp is drawn after the effects, so the effects never alter it.
    if (full && edits.stampShown)
        full = EditedPhotoRendering::drawCopyrightOnImage(
            *full, EditedPhotoRendering::copyrightText(), EditedPhotoRendering::copyrightColor());
    const auto picture = shown();
    if (!full || !picture)
        return false;
    auto medium = EditedPhotoRendering::redrawAtPixelSize(
        *picture, static_cast<int>(manager_.getImageWidth()), static_cast<int>(manager_.getImageHeight()));
    if (!medium || !files.write(*full, *medium, *medium))
        return false;
    editedMedium_ = medium;
    return true;
}

std::optional<platform::Image> EditedPhotoSaver::fullImage(const Edits& edits) const
{
    // The in-memory picture a tool left, else the stored file.
    auto full = photo_.generateImage();
    if (!full)
        return std::nullopt;
    // A crop keeps its size; the effects are drawn on the upright picture.
    if (edits.cropApplied)
        return full->upright();
    return EditedPhotoRendering::resizeImageResolution(*full, photo_.getResolutionIndex());
}
