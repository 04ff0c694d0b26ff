#include "Classes/ImageEdit/EditedPhotoFiles.h"

#include "Classes/Model/VKPhoto.h"
#include "Platform/Foundation/FileManager.h"

EditedPhotoFiles::EditedPhotoFiles(VKPhoto& photo)
    : photo_(photo)
{
}

bool EditedPhotoFiles::write(
    const platform::Image& full, const platform::Image& medium, const platform::Image& thumbnail)
{
    keep(photo_.getMediumImagePath());
    keep(photo_.getAbsouluteThumbnailPath());
    if (photo_.saveMediumImage(medium) && photo_.saveThumbImage(thumbnail) && photo_.saveOriginalImage(full))
        return true;
    putBack();
    return false;
}

void EditedPhotoFiles::keep(const std::filesystem::path& path)
{
    kept_.push_back({ path, platform::FileManager::readFile(path) });
}

void EditedPhotoFiles::putBack()
{
    for (const Kept& file : kept_) {
        // A file that did not exist before goes again; a failed restore leaves the new file, which
        // is whole, since every write is atomic.
        if (file.bytes)
            (void)platform::FileManager::writeAtomically(file.path, *file.bytes);
        else
            platform::FileManager::removeItem(file.path);
    }
}
