#pragma once

#include "Classes/Model/MediaFixture.h"
#include "Classes/Model/VKPhoto.h"
#include "Classes/Share/NXShareServices.h"
#include "Classes/Share/NXUploadManager.h"
#include "Classes/Share/NXUploadOperation.h"
#include "Platform/Foundation/RunLoop.h"
#include "Support/MainLoop.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// What the stand-in jobs did, from their threads: the photos they sent, in order, and how many
// were sending at once at most.
struct UploadLog {
    std::mutex mutex;
    std::vector<std::string> sent;
    int inFlight = 0;
    int mostInFlight = 0;

    std::vector<std::string> sentNow()
    {
        std::lock_guard lock(mutex);
        return sent;
    }

    // What was sent, each run of `width` jobs that went at once in the order of its names.
    std::vector<std::string> sentInRuns(std::size_t width)
    {
        auto runs = sentNow();
        for (std::size_t at = 0; at < runs.size(); at += width)
            std::sort(runs.begin() + at, runs.begin() + std::min(runs.size(), at + width));
        return runs;
    }
};

// How a stand-in job's service answers: after a while with success, or with an error code. A
// job with a final step sends it after a successful first answer, as the services' jobs send
// their follow-up calls, unless the request was stopped meanwhile. A gated answer waits, besides,
// until its gate opens.
struct ScriptedAnswer {
    ScriptedAnswer(double after = 0.05, std::optional<int> errorCode = std::nullopt)
        : after(after)
        , errorCode(errorCode)
    {
    }
    static ScriptedAnswer withFinalStepOnceOpen(std::shared_ptr<std::atomic<bool>> gate)
    {
        ScriptedAnswer answer;
        answer.finalStep = true;
        answer.gate = std::move(gate);
        return answer;
    }

    double after;
    std::optional<int> errorCode;
    bool finalStep = false;
    std::shared_ptr<std::atomic<bool>> gate;
};

// A job whose service is a script: it sends nothing over the network, notes what it would have
// sent, and answers on its own thread's run loop as a client would.
class ScriptedUpload : public NXUploadOperation {
public:
    ScriptedUpload(NXUploadService service, std::int64_t mediaId, std::shared_ptr<UploadLog> log, ScriptedAnswer answer)
        : NXUploadOperation(service, mediaId, NXUploadManager::sharedManager())
        , log_(std::move(log))
        , answer_(answer)
    {
    }

protected:
    std::optional<platform::Data> prepareData() override { return platform::Data { 0xFF, 0xD8 }; }

    void sendRequest(platform::Data) override
    {
        {
            std::lock_guard lock(log_->mutex);
            log_->sent.push_back(label());
            log_->mostInFlight = std::max(log_->mostInFlight, ++log_->inFlight);
            inFlight_ = true;
        }
        answerWhenOpen();
    }

    void cancelRequests() override { leave(); }

private:
    // The answer may come after the job is gone, as a late client's would.
    void answerWhenOpen()
    {
        const bool open = !answer_.gate || answer_.gate->load();
        platform::RunLoop::current().postAfter(
            open ? answer_.after : 0.01, [this, open, alive = std::weak_ptr<int>(alive_)] {
                if (!alive.lock())
                    return;
                if (!open)
                    answerWhenOpen();
                else
                    answer();
            });
    }

    void answer()
    {
        leave();
        if (answer_.errorCode) {
            reportError({ "Scripted", *answer_.errorCode, "scripted failure" });
        } else if (answer_.finalStep && !finalStepSent_) {
            if (isRequestCancelled())
                return;
            finalStepSent_ = true;
            note(label() + " final");
            answer_.gate.reset();
            answerWhenOpen();
        } else {
            reportEnd();
        }
    }

    void note(const std::string& sent)
    {
        std::lock_guard lock(log_->mutex);
        log_->sent.push_back(sent);
    }

    std::string label() const
    {
        static const char* const names[] = { "F", "T", "Fl", "P" };
        return names[service()] + std::to_string(mImageID());
    }

    void leave()
    {
        std::lock_guard lock(log_->mutex);
        if (inFlight_)
            --log_->inFlight;
        inFlight_ = false;
    }

    std::shared_ptr<UploadLog> log_;
    ScriptedAnswer answer_;
    bool inFlight_ = false;
    bool finalStepSent_ = false;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// The share screen's part, written down: every report in the order it came, on the main thread.
// Like the screen, a failure stops the whole request, unless told to leave that to the queue.
class RecordingDelegate : public NXUploadManagerDelegate {
public:
    void requestDidStart() override { events.push_back("start"); }
    void requestDidEnd() override { events.push_back("end"); }
    void requestDidErrorOccured(const NXUploadErrorReport& report) override
    {
        events.push_back("error " + std::to_string(report.from) + " " + std::to_string(report.error.code));
        errorHeard->store(true);
        if (!stopsOnError)
            return;
        auto queue = NXUploadManager::sharedManager();
        queue->setIsUploadCancelled(true);
        queue->cancelOperations();
    }
    void requestDidCancel() override { events.push_back("cancel"); }

    int count(const std::string& event) const
    {
        return static_cast<int>(std::count_if(
            events.begin(), events.end(), [&](const std::string& seen) { return seen.rfind(event, 0) == 0; }));
    }

    std::vector<std::string> events;
    std::shared_ptr<std::atomic<bool>> errorHeard = std::make_shared<std::atomic<bool>>(false);
    bool stopsOnError = true;
};

class UploadQueueFixture : public MediaFixture {
protected:
    void SetUp() override
    {
        MediaFixture::SetUp();
        NXShareServices::reset();
        queue = NXUploadManager::sharedManager();
        queue->setIsUploadCancelled(false);
        queue->setIsUploadOnHold(false);
        queue->setDelegate(delegate);
    }

    void TearDown() override
    {
        // Lets the jobs still held or answering return before the home goes away.
        queue->setIsUploadOnHold(false);
        queue->setIsUploadCancelled(true);
        pelmo::test::runMainUntil([] { return false; }, 0.3);
        NXShareServices::reset();
    }

    // Library photos with their three files; the first one's full-size file is `firstBytes` long
    // when given (only its size matters then).
    static std::vector<std::int64_t> addPhotos(int count, std::uintmax_t firstBytes = 0)
    {
        std::vector<std::int64_t> ids;
        const auto image = photo(160, 120);
        for (int i = 0; i < count; ++i) {
            ids.push_back(store()->createAndAddPhoto(image));
            auto record = std::dynamic_pointer_cast<VKPhoto>(store()->getMediaforID(ids.back()));
            EXPECT_TRUE(
                record->saveOriginalImage(image) && record->saveMediumImage(image) && record->saveThumbImage(image));
        }
        if (firstBytes)
            std::filesystem::resize_file(store()->getMediaforID(ids[0])->getAbsouluteMediaPath(), firstBytes);
        return ids;
    }

    // Ticks the service and makes its jobs answer as scripted, by photo id.
    void script(NXUploadService service, std::map<std::int64_t, ScriptedAnswer> answers = {})
    {
        auto& access = NXShareServices::access(service);
        access.setCanUpload(true);
        access.makeJob = [service, log = log, answers](std::int64_t mediaId, std::vector<std::string>) {
            const auto found = answers.find(mediaId);
            return std::make_shared<ScriptedUpload>(
                service, mediaId, log, found == answers.end() ? ScriptedAnswer {} : found->second);
        };
    }

    bool waitFor(const std::string& event, int times = 1)
    {
        return pelmo::test::runMainUntil([&] { return delegate->count(event) >= times; });
    }

    // A short turn of the main loop, in which a stray report would arrive.
    static void linger()
    {
        pelmo::test::runMainUntil([] { return false; }, 0.4);
    }

    std::shared_ptr<NXUploadManager> queue;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::shared_ptr<UploadLog> log = std::make_shared<UploadLog>();
};
