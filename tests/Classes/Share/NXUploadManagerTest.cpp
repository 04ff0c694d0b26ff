/*
 * Tests the upload queue through UploadQueueFixture. script sets how the scripted service answers,
 * and uploadImagesWithDelegate enqueues one job per enabled service and photo. The fixture's
 * delegate records start, end, error and cancel events, and the log records what each job sent.
 * waitFor runs the main loop until an event count is reached, and linger lets late work surface
 * before counts are asserted. setIsUploadOnHold makes started jobs wait before sending, and
 * setIsUploadCancelled with cancelOperations stops a request.
 */
#include "Classes/Share/UploadQueueFixture.h"

namespace {

class UploadQueueTest : public UploadQueueFixture { };

TEST_F(UploadQueueTest, JobsRunServiceByServiceTwoAtATimeAndEachReportsItsStartAndEnd)
{
    script(NXUploadServiceFacebook);
    script(NXUploadServiceFlickr);
    queue->uploadImagesWithDelegate({ 1, 2 }, nullptr);
    // Two scripted services times photos 1 and 2 gives four jobs.
    EXPECT_EQ(queue->enqueuedJobCount(), 4);
    ASSERT_TRUE(waitFor("end", 4));
    linger();
    // Both photos of one service are sent before the next service starts, and no more than two
    // jobs were ever in flight at once.
    EXPECT_EQ(log->sentInRuns(2), (std::vector<std::string> { "F1", "F2", "Fl1", "Fl2" }));
    EXPECT_EQ(log->mostInFlight, 2);
    EXPECT_EQ(delegate->count("start"), 4);
    EXPECT_EQ(delegate->count("cancel"), 0);
}

TEST_F(UploadQueueTest, NothingTickedOrAStopSetBeforehandEnqueuesNothing)
{
    script(NXUploadServiceTwitter);
    // A stop set before the request enqueues nothing. With the stop cleared, a service that cannot
    // upload still yields no jobs.
    queue->setIsUploadCancelled(true);
    queue->uploadImagesWithDelegate({ 1, 2 }, nullptr);
    EXPECT_EQ(queue->enqueuedJobCount(), 0);

    NXShareServices::access(NXUploadServiceTwitter).setCanUpload(false);
    queue->setIsUploadCancelled(false);
    queue->uploadImagesWithDelegate({ 1, 2 }, nullptr);
    EXPECT_EQ(queue->enqueuedJobCount(), 0);
    // linger makes sure no event or send arrives late.
    linger();
    EXPECT_TRUE(delegate->events.empty());
    EXPECT_TRUE(log->sentNow().empty());
}

// Each case stops a request in its own way; whatever the way, the request is told stopped once
// at most, a held job sends nothing, and nothing of it reaches the next request. A failure stops
// the request by itself, before the share screen has heard of it: the job beside the failed one
// answers only once the screen has the failure, and must not send its final step then.
TEST_F(UploadQueueTest, StoppingARequestTellsTheStopOnceAndLeavesNothingBehind)
{
    enum class Stop { AnswerCancel, AnswerOKWhenDone, AnswerOKHeld, Failure, FailureHeardLate, NewRequestAfterStop };
    const struct {
        const char* name;
        std::vector<std::int64_t> photos;
        Stop stop;
        int cancels;
        int errors;
        std::vector<std::string> sent;
    } cases[] = {
        { "stop, then Cancel: the held jobs go on", { 1, 2 }, Stop::AnswerCancel, 0, 0, { "P1", "P2" } },
        { "stop, then OK, none running", { 1 }, Stop::AnswerOKWhenDone, 1, 0, { "P1" } },
        { "stop, then OK, one held", { 1 }, Stop::AnswerOKHeld, 1, 0, {} },
        { "stop, then OK, two held", { 1, 2 }, Stop::AnswerOKHeld, 1, 0, {} },
        { "a failure with two running", { 1, 2 }, Stop::Failure, 1, 1, { "P1", "P2" } },
        { "a failure stops the job beside it before its final step", { 1, 2 }, Stop::FailureHeardLate, 1, 1,
            { "P1", "P2" } },
        { "a new request right after a stop", { 1, 2 }, Stop::NewRequestAfterStop, 1, 0, { "P7" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Events, the errorHeard flag, the log and the stop flag are reset for each case so
        // nothing carries over from the one before.
        delegate->events.clear();
        delegate->errorHeard->store(false);
        log = std::make_shared<UploadLog>();
        queue->setIsUploadCancelled(false);
        // Every case except Failure scripts the service again before enqueuing, so only Failure
        // uses this script.
        script(NXUploadServicePicasa, { { 1, { 0.3, 6 } }, { 2, { 0.1, 98 } } });
        if (c.stop == Stop::Failure) {
            queue->uploadImagesWithDelegate(c.photos, nullptr);
            ASSERT_TRUE(waitFor("cancel"));
        } else if (c.stop == Stop::FailureHeardLate) {
            // With the delegate not stopping on error, only the failure itself can stop the job
            // beside it. Photo 2's final step waits until errorHeard opens, and the flag is
            // restored afterwards for the later cases.
            delegate->stopsOnError = false;
            script(NXUploadServicePicasa,
                { { 1, { 0.05, 6 } }, { 2, ScriptedAnswer::withFinalStepOnceOpen(delegate->errorHeard) } });
            queue->uploadImagesWithDelegate(c.photos, nullptr);
            // The job beside the failed one ends either way: stopped, or after its final step.
            ASSERT_TRUE(
                pelmo::test::runMainUntil([&] { return delegate->count("cancel") > 0 || delegate->count("end") > 0; }));
            delegate->stopsOnError = true;
        } else if (c.stop == Stop::AnswerOKWhenDone) {
            script(NXUploadServicePicasa);
            queue->uploadImagesWithDelegate(c.photos, nullptr);
            ASSERT_TRUE(waitFor("end"));
            // A stop after the only job has ended still yields exactly one cancel and sends
            // nothing more.
            queue->setIsUploadCancelled(true);
            queue->cancelOperations();
            ASSERT_TRUE(waitFor("cancel"));
        } else {
            script(NXUploadServicePicasa);
            // Holding before enqueuing lets the jobs start but not send, so the stop can arrive
            // first.
            queue->setIsUploadOnHold(true);
            queue->uploadImagesWithDelegate(c.photos, nullptr);
            ASSERT_TRUE(waitFor("start", static_cast<int>(c.photos.size())));
            linger();
            EXPECT_TRUE(log->sentNow().empty()) << "held jobs wait before sending";
            // As the share screen answers: the stop first, so that no released job sends.
            if (c.stop != Stop::AnswerCancel) {
                queue->setIsUploadCancelled(true);
                queue->cancelOperations();
            }
            queue->setIsUploadOnHold(false);
            // Events are cleared so the counts check only the new request. The expected send list
            // holding just "P7" shows the stopped jobs sent nothing.
            if (c.stop == Stop::NewRequestAfterStop) {
                delegate->events.clear();
                queue->setIsUploadCancelled(false);
                queue->uploadImagesWithDelegate({ 7 }, nullptr);
                ASSERT_TRUE(waitFor("end"));
            }
            // Cases with a stop wait for its single cancel. AnswerCancel instead waits for every
            // job to end, since the held jobs carry on.
            if (c.cancels)
                ASSERT_TRUE(waitFor("cancel"));
            else
                ASSERT_TRUE(waitFor("end", static_cast<int>(c.photos.size())));
        }
        linger();
        EXPECT_EQ(delegate->count("cancel"), c.cancels);
        EXPECT_EQ(delegate->count("error"), c.errors);
        EXPECT_EQ(log->sentInRuns(2), c.sent);
        if (c.stop == Stop::Failure || c.stop == Stop::FailureHeardLate) {
            // A failure is never reported before its job has started.
            EXPECT_EQ(delegate->events.front(), "start");
        }
        if (c.stop == Stop::NewRequestAfterStop) {
            EXPECT_EQ(delegate->count("start"), 1);
            EXPECT_EQ(delegate->count("end"), 1);
        }
    }
}

TEST_F(UploadQueueTest, AFailureIsReportedWithItsServiceAndCode)
{
    script(NXUploadServiceFlickr, { { 1, { 0.01, 6 } } });
    queue->uploadImagesWithDelegate({ 1 }, nullptr);
    ASSERT_TRUE(waitFor("cancel"));
    // The error event carries the service and the scripted code, and is followed by exactly one
    // cancel.
    EXPECT_EQ(delegate->events, (std::vector<std::string> { "start", "error 2 6", "cancel" }));
}

}
