/*
 * Steps one prepared statement row by row and reads columns of the current row, reporting each
 * step's result to the owning database so that its error flag follows the reads. While a result
 * set holds its statement, the statement is marked in use; close, or destruction, rewinds it and
 * clears the mark so the database's cache can reuse it.
 */
#include "Classes/Model/Database/VKSQLResultSet.h"

#include <sqlite3.h>

VKSQLResultSet::VKSQLResultSet(VKSQLDatabase& database, std::shared_ptr<VKSQLDatabase::Statement> statement)
    : database_(database)
    , statement_(std::move(statement))
{
    statement_->inUse = true;
}

VKSQLResultSet::~VKSQLResultSet()
{
    close();
}

bool VKSQLResultSet::next()
{
    // After close, every further call answers false.
    if (!statement_)
        return false;
    int result = sqlite3_step(statement_->handle);
    database_.recordStep(result);
    return result == SQLITE_ROW;
}

void VKSQLResultSet::close()
{
    if (!statement_)
        return;
    // Reset ends the run so the statement is rewound before it is reused.
    sqlite3_reset(statement_->handle);
    statement_->inUse = false;
    statement_.reset();
}

bool VKSQLResultSet::rerunWith(long long argument)
{
    if (!statement_)
        return false;
    sqlite3_reset(statement_->handle);
    // Bindings survive a reset, so only parameter 1 changes; a successful bind is recorded as a
    // finished step, which clears the error flag.
    int result = sqlite3_bind_int64(statement_->handle, 1, argument);
    database_.recordStep(result == SQLITE_OK ? SQLITE_DONE : result);
    return result == SQLITE_OK;
}

int VKSQLResultSet::intForColumn(int index) const
{
    // Column readers need a current row: call them only after next answered true.
    return sqlite3_column_int(statement_->handle, index);
}

long VKSQLResultSet::longForColumn(int index) const
{
    return static_cast<long>(sqlite3_column_int64(statement_->handle, index));
}

long long VKSQLResultSet::longLongForColumn(int index) const
{
    return sqlite3_column_int64(statement_->handle, index);
}

bool VKSQLResultSet::boolForColumn(int index) const
{
    return sqlite3_column_int(statement_->handle, index) != 0;
}

double VKSQLResultSet::doubleForColumn(int index) const
{
    return sqlite3_column_double(statement_->handle, index);
}

std::optional<std::string> VKSQLResultSet::stringForColumn(int index) const
{
    const unsigned char* text = sqlite3_column_text(statement_->handle, index);
    if (!text)
        return std::nullopt;
    // The byte count is taken after the text, so it is the length of the text as converted.
    return std::string(
        reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_column_bytes(statement_->handle, index)));
}

std::optional<platform::Data> VKSQLResultSet::dataForColumn(int index) const
{
    // A zero-length blob also gives a null pointer; checking the type first turns it into an empty
    // Data rather than nothing.
    if (sqlite3_column_type(statement_->handle, index) == SQLITE_NULL)
        return std::nullopt;
    const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement_->handle, index));
    int size = sqlite3_column_bytes(statement_->handle, index);
    return platform::Data(bytes, bytes + size);
}
