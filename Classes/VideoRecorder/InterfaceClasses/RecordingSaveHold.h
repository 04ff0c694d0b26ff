#pragma once

// Keeps the saving of recordings waiting, as slow storage would, so that the screen of each stage
// ("Saving video" while the encode ends, "Saving audio" while the sound is merged, the memory
// limit) stays up for as long as someone needs to look at it. While held, the thread that saves a
// recording waits at the end of each stage until the hold lets it go one stage on or ends. Safe
// from any thread; process-wide.
class RecordingSaveHold {
public:
    static void hold();
    // Lets one stage end through: the saving waiting at one now, or else the next to reach one,
    // goes on to the end of its next stage, where it waits again.
    static void step();
    static void release();
    static bool isHeld();
    // How many savings wait at a stage end now.
    static int waitingCount();

    // Called by the saving thread at the end of a stage.
    static void waitAtStageEnd();
};
