#pragma once

#include "Platform/Foundation/Value.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
class VKSQLResultSet;

// The thin object layer over one SQLite connection. Statements take "?" parameters bound in
// order from values: any integer width or bool as an integer, float and double as a double,
// a string as text, data as a blob, null as NULL. Not thread-safe by itself: its one owner
// serialises every call.
class VKSQLDatabase {
public:
    // A prepared statement, shared by the cache and the one result set that is stepping it.
    struct Statement {
        explicit Statement(sqlite3_stmt* statement)
            : handle(statement)
        {
        }
        ~Statement();
        Statement(const Statement&) = delete;
        Statement& operator=(const Statement&) = delete;

        sqlite3_stmt* handle;
        bool inUse = false;
    };

    explicit VKSQLDatabase(std::filesystem::path path);
    ~VKSQLDatabase();
    VKSQLDatabase(const VKSQLDatabase&) = delete;
    VKSQLDatabase& operator=(const VKSQLDatabase&) = delete;

    // Opens (creating the file when missing); false when SQLite cannot open it.
    [[nodiscard]] bool open();
    void close();

    [[nodiscard]] bool beginTransaction();
    [[nodiscard]] bool commit();
    bool rollback();
    // Runs the body in one exclusive transaction; rolls back unless the body and the commit
    // both succeed.
    [[nodiscard]] bool inTransaction(const std::function<bool()>& body);

    // Runs a statement to its end; false when it could not be prepared, bound or run.
    [[nodiscard]] bool executeUpdate(std::string_view sql, const std::vector<platform::Value>& arguments = {});
    // Null when the statement could not be prepared or bound.
    std::unique_ptr<VKSQLResultSet> executeQuery(
        std::string_view sql, const std::vector<platform::Value>& arguments = {});

    // Reuses prepared statements by their text.
    void setShouldCacheStatements(bool cache);
    // How long a statement waits for another connection's lock before it fails.
    void setBusyTimeout(double seconds);

    // Whether the last statement (or its last step) failed, and SQLite's words for why.
    bool hadError() const { return hadError_; }
    // Whether the last failure was another connection holding the database.
    bool failedBecauseBusy() const;
    std::string lastErrorMessage() const;

private:
    friend class VKSQLResultSet;

    std::shared_ptr<Statement> prepare(std::string_view sql);
    bool bind(sqlite3_stmt* statement, const std::vector<platform::Value>& arguments);
    void recordStep(int result);
    void finalizeCache();

    std::filesystem::path path_;
    sqlite3* handle_ = nullptr;
    bool cacheStatements_ = false;
    bool hadError_ = false;
    int lastResult_ = 0;
    std::map<std::string, std::shared_ptr<Statement>, std::less<>> cache_;
};
