#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

class VKSQLDatabase;

// Brings Documents/PhotoLibrary to a state the photo database can run its statements on: a new
// file gets the tables and the default tags; a sane one is copied to the backup and migrated to
// the current columns; a damaged one is replaced by the backup or rebuilt from the media folders.
// A file held by another process is busy, not damaged, and is left alone.
class PhotoLibraryOpener {
public:
    static std::filesystem::path databasePath();
    static std::filesystem::path backupPath();

    // The open connection with its statement cache on, or null when the file could not be
    // opened, restored or rebuilt, or is busy.
    static std::unique_ptr<VKSQLDatabase> open();

private:
    PhotoLibraryOpener() = default;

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

    std::unique_ptr<VKSQLDatabase> mDataBase_;
};
