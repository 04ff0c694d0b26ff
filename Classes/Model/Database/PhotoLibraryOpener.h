#pragma once

#include "Platform/Graphics/Geometry.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

class MediaRecordMapping;
class VKSQLDatabase;

// The row a medium gets back from its folder: saved, its thumbnail marked written; the size is
// that of its medium image, (0, 0) when not known.
struct MediaFolderRow {
    std::int64_t mediaId = 0;
    bool video = false;
    bool locked = false;
    platform::Size size;
};

// Brings Documents/PhotoLibrary to a state the photo database can run its statements on: a new
// file gets the tables and the default tags; a sane one is copied to the backup and migrated to
// the current columns; a damaged one is replaced by the backup or rebuilt from the media folders.
// A file held by another process is busy, not damaged, and is left alone.
class PhotoLibraryOpener {
public:
    static std::filesystem::path databasePath();
    static std::filesystem::path backupPath();

    struct Opened {
        std::unique_ptr<VKSQLDatabase> database;
        // The rows the file held when its sanity was checked; 0 when it was not checked.
        std::int64_t rowCount = 0;
    };

    // The open connection with its statement cache on, or null when the file could not be
    // opened, restored or rebuilt, or is busy. A lost file is rebuilt from the mapping's folders.
    static Opened open(const MediaRecordMapping& mapping);

    [[nodiscard]] static bool insertFolderRow(VKSQLDatabase& database, const MediaFolderRow& row);

private:
    explicit PhotoLibraryOpener(const MediaRecordMapping& mapping);
    ~PhotoLibraryOpener();

    bool readDataBase();
    bool openConnection();
    bool isDataBaseSane();
    bool createBackUp();
    bool readFromBackUp();
    bool rebuildFromFolders();
    bool createTheTables();
    void handleCompatibility();
    bool migratePhotosTable(std::string_view copy);
    bool photosTableHasColumn(std::string_view column);
    bool restoreDeleteTrigger();

    const MediaRecordMapping& mapping_;
    std::unique_ptr<VKSQLDatabase> mDataBase_;
    std::int64_t rowCount_ = 0;
};
