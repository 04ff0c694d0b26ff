#pragma once

#include <litehtml/litehtml.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

struct _cairo;
struct _cairo_surface;
struct _cairo_scaled_font;

namespace platform {

// What litehtml asks of the web view, answered over Cairo with fonts that fontconfig picks by
// family, weight and style. It lays out one document at a viewport width and draws it into any
// Cairo context (the hdc litehtml hands back is a cairo_t*), at whatever scale that context has.
//
// It never fetches: style sheets and pictures that the document names are answered from what the
// web view has already loaded, and the ones still missing are listed so that the view can load
// them and build the document again. Only http, https and data parts are ever listed.
class WebDocumentContainer final : public litehtml::document_container {
public:
    enum class PartKind { StyleSheet, Picture };
    struct Part {
        std::string url;
        PartKind kind;
        friend bool operator<(const Part& a, const Part& b) { return a.url < b.url; }
    };

    // `pageURL` is the absolute address the page came from; parts are taken against it.
    WebDocumentContainer(std::string pageURL, int viewportWidth, int viewportHeight);
    ~WebDocumentContainer();
    WebDocumentContainer(const WebDocumentContainer&) = delete;
    WebDocumentContainer& operator=(const WebDocumentContainer&) = delete;

    // Deeper elements are left out (with all that follows them): litehtml walks the tree
    // recursively, and the stack must hold.
    static constexpr std::size_t maximumNesting = 256;
    // The memory litehtml's objects for a page may take (see WebPageShape); a page that would need
    // more is laid out as far as this goes.
    static constexpr std::size_t maximumLayoutBytes = 96 * 1024 * 1024;
    // A document takes each style sheet once (so that a sheet importing itself, or two importing
    // each other, end), at most this many imports deep, and no more than this many bytes of them:
    // litehtml parses an import inside the parse of the sheet that names it.
    static constexpr std::size_t maximumImportDepth = 8;
    static constexpr std::size_t maximumStyleSheetBytes = 1024 * 1024;
    // How deep the blocks of a style sheet may nest (see WebStyleElement); a deeper sheet is left out.
    static constexpr std::size_t maximumStyleNesting = 32;

    // The page parsed and laid out to the viewport's width (or to the width its own viewport asks
    // for), as far as maximumLayoutBytes and maximumNesting go; null for a page whose markup the
    // parser could not build within its budget, or one litehtml refuses.
    litehtml::document::ptr layOut(const std::string& html);
    // The first half of layOut: the page parsed and shaped for its layout (see WebLayoutBounds),
    // to be rendered at layoutWidth().
    litehtml::document::ptr parse(const std::string& html);
    // Lays the document out again at another width, its justified lines stretched to it.
    void render(litehtml::document& document, int width);
    // The width in CSS pixels that the page was laid out at; the view scales it to its own width.
    int layoutWidth() const { return layoutWidth_; }

    void setStyleSheet(const std::string& url, std::string text) { styleSheets_[url] = std::move(text); }
    // A picture ready to draw, as WebPictureDecoder makes it; null means it could not be had (or
    // decoded) and is not asked for again.
    void setPicture(const std::string& url, std::shared_ptr<_cairo_surface> picture);
    // The room a picture that cannot be had takes where the page gives it none, in CSS pixels.
    static constexpr int brokenPictureSize = 20;
    // Whether the picture was tried and cannot be shown.
    bool isBrokenPicture(const litehtml::tchar_t* src) const;
    // The box that stands in for such a picture, filling `box`.
    void drawBrokenPicture(litehtml::uint_ptr hdc, const litehtml::position& box) const;
    // What the last layout asked for and has not been given.
    const std::set<Part>& missingParts() const { return missing_; }

    const std::string& title() const { return title_; }
    // A link's href taken against the page's base; raw when it names a scheme of its own.
    std::string absoluteURL(std::string_view reference) const;
    void setAnchorClicked(std::function<void(const std::string& url)> handler) { anchorClicked_ = std::move(handler); }

    // litehtml's side.
    litehtml::uint_ptr create_font(const litehtml::tchar_t* faceName, int size, int weight, litehtml::font_style italic,
        unsigned int decoration, litehtml::font_metrics* fm) override;
    void delete_font(litehtml::uint_ptr font) override;
    int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr font) override;
    void draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr font,
        litehtml::web_color color, const litehtml::position& pos) override;
    int pt_to_px(int pt) const override { return pt * 96 / 72; }
    int get_default_font_size() const override { return 16; }
    const litehtml::tchar_t* get_default_font_name() const override { return "sans-serif"; }
    void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) override;
    void load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, bool redrawOnReady) override;
    void get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, litehtml::size& size) override;
    void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& background) override;
    void draw_borders(
        litehtml::uint_ptr hdc, const litehtml::borders& borders, const litehtml::position& box, bool root) override;
    void set_caption(const litehtml::tchar_t* caption) override { title_ = caption ? caption : ""; }
    void set_base_url(const litehtml::tchar_t* baseURL) override;
    void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override { }
    void on_anchor_click(const litehtml::tchar_t* url, const litehtml::element::ptr& element) override;
    void set_cursor(const litehtml::tchar_t*) override { }
    void transform_text(litehtml::tstring& text, litehtml::text_transform transform) override;
    void import_css(litehtml::tstring& text, const litehtml::tstring& url, litehtml::tstring& baseURL) override;
    void set_clip(
        const litehtml::position& box, const litehtml::border_radiuses& radius, bool validX, bool validY) override;
    void del_clip() override;
    void get_client_rect(litehtml::position& client) const override;
    std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t* tag,
        const litehtml::string_map& attributes, const std::shared_ptr<litehtml::document>& document) override;
    void get_media_features(litehtml::media_features& media) const override;
    void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override;

private:
    struct FontFace;
    struct LoadedFont;
    using Surface = std::shared_ptr<_cairo_surface>;

    std::shared_ptr<FontFace> face(const std::string& families, int weight, bool italic);
    // An absolute address for a part, or empty when it is not one the page may load.
    std::string partURL(const char* src, const char* baseURL) const;
    void want(std::string url, PartKind kind);
    // How many imports deep the sheet at `url` was taken; 0 for the page itself.
    std::size_t importDepthOf(const std::string& url) const;
    void applyClip(_cairo* cairo) const;
    void drawPicture(_cairo* cairo, const Surface& surface, const litehtml::background_paint& background) const;

    std::string pageURL_;
    std::string baseURL_;
    int viewportWidth_ = 0;
    int viewportHeight_ = 0;
    int layoutWidth_ = 0;
    int layoutHeight_ = 0;
    std::string title_;
    std::map<std::string, std::string> styleSheets_;
    // The sheets the document being laid out has taken, with how deep each was imported.
    std::map<std::string, std::size_t> imported_;
    std::size_t importedBytes_ = 0;
    // An empty surface marks a picture that could not be had.
    std::map<std::string, Surface> pictures_;
    std::set<Part> missing_;
    std::map<std::string, std::shared_ptr<FontFace>> faces_;
    std::vector<litehtml::position> clips_;
    std::function<void(const std::string&)> anchorClicked_;
    std::unique_ptr<litehtml::context> context_;
};

}
