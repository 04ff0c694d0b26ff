/*
 * Keeps a page's HTML as a list of shared string pieces and joins them into one string when asked.
 * append fills the last piece until it holds pieceBytes or has been handed out by pieces(), then
 * starts another. pieces() seals the last piece, so a piece a caller holds is never written again.
 * join copies the pieces up to a byte limit and drops a UTF-8 character cut off at the end.
 */
#include "Platform/UI/WebPageBody.h"

#include "Platform/Foundation/StringEncoding.h"

#include <algorithm>

namespace platform {

WebPageBody::WebPageBody(std::string html)
{
    size_ = html.size();
    pieces_.push_back(std::make_shared<std::string>(std::move(html)));
}

void WebPageBody::append(std::string_view data)
{
    size_ += data.size();
    while (!data.empty()) {
        // A new piece starts when there is none, when the last one has been handed out, or when it
        // is full.
        if (pieces_.empty() || sealed_ || pieces_.back()->size() >= pieceBytes) {
            pieces_.push_back(std::make_shared<std::string>());
            // Reserving at least the whole of data lets one large append go into a single piece: a
            // fresh 200 KiB append gets room for all 200 KiB.
            pieces_.back()->reserve(std::max(pieceBytes, data.size()));
            sealed_ = false;
        }
        auto& last = *pieces_.back();
        const std::size_t room = std::max(last.capacity(), pieceBytes) - last.size();
        // Taking at least one byte keeps the loop moving even if room were zero.
        const auto part = data.substr(0, std::max<std::size_t>(room, 1));
        last += part;
        data.remove_prefix(part.size());
    }
}

WebPageBody::Pieces WebPageBody::pieces()
{
    sealed_ = true;
    return { pieces_.begin(), pieces_.end() };
}

std::string WebPageBody::join(const Pieces& pieces, std::size_t limit)
{
    std::string joined;
    for (const auto& piece : pieces) {
        if (joined.size() >= limit)
            break;
        joined.append(*piece, 0, limit - joined.size());
    }
    // A cut that falls inside a character leaves all of it out rather than show half of it as U+FFFD.
    for (std::size_t back = 1; back <= std::min<std::size_t>(4, joined.size()); ++back) {
        const auto byte = static_cast<unsigned char>(joined[joined.size() - back]);
        if ((byte & 0xC0) == 0x80)
            continue;
        if (StringEncoding::utf8SequenceLength(byte) > back)
            joined.resize(joined.size() - back);
        break;
    }
    return joined;
}

}
