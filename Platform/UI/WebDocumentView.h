#pragma once

#include "Platform/UI/View.h"

#include <litehtml/litehtml.h>

#include <memory>
#include <vector>

namespace platform {

class WebDocumentContainer;

// A laid-out page as a view inside the web view's scroll view, drawn in tiles so that a long
// page never needs one bitmap of its whole height: only the tiles near what is on screen are
// drawn and kept. `zoom` shrinks a page wider than the view to fit it. A tap goes to the page,
// which tells its container when it lands on a link.
class WebDocumentView : public View {
public:
    static constexpr double tileHeight = 512;

    static std::shared_ptr<WebDocumentView> create();
    WebDocumentView();

    // The document must have been laid out by the container, which must outlive it here.
    void setDocument(litehtml::document::ptr document, std::shared_ptr<WebDocumentContainer> container, double zoom);
    const litehtml::document::ptr& document() const { return document_; }
    double zoom() const { return zoom_; }
    // Keeps the tiles that meet the rectangle (in this view's bounds) and a screen around it.
    void showTilesNear(const Rect& visible);

    void touchesBegan(const Touches& touches, const Event& event) override;
    void touchesEnded(const Touches& touches, const Event& event) override;

private:
    class Tile;
    using Press = bool (litehtml::document::*)(int, int, int, int, litehtml::position::vector&);

    void pressAt(const Touches& touches, Press press);

    // Declared first so that it goes last: the document hands its fonts back to it as it goes.
    std::shared_ptr<WebDocumentContainer> container_;
    litehtml::document::ptr document_;
    double zoom_ = 1.0;
    std::vector<std::shared_ptr<Tile>> tiles_;
};

}
