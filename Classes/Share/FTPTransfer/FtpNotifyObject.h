#pragma once

// What the FTP server tells the object it was started with when the files it shares change.
//
// It may never be told anything now: the server is read-only, and every command that could
// change the tree (uploads, renames, new folders, deletions) is refused before it touches a file.
class FtpNotifyObject {
public:
    virtual ~FtpNotifyObject() = default;
    virtual void didReceiveFileListChanged() = 0;
};
