// Runs the HTTP request client the way the side-by-side script times it against curl:
//   HTTPRequestTool HOME download URL DESTINATION   one download straight to a file
//   HTTPRequestTool HOME requests URL COUNT         COUNT requests, one after the other, each
//                                                   answer written to standard output (as curl
//                                                   writes them, to the same sink)
//   HTTPRequestTool HOME memory URL -                one answer kept in memory; prints the peak
//                                                   resident memory and how the request ended
// Every request runs synchronously on this thread; kept-alive connections are reused between them.
#include "Classes/Share/TwitterUploader/Twitter Engine/KLQHTTPRequest/KLQHTTPRequest.h"
#include "Platform/Foundation/Paths.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool succeeded(const KLQHTTPRequest& request)
{
    if (auto error = request.error()) {
        std::fprintf(stderr, "%s\n", error->localizedDescription.c_str());
        return false;
    }
    return request.responseStatusCode() == 200;
}

}

int main(int argc, char** argv)
{
    if (argc != 5 || !platform::Paths::setHome(argv[1])) {
        std::fputs("usage: HTTPRequestTool HOME download URL DESTINATION | HTTPRequestTool HOME requests URL COUNT"
                   " | HTTPRequestTool HOME memory URL -\n",
            stderr);
        return 2;
    }
    std::string mode = argv[2];
    if (mode == "download") {
        auto request = KLQHTTPRequest::requestWithURL(argv[3]);
        request->setDownloadDestinationPath(argv[4]);
        request->startSynchronous();
        return succeeded(*request) ? 0 : 1;
    }
    if (mode == "memory") {
        auto request = KLQHTTPRequest::requestWithURL(argv[3]);
        request->startSynchronous();
        rusage usage {};
        getrusage(RUSAGE_SELF, &usage);
        auto error = request->error();
        std::printf("%ld MB %s\n", usage.ru_maxrss / 1024, error ? error->localizedDescription.c_str() : "finished");
        return 0;
    }
    int count = std::atoi(argv[4]);
    for (int i = 0; i < count; ++i) {
        auto request = KLQHTTPRequest::requestWithURL(argv[3]);
        request->startSynchronous();
        if (!succeeded(*request))
            return 1;
        const auto body = request->responseData();
        std::fwrite(body.data(), 1, body.size(), stdout);
    }
    return 0;
}
