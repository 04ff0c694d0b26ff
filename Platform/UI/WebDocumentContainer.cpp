/*
 * Serves litehtml as its document container: it parses and lays pages out, supplies fonts, picture
 * sizes, imported style sheets and absolute URLs, and draws text, backgrounds, borders, list
 * markers and broken-picture placeholders with Cairo on the context litehtml passes as hdc. parse
 * resets the per-page state (missing parts, imports, import budget, base URL), measures the page
 * and sets the layout size; layOut then renders at that width and justifies the text. Parts not
 * held yet are recorded through want in missing_, and pictures given through setPicture and sheets
 * in styleSheets_ are used once present. Clips litehtml pushes through set_clip are only recorded,
 * and each drawing call reapplies them.
 */
#include "Platform/UI/WebDocumentContainer.h"

#include "Platform/Foundation/URL.h"
#include "Platform/Graphics/FontFace.h"
#include "Platform/UI/WebBorderBoxElement.h"
#include "Platform/UI/WebBoxPainter.h"
#include "Platform/UI/WebButtonInputElement.h"
#include "Platform/UI/WebListItemElement.h"
#include "Platform/UI/WebPageShape.h"
#include "Platform/UI/WebPictureElement.h"
#include "Platform/UI/WebRootElement.h"
#include "Platform/UI/WebStyleElement.h"
#include "Platform/UI/WebTableCellElement.h"
#include "Platform/UI/WebTableElement.h"
#include "Platform/UI/WebTableRowElement.h"
#include "Platform/UI/WebTextAreaElement.h"
#include "Platform/UI/WebTextCase.h"
#include "Platform/UI/WebTextJustifier.h"
#include "Platform/UI/WebViewport.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

namespace platform {

namespace {

// How elements look before a page says otherwise. Form fields get a box of their own here so
// that the web view can put its controls where the layout leaves room for them; their borders,
// backgrounds and fonts here are the platform's look, which the page's own style replaces.
constexpr std::string_view defaultStyle = R"CSS(
html, address, blockquote, body, dd, div, dl, dt, fieldset, form, frame, frameset, h1, h2, h3, h4, h5, h6,
noframes, ol, p, ul, center, dir, hr, menu, pre, article, aside, footer, header, main, nav, section, figure,
figcaption, details, summary, legend { display: block }
head, script, style, title, meta, link, template, noscript, base, option, optgroup, datalist, param { display: none }
li { display: list-item }
br { display: inline-block }
center, th { text-align: center }
body { margin: 8px }
h1 { font-size: 2em; margin: .67em 0; font-weight: bold }
h2 { font-size: 1.5em; margin: .75em 0; font-weight: bold }
h3 { font-size: 1.17em; margin: .83em 0; font-weight: bold }
h4 { margin: 1.12em 0; font-weight: bold }
h5 { font-size: .83em; margin: 1.5em 0; font-weight: bold }
h6 { font-size: .75em; margin: 1.67em 0; font-weight: bold }
p, blockquote, ul, ol, dl, figure, fieldset, pre { margin: 1em 0 }
blockquote, figure { margin-left: 40px; margin-right: 40px }
form { margin-bottom: 1em }
b, strong, th { font-weight: bold }
i, em, cite, var, dfn, address { font-style: italic }
u, ins { text-decoration: underline }
s, strike, del { text-decoration: line-through }
small { font-size: .83em }
big { font-size: 1.17em }
sub { vertical-align: sub; font-size: .83em }
sup { vertical-align: super; font-size: .83em }
pre, code, tt, kbd, samp { font-family: monospace }
pre { white-space: pre }
a[href] { color: #0000ee; text-decoration: underline; cursor: pointer }
ul, ol, menu, dir { padding-left: 40px }
ul { list-style-type: disc }
ol { list-style-type: decimal }
ul ul, ol ul { list-style-type: circle }
dd { margin-left: 40px }
hr { border: 1px inset #888888; margin: 8px 0 }
table { display: table; border-spacing: 2px }
thead { display: table-header-group }
tbody { display: table-row-group }
tfoot { display: table-footer-group }
tr { display: table-row }
td, th { display: table-cell; padding: 1px; vertical-align: middle }
caption { display: table-caption; text-align: center }
img { display: inline-block }
fieldset { border: 1px solid #c0c0c0; padding: 6px }
input, select, textarea, button { display: inline-block; font-family: sans-serif; font-size: 13px; font-weight: normal;
  font-style: normal; color: #000000; vertical-align: middle; margin: 2px 0 }
input, select, textarea { width: 144px; height: 20px; padding: 1px 3px; border: 1px solid #999999; background-color: #ffffff }
input[type="hidden"] { display: none !important }
input[type="checkbox"], input[type="radio"] { width: 16px; height: 16px; padding: 0; border: none;
  background-color: transparent; margin: 2px 4px }
input[type="submit"], input[type="button"], input[type="reset"], button { width: auto; height: auto; padding: 4px 10px;
  border: 1px solid #999999; background-color: #ffffff; box-sizing: border-box; text-align: center }
select { width: 152px; height: 24px; box-sizing: border-box }
textarea { width: 194px; height: 46px; overflow: hidden }
)CSS";

// Maps litehtml's 0 to 255 channels, alpha included, onto Cairo's 0 to 1.
void setColor(cairo_t* cairo, litehtml::web_color color)
{
    cairo_set_source_rgba(cairo, color.red / 255.0, color.green / 255.0, color.blue / 255.0, color.alpha / 255.0);
}

// CSS's 100 to 900 on fontconfig's scale.
int fontconfigWeight(int weight)
{
    // Clamped first so a weight such as 0 or 1000 maps to the nearest end of CSS's range.
    return FcWeightFromOpenType(std::clamp(weight, 100, 900));
}

std::string trimmed(std::string_view text)
{
    // Strips whitespace and both kinds of quote from both ends: ` 'a.css' ` gives a.css; a string
    // of only those characters gives an empty one.
    const auto first = text.find_first_not_of(" \t\r\n'\"");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n'\"");
    return std::string(text.substr(first, last - first + 1));
}

bool hasOwnScheme(std::string_view reference)
{
    // A scheme needs one or more characters before the colon, all letters, digits, '+', '-' or
    // '.': "mailto:x" has one, ":x" and "/a:b" do not.
    const auto colon = reference.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return false;
    return std::all_of(reference.begin(), reference.begin() + static_cast<std::ptrdiff_t>(colon),
        [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.'; });
}

std::string lowercase(std::string text)
{
    // tolower gets each byte as unsigned char so bytes above 127 never reach it as negative
    // values.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

}

// One typeface as fontconfig matched it, shared by every size of it.
struct WebDocumentContainer::FontFace {
    // Owns one Cairo font face reference, released when the cache entry and every LoadedFont
    // sharing it are gone.
    ~FontFace() { cairo_font_face_destroy(face); }
    cairo_font_face_t* face = nullptr;
};

// What litehtml holds as a font handle: a scaled font at one size, its face kept alive by the
// shared pointer, the decoration flags, and whole-pixel ascent and descent for placing text.
struct WebDocumentContainer::LoadedFont {
    ~LoadedFont() { cairo_scaled_font_destroy(font); }
    std::shared_ptr<FontFace> face;
    cairo_scaled_font_t* font = nullptr;
    unsigned int decoration = 0;
    int ascent = 0;
    int descent = 0;
    int size = 0;
};

WebDocumentContainer::WebDocumentContainer(std::string pageURL, int viewportWidth, int viewportHeight)
    : pageURL_(std::move(pageURL))
    , baseURL_(pageURL_)
    , viewportWidth_(viewportWidth)
    , viewportHeight_(viewportHeight)
    , layoutWidth_(viewportWidth)
    , layoutHeight_(viewportHeight)
    , context_(std::make_unique<litehtml::context>())
{
    // The default style goes into the litehtml context once, and every document parsed with this
    // container uses it.
    context_->load_master_stylesheet(std::string(defaultStyle).c_str());
}

WebDocumentContainer::~WebDocumentContainer() = default;

litehtml::document::ptr WebDocumentContainer::layOut(const std::string& html)
{
    // A refused page gives null, which is returned without rendering.
    auto document = parse(html);
    if (document)
        render(*document, layoutWidth_);
    return document;
}

litehtml::document::ptr WebDocumentContainer::parse(const std::string& html)
{
    // Per-page state is cleared before anything else, so a page never inherits the previous page's
    // missing parts, imports, import budget or base URL.
    missing_.clear();
    imported_.clear();
    importedBytes_ = 0;
    baseURL_ = pageURL_;
    const auto shape = WebPageShape::measure(html, maximumLayoutBytes, maximumNesting);
    // A page that fails the measurement against maximumLayoutBytes and maximumNesting is not
    // parsed at all.
    if (shape.refused)
        return nullptr;
    // A page made for a wider (or narrower) screen is laid out at its width and scaled to the view.
    layoutWidth_ = WebViewport::layoutWidth(shape.viewport, viewportWidth_).value_or(viewportWidth_);
    // The layout height keeps the view's proportions at the layout width: a 400 by 600 view laid
    // out 800 wide gets 1200; a zero view width leaves the view's height.
    layoutHeight_ = viewportWidth_ > 0
        ? static_cast<int>(std::lround(double(viewportHeight_) * layoutWidth_ / viewportWidth_))
        : viewportHeight_;
    // When the measurement gives a cut point only the bytes before it are parsed; cut lives to the
    // end of the function, past createFromUTF8's use of its characters.
    const std::string cut = shape.cutAt ? html.substr(0, *shape.cutAt) : std::string();
    return litehtml::document::createFromUTF8(shape.cutAt ? cut.c_str() : html.c_str(), this, context_.get());
}

void WebDocumentContainer::render(litehtml::document& document, int width)
{
    // Justification follows each render, over the whole tree from the root.
    document.render(width);
    WebTextJustifier::justify(document.root());
}

void WebDocumentContainer::setPicture(const std::string& url, std::shared_ptr<_cairo_surface> picture)
{
    // A null picture is stored too: it marks the URL as failed, which isBrokenPicture and
    // get_image_size read, and keeps load_image from asking for it again.
    pictures_[url] = std::move(picture);
}

bool WebDocumentContainer::isBrokenPicture(const litehtml::tchar_t* src) const
{
    // Broken only when the URL is known and holds no picture; one not yet fetched is not broken.
    // With no base, partURL resolves against the document's base URL.
    auto found = pictures_.find(partURL(src, nullptr));
    return found != pictures_.end() && !found->second;
}

void WebDocumentContainer::drawBrokenPicture(litehtml::uint_ptr hdc, const litehtml::position& box) const
{
    auto* cairo = reinterpret_cast<cairo_t*>(hdc);
    cairo_save(cairo);
    // litehtml's clip stack is applied here inside save and restore, since set_clip only records
    // boxes.
    applyClip(cairo);
    cairo_rectangle(cairo, box.x, box.y, box.width, box.height);
    cairo_clip(cairo);
    cairo_set_line_width(cairo, 1);
    cairo_set_source_rgb(cairo, 0.66, 0.66, 0.66);
    // Half-pixel offsets centre the 1-pixel grey frame on the box's outermost pixels.
    cairo_rectangle(cairo, box.x + 0.5, box.y + 0.5, box.width - 1, box.height - 1);
    cairo_stroke(cairo);
    // The torn picture: a frame round a hill under the sun, split by a tear.
    cairo_translate(cairo, box.x + 2, box.y + 2);
    cairo_set_source_rgb(cairo, 1, 1, 1);
    cairo_rectangle(cairo, 1, 2, 14, 12);
    cairo_fill_preserve(cairo);
    cairo_set_source_rgb(cairo, 0.55, 0.55, 0.55);
    cairo_stroke(cairo);
    cairo_set_source_rgb(cairo, 0.88, 0.63, 0.0);
    cairo_arc(cairo, 5, 6, 1.5, 0, 2 * std::numbers::pi);
    cairo_fill(cairo);
    cairo_set_source_rgb(cairo, 0.29, 0.56, 0.24);
    cairo_move_to(cairo, 2, 13);
    cairo_line_to(cairo, 7, 7);
    cairo_line_to(cairo, 14, 13);
    cairo_close_path(cairo);
    cairo_fill(cairo);
    cairo_set_source_rgb(cairo, 1, 1, 1);
    cairo_set_line_width(cairo, 2);
    cairo_move_to(cairo, 10, 1);
    cairo_line_to(cairo, 8, 8);
    cairo_line_to(cairo, 10, 15);
    cairo_stroke(cairo);
    cairo_restore(cairo);
}

std::string WebDocumentContainer::absoluteURL(std::string_view reference) const
{
    const std::string cleaned = trimmed(reference);
    // Without a colon find gives npos, and npos + 1 wraps to 0, so the scheme comes out empty.
    const std::string scheme = lowercase(cleaned.substr(0, cleaned.find(':') + 1));
    // A reference with a scheme other than http or https, such as mailto:, comes back as written;
    // everything else resolves against the base URL.
    if (hasOwnScheme(cleaned) && scheme != "http:" && scheme != "https:")
        return cleaned;
    auto base = URL::parse(baseURL_);
    // An unparsable base falls back to the page URL, and with neither the reference must parse on
    // its own; any failure gives an empty string.
    if (!base)
        base = URL::parse(pageURL_);
    auto resolved = base ? base->resolve(cleaned) : URL::parse(cleaned);
    return resolved ? resolved->string() : std::string();
}

std::string WebDocumentContainer::partURL(const char* src, const char* baseURL) const
{
    if (!src || !*src)
        return {};
    const std::string reference = trimmed(src);
    // data: URLs, in any letter case, are returned as written without resolving.
    if (lowercase(reference.substr(0, 5)) == "data:")
        return reference;
    std::string url;
    // A non-empty base passed by litehtml takes the place of the document's; if it does not parse
    // the result is empty.
    if (baseURL && *baseURL) {
        auto base = URL::parse(baseURL);
        auto resolved = base ? base->resolve(reference) : std::nullopt;
        url = resolved ? resolved->string() : std::string();
    } else {
        url = absoluteURL(reference);
    }
    // Only the network's own schemes come through absoluteURL as http(s); file: and the rest stay raw.
    return url.starts_with("http://") || url.starts_with("https://") ? url : std::string();
}

void WebDocumentContainer::want(std::string url, PartKind kind)
{
    // An empty URL is never recorded; insert leaves an existing entry as it is, so asking twice
    // for one part records it once.
    if (!url.empty())
        missing_.insert({ std::move(url), kind });
}

std::shared_ptr<WebDocumentContainer::FontFace> WebDocumentContainer::face(
    const std::string& families, int weight, bool italic)
{
    // Faces are cached by family list, weight and slant: "Georgia, serif" at 700 italic gives the
    // key "Georgia, serif|700i".
    const std::string key = families + "|" + std::to_string(weight) + (italic ? "i" : "");
    if (auto found = faces_.find(key); found != faces_.end())
        return found->second;
    FcPattern* pattern = FcPatternCreate();
    std::string_view rest = families;
    // Each comma-separated family, trimmed of spaces and quotes, is added in the page's order so
    // fontconfig prefers earlier ones; empty entries are skipped.
    while (!rest.empty()) {
        const auto comma = rest.find(',');
        const std::string family = trimmed(rest.substr(0, comma));
        if (!family.empty())
            FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    FcPatternAddInteger(pattern, FC_WEIGHT, fontconfigWeight(weight));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Configuration and default substitution fill in what the pattern leaves out before matching,
    // as fontconfig expects.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* matched = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    auto made = std::make_shared<FontFace>();
    // With no match, Cairo's toy face stands in: sans-serif, italic or upright, bold from weight
    // 600.
    made->face = matched
        ? cairo_ft_font_face_create_for_pattern(matched)
        : cairo_toy_font_face_create("sans-serif", italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
            weight >= 600 ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    // The Cairo face takes its own reference to the matched pattern, so this one is released here;
    // a failed match has nothing to release.
    if (matched)
        FcPatternDestroy(matched);
    faces_[key] = made;
    return made;
}

litehtml::uint_ptr WebDocumentContainer::create_font(const litehtml::tchar_t* faceName, int size, int weight,
    litehtml::font_style italic, unsigned int decoration, litehtml::font_metrics* fm)
{
    auto loaded = std::make_unique<LoadedFont>();
    // A null face name falls back to sans-serif; only fontStyleItalic sets the slant.
    loaded->face = face(faceName ? faceName : "sans-serif", weight, italic == litehtml::fontStyleItalic);
    // Sizes are clamped to 1 to 1000 pixels so a zero or enormous computed size still makes a
    // usable scaled font.
    loaded->size = std::clamp(size, 1, 1000);
    cairo_matrix_t scale, identity;
    cairo_matrix_init_scale(&scale, loaded->size, loaded->size);
    cairo_matrix_init_identity(&identity);
    loaded->font = cairo_scaled_font_create(loaded->face->face, &scale, &identity, Font::Face::options());
    loaded->decoration = decoration;
    cairo_font_extents_t extents;
    cairo_scaled_font_extents(loaded->font, &extents);
    // Ascent and descent round up to whole pixels for litehtml's integer layout; the height
    // reported is their sum.
    loaded->ascent = static_cast<int>(std::ceil(extents.ascent));
    loaded->descent = static_cast<int>(std::ceil(extents.descent));
    if (fm) {
        cairo_text_extents_t x;
        cairo_scaled_font_text_extents(loaded->font, "x", &x);
        fm->ascent = loaded->ascent;
        fm->descent = loaded->descent;
        fm->height = loaded->ascent + loaded->descent;
        // y_bearing is negative above the baseline, so an "x" reaching 7.2 pixels up gives an
        // x-height of 7.
        fm->x_height = static_cast<int>(std::round(-x.y_bearing));
        // Spaces are drawn only under underline or line-through, where the line must run across
        // them.
        fm->draw_spaces = (decoration & (litehtml::font_decoration_underline | litehtml::font_decoration_linethrough))
            != 0;
    }
    // Ownership passes to litehtml as an integer handle; delete_font turns it back into the
    // LoadedFont and frees it, releasing the scaled font and its share of the face.
    return reinterpret_cast<litehtml::uint_ptr>(loaded.release());
}

void WebDocumentContainer::delete_font(litehtml::uint_ptr font)
{
    delete reinterpret_cast<LoadedFont*>(font);
}

std::shared_ptr<litehtml::element> WebDocumentContainer::create_element(const litehtml::tchar_t* tag,
    const litehtml::string_map& attributes, const std::shared_ptr<litehtml::document>& document)
{
    // Tags are tried in this order and the first match wins; returning null leaves litehtml to
    // make its own element.
    if (WebButtonInputElement::isButtonInput(tag, attributes))
        return std::make_shared<WebButtonInputElement>(document);
    if (WebBorderBoxElement::isMenu(tag))
        return std::make_shared<WebBorderBoxElement>(document);
    if (WebPictureElement::isPicture(tag))
        return std::make_shared<WebPictureElement>(document);
    if (WebRootElement::isRoot(tag))
        return std::make_shared<WebRootElement>(document);
    if (WebListItemElement::isListItem(tag))
        return std::make_shared<WebListItemElement>(document);
    if (WebTableCellElement::isTableCell(tag))
        return std::make_shared<WebTableCellElement>(document);
    if (WebTableElement::isTable(tag))
        return std::make_shared<WebTableElement>(document);
    if (WebTableRowElement::isRow(tag))
        return std::make_shared<WebTableRowElement>(document);
    if (WebStyleElement::isStyle(tag))
        return std::make_shared<WebStyleElement>(document);
    if (WebTextAreaElement::isTextArea(tag))
        return std::make_shared<WebTextAreaElement>(document);
    return nullptr;
}

int WebDocumentContainer::text_width(const litehtml::tchar_t* text, litehtml::uint_ptr font)
{
    cairo_text_extents_t extents;
    // x_advance is how far the pen moves, trailing spaces included, rather than the width of the
    // ink.
    cairo_scaled_font_text_extents(reinterpret_cast<LoadedFont*>(font)->font, text, &extents);
    // litehtml places words at whole pixels: rounding each to the nearest keeps a line as long as
    // the font lays it out, where rounding up made every line a pixel a word longer.
    return static_cast<int>(std::lround(extents.x_advance));
}

void WebDocumentContainer::draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr font,
    litehtml::web_color color, const litehtml::position& pos)
{
    auto* cairo = reinterpret_cast<cairo_t*>(hdc);
    const auto* loaded = reinterpret_cast<LoadedFont*>(font);
    cairo_save(cairo);
    applyClip(cairo);
    setColor(cairo, color);
    cairo_set_scaled_font(cairo, loaded->font);
    // The baseline sits the descent above the bottom of the box litehtml gives for this run of
    // text.
    const double baseline = pos.bottom() - loaded->descent;
    cairo_move_to(cairo, pos.left(), baseline);
    cairo_show_text(cairo, text);
    // Decoration lines thicken with the font: 1 pixel up to size 14, 2 at size 28.
    const double lineWidth = std::max(1.0, loaded->size / 14.0);
    const auto line = [&](double y) {
        // Each line spans the text's rounded width from the box's left edge.
        cairo_rectangle(cairo, pos.left(), y, text_width(text, font), lineWidth);
        cairo_fill(cairo);
    };
    if (loaded->decoration & litehtml::font_decoration_underline)
        line(baseline + lineWidth);
    if (loaded->decoration & litehtml::font_decoration_linethrough)
        line(baseline - loaded->ascent / 3.0);
    if (loaded->decoration & litehtml::font_decoration_overline)
        line(pos.top());
    cairo_restore(cairo);
}

void WebDocumentContainer::draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker)
{
    auto* cairo = reinterpret_cast<cairo_t*>(hdc);
    cairo_save(cairo);
    applyClip(cairo);
    setColor(cairo, marker.color);
    const auto& box = marker.pos;
    if (!marker.image.empty()) {
        // A loaded marker picture replaces the shape; a missing or broken one falls through to the
        // shape for the marker type.
        auto found = pictures_.find(partURL(marker.image.c_str(), marker.baseurl));
        if (found != pictures_.end() && found->second) {
            // Set up as a single no-repeat background so drawPicture scales the picture to exactly
            // the marker box.
            litehtml::background_paint paint;
            paint.clip_box = paint.border_box = box;
            paint.image_size.width = box.width;
            paint.image_size.height = box.height;
            paint.position_x = box.x;
            paint.position_y = box.y;
            paint.repeat = litehtml::background_repeat_no_repeat;
            drawPicture(cairo, found->second, paint);
            cairo_restore(cairo);
            return;
        }
    }
    switch (marker.marker_type) {
    case litehtml::list_style_type_circle:
        cairo_set_line_width(cairo, 1);
        // The circle's radius is half a pixel short of the box so its 1-pixel stroke stays inside.
        cairo_arc(
            cairo, box.x + box.width / 2.0, box.y + box.height / 2.0, box.width / 2.0 - 0.5, 0, 2 * std::numbers::pi);
        cairo_stroke(cairo);
        break;
    case litehtml::list_style_type_disc:
        cairo_arc(cairo, box.x + box.width / 2.0, box.y + box.height / 2.0, box.width / 2.0, 0, 2 * std::numbers::pi);
        cairo_fill(cairo);
        break;
    case litehtml::list_style_type_square:
        cairo_rectangle(cairo, box.x, box.y, box.width, box.height);
        cairo_fill(cairo);
        break;
    default:
        // Numbered markers are text, which litehtml draws itself.
        break;
    }
    cairo_restore(cairo);
}

void WebDocumentContainer::load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseURL, bool)
{
    auto url = partURL(src, baseURL);
    // Only URLs not yet in pictures_ are asked for, so a broken picture is not asked for again.
    if (!url.empty() && !pictures_.contains(url))
        want(std::move(url), PartKind::Picture);
}

void WebDocumentContainer::get_image_size(
    const litehtml::tchar_t* src, const litehtml::tchar_t* baseURL, litehtml::size& size)
{
    // Size is 0 by 0 until the picture arrives; a broken one takes a brokenPictureSize square so
    // its placeholder has room.
    size.width = 0;
    size.height = 0;
    auto found = pictures_.find(partURL(src, baseURL));
    if (found == pictures_.end())
        return;
    if (!found->second) {
        size.width = size.height = brokenPictureSize;
        return;
    }
    size.width = cairo_image_surface_get_width(found->second.get());
    size.height = cairo_image_surface_get_height(found->second.get());
}

void WebDocumentContainer::draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& background)
{
    auto* cairo = reinterpret_cast<cairo_t*>(hdc);
    cairo_save(cairo);
    applyClip(cairo);
    // Clips first to the rounded border box, then to the clip box, each cut to the reach so very
    // large boxes still clip.
    WebBoxPainter::addOutline(
        cairo, WebBoxPainter::withinReach(cairo, background.border_box), background.border_radius);
    cairo_clip(cairo);
    const auto clipBox = WebBoxPainter::withinReach(cairo, background.clip_box);
    cairo_rectangle(cairo, clipBox.x, clipBox.y, clipBox.width, clipBox.height);
    cairo_clip(cairo);
    // A fully transparent colour paints nothing.
    if (background.color.alpha) {
        setColor(cairo, background.color);
        cairo_paint(cairo);
    }
    if (!background.image.empty()) {
        auto found = pictures_.find(partURL(background.image.c_str(), background.baseurl.c_str()));
        if (found != pictures_.end() && found->second)
            drawPicture(cairo, found->second, background);
    }
    cairo_restore(cairo);
}

void WebDocumentContainer::drawPicture(
    cairo_t* cairo, const Surface& surface, const litehtml::background_paint& background) const
{
    const int width = cairo_image_surface_get_width(surface.get());
    const int height = cairo_image_surface_get_height(surface.get());
    const auto& size = background.image_size;
    // An empty picture or a zero target size draws nothing, which also keeps the scale below from
    // dividing by zero.
    if (width <= 0 || height <= 0 || size.width <= 0 || size.height <= 0)
        return;
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface.get());
    cairo_matrix_t matrix;
    // Cairo's pattern matrix maps page space to picture space, so the picture-to-page transform
    // (move to the position, scale the picture to image_size) is built and then inverted: a
    // 100-pixel picture shown 50 wide scales by 0.5, inverted to 2.
    cairo_matrix_init_translate(&matrix, background.position_x, background.position_y);
    cairo_matrix_scale(&matrix, double(size.width) / width, double(size.height) / height);
    cairo_matrix_invert(&matrix);
    cairo_pattern_set_matrix(pattern, &matrix);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
    const auto repeat = background.repeat;
    // No-repeat stops the picture at its edges; every other mode tiles both ways, and the fill
    // rectangle below limits tiling to the axes the mode repeats on.
    cairo_pattern_set_extend(
        pattern, repeat == litehtml::background_repeat_no_repeat ? CAIRO_EXTEND_NONE : CAIRO_EXTEND_REPEAT);
    const auto clip = WebBoxPainter::withinReach(cairo, background.clip_box);
    double left = clip.x, top = clip.y, right = clip.right(), bottom = clip.bottom();
    // No-repeat and repeat-y keep the fill to one picture width from position_x; no-repeat and
    // repeat-x keep it to one picture height from position_y. Repeat-x at y 10 with a height of 20
    // fills only rows 10 to 30 of the clip.
    if (repeat == litehtml::background_repeat_no_repeat || repeat == litehtml::background_repeat_repeat_y) {
        left = std::max(left, double(background.position_x));
        right = std::min(right, double(background.position_x + size.width));
    }
    if (repeat == litehtml::background_repeat_no_repeat || repeat == litehtml::background_repeat_repeat_x) {
        top = std::max(top, double(background.position_y));
        bottom = std::min(bottom, double(background.position_y + size.height));
    }
    // Nothing is filled when the picture lies wholly outside the clip.
    if (right > left && bottom > top) {
        cairo_set_source(cairo, pattern);
        cairo_rectangle(cairo, left, top, right - left, bottom - top);
        cairo_fill(cairo);
    }
    cairo_pattern_destroy(pattern);
}

void WebDocumentContainer::draw_borders(
    litehtml::uint_ptr hdc, const litehtml::borders& borders, const litehtml::position& box, bool)
{
    auto* cairo = reinterpret_cast<cairo_t*>(hdc);
    cairo_save(cairo);
    applyClip(cairo);
    // The box is cut to the reach before drawing, as for backgrounds.
    WebBoxPainter::drawBorders(cairo, borders, WebBoxPainter::withinReach(cairo, box));
    cairo_restore(cairo);
}

void WebDocumentContainer::set_base_url(const litehtml::tchar_t* baseURL)
{
    auto resolved = baseURL ? absoluteURL(baseURL) : std::string();
    // Only a base whose resolved form begins with http replaces the current one; a null,
    // unresolvable or other-scheme base leaves it as it was.
    if (resolved.starts_with("http"))
        baseURL_ = resolved;
}

void WebDocumentContainer::on_anchor_click(const litehtml::tchar_t* url, const litehtml::element::ptr&)
{
    // Clicks reach anchorClicked_ only when it is set and the link has a URL.
    if (url && anchorClicked_)
        anchorClicked_(url);
}

void WebDocumentContainer::transform_text(litehtml::tstring& text, litehtml::text_transform transform)
{
    // Any other transform leaves the text as it is.
    if (transform == litehtml::text_transform_uppercase)
        text = WebTextCase::uppercase(text);
    else if (transform == litehtml::text_transform_lowercase)
        text = WebTextCase::lowercase(text);
    else if (transform == litehtml::text_transform_capitalize)
        text = WebTextCase::capitalized(text);
}

void WebDocumentContainer::import_css(litehtml::tstring& text, const litehtml::tstring& url, litehtml::tstring& baseURL)
{
    auto absolute = partURL(url.c_str(), baseURL.c_str());
    // One deeper than the sheet doing the importing: the page's base has depth 0, so the page's
    // own imports have depth 1.
    const std::size_t depth = importDepthOf(baseURL) + 1;
    // Nothing is imported when the URL is not http(s), was already imported for this page (which
    // also breaks import cycles), or lies deeper than maximumImportDepth.
    if (absolute.empty() || imported_.contains(absolute) || depth > maximumImportDepth)
        return;
    auto found = styleSheets_.find(absolute);
    // Not fetched yet: recorded as missing, and text stays as litehtml gave it.
    if (found == styleSheets_.end()) {
        want(std::move(absolute), PartKind::StyleSheet);
        return;
    }
    // A sheet that would take the page past maximumStyleSheetBytes in all, or that isShallowEnough
    // rejects, is skipped and does not count towards the total.
    if (importedBytes_ + found->second.size() > maximumStyleSheetBytes
        || !WebStyleElement::isShallowEnough(found->second))
        return;
    importedBytes_ += found->second.size();
    imported_.emplace(absolute, depth);
    text = found->second;
    // litehtml gets the sheet's text with the sheet's own URL as base, so its imports resolve from
    // there and importDepthOf finds its depth.
    baseURL = absolute;
}

std::size_t WebDocumentContainer::importDepthOf(const std::string& url) const
{
    auto found = imported_.find(url);
    // A URL not imported for this page counts as depth 0.
    return found == imported_.end() ? 0 : found->second;
}

void WebDocumentContainer::set_clip(const litehtml::position& box, const litehtml::border_radiuses&, bool, bool)
{
    // Each clip is recorded as a plain rectangle on clips_; applyClip draws them at each drawing
    // call.
    clips_.push_back(box);
}

void WebDocumentContainer::del_clip()
{
    // A del_clip with nothing recorded does nothing.
    if (!clips_.empty())
        clips_.pop_back();
}

void WebDocumentContainer::applyClip(cairo_t* cairo) const
{
    // Every recorded clip is intersected in push order, each cut to the reach first.
    for (const auto& box : clips_) {
        const auto clip = WebBoxPainter::withinReach(cairo, box);
        cairo_rectangle(cairo, clip.x, clip.y, clip.width, clip.height);
        cairo_clip(cairo);
    }
}

void WebDocumentContainer::get_client_rect(litehtml::position& client) const
{
    // The client rectangle is the layout size, not the view's: a page laid out 980 wide in a
    // 400-wide view sees 980.
    client = { 0, 0, layoutWidth_, layoutHeight_ };
}

void WebDocumentContainer::get_media_features(litehtml::media_features& media) const
{
    media.type = litehtml::media_type_screen;
    media.width = layoutWidth_;
    media.height = layoutHeight_;
    // Device width and height stay the view's while width and height are the layout's, so
    // device-width queries see the real screen.
    media.device_width = viewportWidth_;
    media.device_height = viewportHeight_;
    media.color = 8;
    media.color_index = 256;
    media.monochrome = 0;
    media.resolution = 96;
}

void WebDocumentContainer::get_language(litehtml::tstring& language, litehtml::tstring& culture) const
{
    // The language is fixed to English with no culture.
    language = "en";
    culture = "";
}

}
