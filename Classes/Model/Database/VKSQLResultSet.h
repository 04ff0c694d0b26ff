#pragma once

#include "Classes/Model/Database/VKSQLDatabase.h"
#include "Platform/Foundation/Data.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// The rows of one query, read one at a time. Columns are read by index from the current row.
// The database it came from must outlive it.
class VKSQLResultSet {
public:
    VKSQLResultSet(VKSQLDatabase& database, std::shared_ptr<VKSQLDatabase::Statement> statement);
    ~VKSQLResultSet();
    VKSQLResultSet(const VKSQLResultSet&) = delete;
    VKSQLResultSet& operator=(const VKSQLResultSet&) = delete;

    // Steps to the next row; false at the end or on an error (the database's error flag says which).
    bool next();
    void close();
    // Runs the same statement again from its start with a new value for its one parameter, so
    // that a loop over many ids prepares, looks up and allocates nothing per id; false when the
    // value could not be bound.
    bool rerunWith(long long argument);

    int intForColumn(int index) const;
    long longForColumn(int index) const;
    long long longLongForColumn(int index) const;
    bool boolForColumn(int index) const;
    double doubleForColumn(int index) const;
    // Null for an SQL NULL.
    std::optional<std::string> stringForColumn(int index) const;
    std::optional<platform::Data> dataForColumn(int index) const;

private:
    VKSQLDatabase& database_;
    std::shared_ptr<VKSQLDatabase::Statement> statement_;
};
