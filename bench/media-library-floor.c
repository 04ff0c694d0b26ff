/* The least a program must do for the media library's work, written straight against SQLite
 * with prepared statements, so that the side-by-side script can show how far Pelmo is from it:
 *   media-library-floor open DOCUMENTS
 *       opens PhotoLibrary, counts the rows, lists the ids, the unsaved ids and the last id, copies
 *       the file to its backup and reads the Photos and Videos folders for those without a row:
 *       the time to a usable store
 *   media-library-floor list DOCUMENTS
 *       opens PhotoLibrary, then in one read transaction runs the listing's statements: the ids,
 *       the two counts, then per medium its row, its location and its tags, then the tag list,
 *       each medium written out as a line of text to /dev/null (the listing alone is timed)
 * Each prints the CPU seconds its work took (it runs on one thread), as MediaLibraryTool does. */
#include <dirent.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

static double now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static sqlite3_stmt* prepared(sqlite3* db, const char* sql)
{
    sqlite3_stmt* statement = NULL;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, NULL) != SQLITE_OK) {
        fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(db));
        exit(1);
    }
    return statement;
}

/* Steps a statement to its end, adding its first column of each row to *sum; answers the rows. */
static long drain(sqlite3_stmt* statement, long long* sum)
{
    long rows = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        *sum += sqlite3_column_int64(statement, 0);
        ++rows;
    }
    sqlite3_reset(statement);
    return rows;
}

static long long* ids(sqlite3_stmt* statement, long* count)
{
    long capacity = 1024;
    long long* list = malloc(sizeof(long long) * (size_t)capacity);
    *count = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        if (*count == capacity)
            list = realloc(list, sizeof(long long) * (size_t)(capacity *= 2));
        list[(*count)++] = sqlite3_column_int64(statement, 0);
    }
    sqlite3_reset(statement);
    return list;
}

static void copyFile(const char* from, const char* to)
{
    int in = open(from, O_RDONLY);
    int out = open(to, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    struct stat status;
    if (in < 0 || out < 0 || fstat(in, &status) != 0) {
        perror(from);
        exit(1);
    }
    for (off_t offset = 0; offset < status.st_size;) {
        if (sendfile(out, in, &offset, (size_t)(status.st_size - offset)) <= 0) {
            perror(to);
            exit(1);
        }
    }
    close(in);
    close(out);
}

/* Whether the id is among the n ids, which are sorted newest (largest) first. */
static int hasRow(const long long* ids, long n, long long id)
{
    long low = 0, high = n;
    while (low < high) {
        long middle = low + (high - low) / 2;
        if (ids[middle] == id)
            return 1;
        if (ids[middle] > id)
            low = middle + 1;
        else
            high = middle;
    }
    return 0;
}

/* The media folders without a row: every name of digits read as its id and looked up, the least
 * work that finds the folders a library must adopt. */
static long folders(const char* documents, const char* name, const long long* ids, long n)
{
    char path[4096];
    snprintf(path, sizeof path, "%s/%s", documents, name);
    DIR* folder = opendir(path);
    long count = 0;
    if (!folder)
        return 0;
    for (struct dirent* entry; (entry = readdir(folder));) {
        const char* c = entry->d_name;
        long long id = 0;
        if (*c < '0' || *c > '9')
            continue;
        for (; *c >= '0' && *c <= '9'; ++c)
            id = id * 10 + (*c - '0');
        count += *c == '\0' && !hasRow(ids, n, id);
    }
    closedir(folder);
    return count;
}

static long long openLibrary(sqlite3* db, const char* documents, const char* database)
{
    long long sum = 0;
    long count = 0;
    drain(prepared(db, "SELECT COUNT(*) FROM Photos"), &sum);
    long long* list = ids(prepared(db, "SELECT ID FROM Photos ORDER BY ID DESC"), &count);
    drain(prepared(db, "SELECT ID FROM Photos WHERE SaveState!=2 ORDER BY ID DESC"), &sum);
    sqlite3_stmt* last = prepared(db, "SELECT ID FROM Photos ORDER BY ID DESC");
    if (sqlite3_step(last) == SQLITE_ROW)
        sum += sqlite3_column_int64(last, 0);
    sqlite3_reset(last);
    char backup[4200];
    snprintf(backup, sizeof backup, "%sbackup", database);
    copyFile(database, backup);
    sum += count + folders(documents, "Photos", list, count) + folders(documents, "Videos", list, count);
    free(list);
    return sum;
}

static long long listLibrary(sqlite3* db)
{
    FILE* out = fopen("/dev/null", "w");
    long long sum = 0;
    long count = 0;
    sqlite3_exec(db, "BEGIN DEFERRED TRANSACTION;", NULL, NULL, NULL);
    long long* list = ids(prepared(db, "SELECT ID FROM Photos ORDER BY ID DESC"), &count);
    sqlite3_stmt* photos = prepared(db, "SELECT COUNT(*) FROM Photos WHERE column5=0");
    sqlite3_stmt* videos = prepared(db, "SELECT COUNT(*) FROM Photos WHERE column5=1");
    sqlite3_stmt* row = prepared(db, "SELECT * FROM Photos WHERE ID=?");
    sqlite3_stmt* location = prepared(db, "SELECT Latitude, Longitude FROM Photos WHERE ID=? ");
    sqlite3_stmt* tags = prepared(
        db, "SELECT Tag FROM Tags, PhotoTagID WHERE PhotoTagID.PhotoID = ? AND PhotoTagID.TagID = Tags.TagID");
    drain(photos, &sum);
    drain(videos, &sum);
    for (long i = 0; i < count; ++i) {
        sqlite3_bind_int64(row, 1, list[i]);
        while (sqlite3_step(row) == SQLITE_ROW) {
            int video = sqlite3_column_int(row, 7);
            fprintf(out, "  %lld  %s", list[i], video ? "video" : "photo");
            if (video)
                fprintf(out, " %g s", sqlite3_column_double(row, 11));
            fprintf(out, "  %d x %d  %s  %s", sqlite3_column_int(row, 5), sqlite3_column_int(row, 4),
                sqlite3_column_int(row, 3) == 2 ? "saved" : "not saved",
                sqlite3_column_int(row, 1) ? "locked" : "unlocked");
            sum += sqlite3_column_bytes(row, 2) + sqlite3_column_int(row, 12);
        }
        sqlite3_reset(row);
        sqlite3_bind_int64(location, 1, list[i]);
        while (sqlite3_step(location) == SQLITE_ROW)
            fprintf(out, "  at %g, %g", sqlite3_column_double(location, 0), sqlite3_column_double(location, 1));
        sqlite3_reset(location);
        sqlite3_bind_int64(tags, 1, list[i]);
        while (sqlite3_step(tags) == SQLITE_ROW)
            fprintf(out, ", %s", (const char*)sqlite3_column_text(tags, 0));
        sqlite3_reset(tags);
        fputc('\n', out);
    }
    sqlite3_stmt* allTags = prepared(db, "SELECT Tag FROM Tags");
    while (sqlite3_step(allTags) == SQLITE_ROW)
        sum += sqlite3_column_bytes(allTags, 0);
    sqlite3_exec(db, "COMMIT TRANSACTION;", NULL, NULL, NULL);
    fclose(out);
    free(list);
    return sum;
}

int main(int argc, char** argv)
{
    if (argc != 3 || (strcmp(argv[1], "open") != 0 && strcmp(argv[1], "list") != 0)) {
        fputs("usage: media-library-floor open|list DOCUMENTS\n", stderr);
        return 2;
    }
    char database[4096];
    snprintf(database, sizeof database, "%s/PhotoLibrary", argv[2]);
    int opening = strcmp(argv[1], "open") == 0;
    double start = now();
    sqlite3* db = NULL;
    if (sqlite3_open_v2(database, &db, SQLITE_OPEN_READWRITE, NULL) != SQLITE_OK) {
        fprintf(stderr, "%s: %s\n", database, sqlite3_errmsg(db));
        return 1;
    }
    if (!opening)
        start = now();
    long long sum = opening ? openLibrary(db, argv[2], database) : listLibrary(db);
    double seconds = now() - start;
    printf("%.4f\n", seconds);
    fprintf(stderr, "checksum %lld\n", sum);
    /* Statements are left to the process's end, as their cost belongs to no measured work. */
    return 0;
}
