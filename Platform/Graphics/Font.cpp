/*
 * Builds fonts by mapping any name to a DejaVu file, loading each file's face once into a
 * process-wide cache, and scaling the face's per-point metrics by the point size. Measuring,
 * fitting and truncation all go through the face's advance, so every width is the same one-point
 * figure times the size.
 */
#include "Platform/Graphics/Font.h"

#include "Platform/Graphics/FontFace.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <mutex>
#include <vector>

namespace platform {

namespace {

constexpr const char* fontFolder = "/usr/share/fonts/truetype/dejavu/";
constexpr std::string_view ellipsis = "\xE2\x80\xA6";

std::string lowercase(std::string_view text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), [](unsigned char c) { return std::tolower(c); });
    return result;
}

std::string fileForName(std::string_view name)
{
    std::string key = lowercase(name);
    // Bold is decided apart from the family, so any family name containing bold or black gets the
    // bold file.
    bool bold = key.find("bold") != std::string::npos || key.find("black") != std::string::npos;
    bool contains = false;
    for (const char* word : { "mono", "courier", "lcd" })
        contains = contains || key.find(word) != std::string::npos;
    // Mono names are tested before serif ones, so Courier-Bold maps to DejaVuSansMono-Bold.ttf.
    if (contains)
        return bold ? "DejaVuSansMono-Bold.ttf" : "DejaVuSansMono.ttf";
    // Serif counts only without sans, so a name containing SansSerif falls through to DejaVu Sans,
    // while Times or Georgia pick the serif face.
    bool serif = (key.find("serif") != std::string::npos && key.find("sans") == std::string::npos)
        || key.find("times") != std::string::npos || key.find("georgia") != std::string::npos;
    if (serif)
        return bold ? "DejaVuSerif-Bold.ttf" : "DejaVuSerif.ttf";
    return bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
}

// Faces are loaded once per file and kept for the life of the process.
std::shared_ptr<const Font::Face> faceForFile(const std::string& file)
{
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const Font::Face>> faces;
    std::lock_guard lock(mutex);
    // Loading under the lock means a file is loaded at most once even when threads ask together;
    // load always returns a face, so a later call finds the entry set.
    auto& face = faces[file];
    if (!face)
        face = Font::Face::load(std::string(fontFolder) + file);
    return face;
}

// Byte offsets where UTF-8 characters start, and the end.
std::vector<std::size_t> characterBoundaries(std::string_view text)
{
    std::vector<std::size_t> boundaries;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character: the bytes 61 C3 A9 give boundaries 0, 1
        // and 3.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            boundaries.push_back(i);
    }
    boundaries.push_back(text.size());
    return boundaries;
}

}

Font::Font(std::string name, double pointSize, std::shared_ptr<const Face> face)
    : name_(std::move(name))
    , pointSize_(pointSize)
    , face_(std::move(face))
{
}

Font Font::named(std::string_view name, double pointSize)
{
    return Font(std::string(name), pointSize, faceForFile(fileForName(name)));
}

Font Font::systemFont(double pointSize)
{
    return named("Helvetica", pointSize);
}

Font Font::boldSystemFont(double pointSize)
{
    return named("Helvetica-Bold", pointSize);
}

Font Font::withSize(double pointSize) const
{
    return Font(name_, pointSize, face_);
}

double Font::ascender() const
{
    // Face metrics are per point, so an ascender of 0.9 at 12 points gives 10.8.
    return face_->ascender * pointSize_;
}

double Font::descender() const
{
    return face_->descender * pointSize_;
}

double Font::lineHeight() const
{
    return face_->lineHeight * pointSize_;
}

double Font::widthOfText(std::string_view text) const
{
    return face_->advance(text) * pointSize_;
}

Size Font::sizeOfText(std::string_view text) const
{
    // Both are rounded up to whole points: a width of 10.2 becomes 11.
    return { std::ceil(widthOfText(text)), std::ceil(lineHeight()) };
}

double Font::fittingPointSize(std::string_view text, double width, double minimumSize) const
{
    double size = pointSize_;
    double unitWidth = face_->advance(text);
    // With a one-point width of 10, a 17-point font and 120 points of room, the size goes 17, 16
    // and on down to 12, where 120 no longer exceeds the room; a minimum of 14 stops at 14 even
    // though the text does not fit.
    while (size > minimumSize && unitWidth * size > width)
        size = std::max(minimumSize, size - 1.0);
    return size;
}

std::string Font::truncated(std::string_view text, double width, LineBreakMode mode) const
{
    if (widthOfText(text) <= width)
        return std::string(text);
    // The wrapping modes and Clip get the text back whole.
    if (mode != LineBreakMode::HeadTruncation && mode != LineBreakMode::TailTruncation
        && mode != LineBreakMode::MiddleTruncation)
        return std::string(text);
    auto boundaries = characterBoundaries(text);
    std::size_t characters = boundaries.size() - 1;
    // Keep as many characters as fit with the ellipsis, dropping them from the end, the start or
    // the middle as the mode says.
    for (std::size_t kept = characters; kept-- > 0;) {
        // For middle truncation the extra character goes to the head: kept 5 gives head 3 and tail
        // 2.
        std::size_t head = mode == LineBreakMode::TailTruncation ? kept
            : mode == LineBreakMode::HeadTruncation              ? 0
                                                                 : (kept + 1) / 2;
        std::size_t tail = kept - head;
        std::string candidate(text.substr(0, boundaries[head]));
        candidate += ellipsis;
        // The tail is the last `tail` characters, found from the end of the boundary list.
        candidate += text.substr(boundaries[characters - tail]);
        // At kept 0 the ellipsis alone is returned, even when it does not fit.
        if (widthOfText(candidate) <= width || kept == 0)
            return candidate;
    }
    // Reached only when the text has no characters, so the loop never runs.
    return std::string(ellipsis);
}

}
