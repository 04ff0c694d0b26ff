#pragma once

// Tells the person that a medium they made is not in the library, with the alert a failed save
// shows: the store is the one that learns it, and the screen that asked may have moved on. Safe
// from any thread; an alert that says the same is not shown twice at once (a burst's shots).
class SaveFailureAlert {
public:
    enum class Failure {
        // Its files could not be written (storage full or read-only); nothing was kept.
        FilesNotWritten,
        // Its files are kept but its row could not be written; the next opening adopts them.
        PhotoNotRecorded,
        VideoNotRecorded,
    };

    static void show(Failure failure);
};
