/*
 * Sets up each database test with a fresh home whose media base folders sit under its Documents
 * folder, and gives helpers to run SQL through the command-line tool on the database file, build
 * photo and video records with a chosen id, and write files.
 */
#pragma once

#include "Classes/Model/Database/VKDatabaseInterface.h"
#include "Classes/Model/PhotoVideoMapping.h"
#include "Classes/Model/VKMediaBase.h"
#include "Classes/Model/VKPhoto.h"
#include "Classes/Model/VKVideo.h"
#include "Platform/Foundation/FileManager.h"
#include "SqliteCli.h"
#include "Support/TestHome.h"

#include <memory>

// A fresh home with the media base folders fixed under its Documents folder.
class DatabaseFixture : public HomeTest {
protected:
    void SetUp() override { VKMediaBase::setBaseFoldersUnderDocuments(home_.documents()); }

    static std::string sql(const std::string& statements)
    {
        // Passes the statements to the command-line tool against the database interface's path and
        // hands back what the tool returns.
        return SqliteCli::run(VKDatabaseInterface::databasePath(), statements);
    }

    static std::shared_ptr<VKPhoto> photo(std::int64_t mediaId, bool locked = false)
    {
        auto record = VKPhoto::initWithDataBase();
        record->setID(mediaId);
        record->setLocked(locked);
        return record;
    }

    static std::shared_ptr<VKVideo> video(std::int64_t mediaId, double duration, int orientation)
    {
        auto record = VKVideo::initWithDuration(duration);
        record->setID(mediaId);
        record->setMVideoOrientation(orientation);
        return record;
    }

    static void writeFile(const std::filesystem::path& path, std::string_view bytes)
    {
        // A failed ASSERT here returns only from this helper; the calling test keeps running
        // unless it checks HasFatalFailure.
        ASSERT_TRUE(platform::FileManager::writeAtomically(path, bytes));
    }
};
