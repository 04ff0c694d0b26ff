#pragma once

#include "Platform/Foundation/Value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class BingResult;

// One page of answers from one source: how many matches the service has, where the page starts,
// the query as the service understood it, and the page's results in document order.
class BingResponse {
public:
    virtual ~BingResponse() = default;

    std::uint32_t total() const { return total_; }
    void setTotal(std::uint32_t total) { total_ = total; }
    std::uint32_t offset() const { return offset_; }
    void setOffset(std::uint32_t offset) { offset_ = offset; }
    const std::vector<std::shared_ptr<BingResult>>& results() const { return results_; }
    void setResults(std::vector<std::shared_ptr<BingResult>> results) { results_ = std::move(results); }
    const std::optional<std::string>& query() const { return query_; }
    void setQuery(std::optional<std::string> query) { query_ = std::move(query); }

    void addResult(std::shared_ptr<BingResult> result) { results_.push_back(std::move(result)); }

    // A keyed-archive entry naming the kind, with "total", "offset", "results" and "query".
    virtual platform::Dictionary encodeWithCoder() const;
    // An empty response of the kind of that name ("BingWebResponse", ...); nothing for a name of
    // no kind.
    static std::shared_ptr<BingResponse> makeResponseOfKind(std::string_view kind);
    // Nothing when the entry is not an archived response.
    static std::shared_ptr<BingResponse> initWithCoder(const platform::Value& archived);

protected:
    virtual std::string_view archivedClassName() const { return "BingResponse"; }

private:
    std::uint32_t total_ = 0;
    std::uint32_t offset_ = 0;
    std::vector<std::shared_ptr<BingResult>> results_;
    std::optional<std::string> query_;
};
