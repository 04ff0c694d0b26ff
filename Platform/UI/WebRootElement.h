#pragma once

// litehtml's own headers need its main one first.
#include <litehtml/litehtml.h>

#include "Platform/UI/WebLayoutBounds.h"

namespace platform {

// The page's <html>, which hands the styled tree to WebLayoutBounds once every element has its
// style and before litehtml builds its tables: the one moment at which the shapes whose layout
// costs more than their size can still be changed. It hands each style sheet to WebStyleCost before
// litehtml matches it against the tree, and shapes the tree again when a touch has litehtml compute
// some elements' styles anew, which undoes the shaping on them.
class WebRootElement final : public litehtml::html_tag {
public:
    static bool isRoot(const litehtml::tchar_t* tag);

    explicit WebRootElement(const std::shared_ptr<litehtml::document>& document);

    void apply_stylesheet(const litehtml::css& sheet) override;
    void parse_styles(bool isReparse = false) override;
    bool find_styles_changes(litehtml::position::vector& redrawBoxes, int x, int y) override;

private:
    WebLayoutBounds::Shape shape_;
};

}
