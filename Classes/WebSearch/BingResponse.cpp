/*
 * Writes a response and its results into a keyed-archive dictionary and reads one back, choosing
 * the concrete response class from the stored class name. encodeWithCoder tags the entry with
 * archivedClassName, which each subclass overrides. initWithCoder reads that tag, makes an empty
 * response through makeResponseOfKind, then fills in its counts, its results through
 * BingResult::initWithCoder, and its query.
 */
#include "Classes/WebSearch/BingResponse.h"

#include "Classes/WebSearch/BingImageResponse.h"
#include "Classes/WebSearch/BingNewsResponse.h"
#include "Classes/WebSearch/BingPhonebookResponse.h"
#include "Classes/WebSearch/BingResult.h"
#include "Classes/WebSearch/BingVideoResponse.h"
#include "Classes/WebSearch/BingWebResponse.h"

platform::Dictionary BingResponse::encodeWithCoder() const
{
    platform::Array results;
    // Each result archives itself with its own kind tag, so the kinds survive the round trip.
    for (const auto& result : results_)
        results.emplace_back(result->encodeWithCoder());
    platform::Dictionary archive;
    archive.set(BingResult::classKey, platform::Value(std::string(archivedClassName())));
    archive.set("total", platform::Value::fromLong(total_));
    archive.set("offset", platform::Value::fromLong(offset_));
    archive.set("results", platform::Value(std::move(results)));
    // An absent query is left out, and initWithCoder then leaves it unset.
    if (query_)
        archive.set("query", platform::Value(*query_));
    return archive;
}

std::shared_ptr<BingResponse> BingResponse::makeResponseOfKind(std::string_view kind)
{
    if (kind == "BingResponse")
        return std::make_shared<BingResponse>();
    if (kind == BingImageResponse::className)
        return std::make_shared<BingImageResponse>();
    if (kind == BingWebResponse::className)
        return std::make_shared<BingWebResponse>();
    if (kind == BingNewsResponse::className)
        return std::make_shared<BingNewsResponse>();
    if (kind == BingVideoResponse::className)
        return std::make_shared<BingVideoResponse>();
    if (kind == BingPhonebookResponse::className)
        return std::make_shared<BingPhonebookResponse>();
    // Any other name gives null, and initWithCoder drops the whole entry.
    return nullptr;
}

std::shared_ptr<BingResponse> BingResponse::initWithCoder(const platform::Value& archived)
{
    const platform::Dictionary* archive = archived.dictionary();
    if (!archive)
        return nullptr;
    // The tag alone decides the class, so an entry with an unknown tag gives null even if its
    // fields are well formed.
    const std::string kind = archive->get(BingResult::classKey).stringValue();
    std::shared_ptr<BingResponse> response = makeResponseOfKind(kind);
    if (!response)
        return nullptr;
    // The counts were written from 32-bit fields, so cutting them back to 32 bits keeps their
    // values.
    response->setTotal(static_cast<std::uint32_t>(archive->get("total").longValue()));
    response->setOffset(static_cast<std::uint32_t>(archive->get("offset").longValue()));
    if (const platform::Array* results = archive->get("results").array()) {
        // Results that fail to decode are skipped. The rest keep their order, but the list may
        // come back shorter than it was written.
        for (const auto& entry : *results)
            if (auto result = BingResult::initWithCoder(entry))
                response->addResult(std::move(result));
    }
    if (const std::string* query = archive->get("query").string())
        response->setQuery(*query);
    return response;
}
