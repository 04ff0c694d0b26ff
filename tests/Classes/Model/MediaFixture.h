#pragma once

#include "Classes/Model/Database/VKDatabaseInterface.h"
#include "Classes/Model/VKDataSource.h"
#include "Classes/Model/VKMediaBase.h"
#include "Classes/Settings/VKDefaultSettings.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Graphics/BitmapContext.h"
#include "Platform/Services/Device.h"
#include "Support/ExternalTools.h"
#include "Support/TestHome.h"

#include <gtest/gtest.h>

#include <string>

// Makes the photo database refuse new rows while reading and changing the others as before, as a
// database the process may not write does (tests run as root, whom a 0444 file does not stop).
inline void refuseNewRows(bool refuse)
{
    const std::string statement = refuse
        ? "CREATE TRIGGER RefuseNewRows BEFORE INSERT ON Photos BEGIN SELECT RAISE(ABORT, 'read-only'); END;"
        : "DROP TRIGGER RefuseNewRows;";
    ASSERT_TRUE(pelmo::test::runProgram({ "sqlite3", VKDatabaseInterface::databasePath().string(), statement }));
}

// A fresh home as the application sets it up at launch: registered settings, the media base
// folders under Documents, a screen of scale 1. Outside tools read what lands on disk.
class MediaFixture : public HomeTest {
protected:
    void SetUp() override { launch(); }

    // What the next launch sees: the same home and files, nothing kept in memory.
    static void relaunch()
    {
        TestHome::simulateRestart();
        launch();
    }

    static void launch()
    {
        VKDefaultSettings::registerDefaults();
        VKMediaBase::setBaseFoldersUnderDocuments(platform::Paths::documentsDirectory());
    }

    static std::shared_ptr<VKDataSource> store() { return VKDataSource::sharedDataSource(); }

    // The sqlite3 tool's rows (a|b, one a line) for statements run on the photo database.
    static std::string sql(const std::string& statements)
    {
        return pelmo::test::runProgram({ "sqlite3", VKDatabaseInterface::databasePath().string(), statements })
            .value_or("<sqlite3 failed>");
    }

    // A Python (PIL) script's output, trimmed of its last line feed.
    static std::string python(const std::string& script, const std::vector<std::string>& arguments)
    {
        auto output = pelmo::test::runPython(script, arguments).value_or("<python failed>");
        if (!output.empty() && output.back() == '\n')
            output.pop_back();
        return output;
    }

    // A picture whose red grows to the right and green downward, with a dark disc off centre,
    // so that a wrong turn, mirror or crop shows while resampling differences stay small.
    static platform::Image photo(int width, int height)
    {
        auto context = platform::BitmapContext::create(width, height, platform::BitmapLayout::RGBXSkipLast);
        std::uint8_t* row = context->data();
        for (int y = 0; y < height; ++y, row += context->bytesPerRow()) {
            for (int x = 0; x < width; ++x) {
                row[x * 4] = static_cast<std::uint8_t>(x * 255 / std::max(1, width - 1));
                row[x * 4 + 1] = static_cast<std::uint8_t>(y * 255 / std::max(1, height - 1));
                row[x * 4 + 2] = 96;
            }
        }
        context->setFillColor({ 0.1, 0.1, 0.2, 1 });
        context->fillEllipseInRect({ width * 0.15, height * 0.2, width * 0.3, height * 0.3 });
        return *context->makeImage();
    }
};
