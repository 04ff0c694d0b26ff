/*
 * Wraps one SQLite connection: it opens the file, prepares statements (optionally reusing them
 * from a cache keyed by their text), binds values to their parameters and hands each statement to
 * a result set that steps it. Every prepare, bind and step records SQLite's result code and an
 * error flag, and result sets update both through recordStep, so hadError and lastErrorMessage
 * describe the latest of these. A cached statement is marked in use while a result set holds it,
 * so the cache never gives one statement to two readers at once. Transactions are plain statements
 * run through executeUpdate.
 */
#include "Classes/Model/Database/VKSQLDatabase.h"

#include "Classes/Model/Database/VKSQLResultSet.h"

#include <sqlite3.h>

#include <cmath>

using platform::Value;

VKSQLDatabase::Statement::~Statement()
{
    // The statement is finalised only when its last owner, the cache or a result set, lets go of
    // it.
    sqlite3_finalize(handle);
}

VKSQLDatabase::VKSQLDatabase(std::filesystem::path path)
    : path_(std::move(path))
{
}

VKSQLDatabase::~VKSQLDatabase()
{
    close();
}

bool VKSQLDatabase::open()
{
    // A second call keeps the open connection and succeeds.
    if (handle_)
        return true;
    // Full-mutex mode makes SQLite serialise its own use of the connection.
    int result = sqlite3_open_v2(
        path_.c_str(), &handle_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    lastResult_ = result;
    hadError_ = result != SQLITE_OK;
    if (hadError_) {
        // SQLite may hand back a connection even when opening fails; it is closed here so a failed
        // open leaves no handle, and lastErrorMessage then reads the stored code.
        sqlite3_close_v2(handle_);
        handle_ = nullptr;
    }
    return !hadError_;
}

void VKSQLDatabase::finalizeCache()
{
    cache_.clear();
}

void VKSQLDatabase::close()
{
    // The cache goes first so its idle statements are finalised before the connection closes.
    finalizeCache();
    // A result set still alive keeps its statement; SQLite then closes once that one is finalised.
    sqlite3_close_v2(handle_);
    handle_ = nullptr;
}

bool VKSQLDatabase::beginTransaction()
{
    return executeUpdate("BEGIN EXCLUSIVE TRANSACTION;");
}

bool VKSQLDatabase::commit()
{
    return executeUpdate("COMMIT TRANSACTION;");
}

bool VKSQLDatabase::rollback()
{
    return executeUpdate("ROLLBACK TRANSACTION;");
}

bool VKSQLDatabase::inTransaction(const std::function<bool()>& body)
{
    // When BEGIN fails the body does not run and nothing is rolled back.
    if (!beginTransaction())
        return false;
    // A false body skips the commit; a false body and a failed commit both end in a rollback.
    if (body() && commit())
        return true;
    rollback();
    return false;
}

void VKSQLDatabase::setShouldCacheStatements(bool cache)
{
    cacheStatements_ = cache;
    if (!cache)
        finalizeCache();
}

void VKSQLDatabase::setBusyTimeout(double seconds)
{
    // Applies only to an open connection; a call made before open has no effect. Seconds become
    // milliseconds, e.g. 2.5 gives 2500.
    if (handle_)
        sqlite3_busy_timeout(handle_, static_cast<int>(std::lround(seconds * 1000)));
}

bool VKSQLDatabase::failedBecauseBusy() const
{
    // Masking keeps the primary code of an extended one, e.g. 5 | (2 << 8) = 517 becomes 5,
    // SQLITE_BUSY.
    int primary = lastResult_ & 0xFF;
    return hadError_ && (primary == SQLITE_BUSY || primary == SQLITE_LOCKED);
}

std::string VKSQLDatabase::lastErrorMessage() const
{
    // Once closed, or after a failed open, the text comes from the stored code rather than from
    // the connection.
    return handle_ ? sqlite3_errmsg(handle_) : sqlite3_errstr(lastResult_);
}

std::shared_ptr<VKSQLDatabase::Statement> VKSQLDatabase::prepare(std::string_view sql)
{
    // The failure is set first so every early return leaves hadError true; a missing connection
    // reads as misuse.
    hadError_ = true;
    lastResult_ = SQLITE_MISUSE;
    if (!handle_)
        return nullptr;
    if (cacheStatements_) {
        // The map's transparent comparator finds the entry by the view without building a string.
        auto cached = cache_.find(sql);
        // A statement that a result set is still stepping is not reused; a fresh one is prepared
        // instead.
        if (cached != cache_.end() && !cached->second->inUse) {
            // Reset rewinds it and clearing the bindings drops the last run's values, so it starts
            // as if newly prepared.
            sqlite3_reset(cached->second->handle);
            sqlite3_clear_bindings(cached->second->handle);
            hadError_ = false;
            return cached->second;
        }
    }
    sqlite3_stmt* handle = nullptr;
    lastResult_ = sqlite3_prepare_v2(handle_, sql.data(), static_cast<int>(sql.size()), &handle, nullptr);
    if (lastResult_ != SQLITE_OK || !handle) {
        sqlite3_finalize(handle);
        return nullptr;
    }
    hadError_ = false;
    auto statement = std::make_shared<Statement>(handle);
    // A statement already stepping under the same text stays out of the cache's way.
    if (cacheStatements_ && !cache_.contains(sql))
        cache_.emplace(std::string(sql), statement);
    return statement;
}

bool VKSQLDatabase::bind(sqlite3_stmt* statement, const std::vector<Value>& arguments)
{
    // The argument count must equal the statement's parameter count, e.g. two values for "WHERE a
    // = ? AND b = ?"; otherwise nothing is bound and the error is SQLITE_RANGE.
    if (static_cast<int>(arguments.size()) != sqlite3_bind_parameter_count(statement)) {
        lastResult_ = SQLITE_RANGE;
        hadError_ = true;
        return false;
    }
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const Value& argument = arguments[i];
        // SQLite numbers parameters from 1.
        int index = static_cast<int>(i) + 1;
        int result = SQLITE_OK;
        switch (argument.type()) {
        case Value::Type::Float:
        case Value::Type::Double:
            result = sqlite3_bind_double(statement, index, argument.doubleValue());
            break;
        case Value::Type::String:
            // SQLITE_TRANSIENT makes SQLite copy the bytes, so the value need not outlive the
            // call.
            result = sqlite3_bind_text64(
                statement, index, argument.string()->data(), argument.string()->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        case Value::Type::Data:
            result = sqlite3_bind_blob64(
                statement, index, argument.data()->data(), argument.data()->size(), SQLITE_TRANSIENT);
            break;
        case Value::Type::Null:
            result = sqlite3_bind_null(statement, index);
            break;
        default:
            // The remaining numeric types, integers and bool, go in as 64-bit integers; anything
            // else is a type mismatch.
            if (!argument.isNumber()) {
                result = SQLITE_MISMATCH;
                break;
            }
            result = sqlite3_bind_int64(statement, index, argument.longValue());
            break;
        }
        // Binding stops at the first failure; values bound before it stay until prepare clears
        // them on reuse.
        if (result != SQLITE_OK) {
            lastResult_ = result;
            hadError_ = true;
            return false;
        }
    }
    return true;
}

void VKSQLDatabase::recordStep(int result)
{
    lastResult_ = result;
    // A row and the end of the rows both count as success.
    hadError_ = result != SQLITE_ROW && result != SQLITE_DONE;
}

bool VKSQLDatabase::executeUpdate(std::string_view sql, const std::vector<Value>& arguments)
{
    auto results = executeQuery(sql, arguments);
    if (!results)
        return false;
    // Steps until the statement ends or fails; the flag set by the last step tells which. The
    // result set is destroyed on return, which frees the statement for the cache.
    while (results->next()) { }
    return !hadError_;
}

std::unique_ptr<VKSQLResultSet> VKSQLDatabase::executeQuery(std::string_view sql, const std::vector<Value>& arguments)
{
    auto statement = prepare(sql);
    // When binding fails the statement is dropped here without having been marked in use, so the
    // cache can hand it out again.
    if (!statement || !bind(statement->handle, arguments))
        return nullptr;
    // The result set takes the statement and marks it in use.
    return std::make_unique<VKSQLResultSet>(*this, std::move(statement));
}
