#pragma once

// litehtml's own headers need its main one first.
#include <litehtml/litehtml.h>

#include <litehtml/el_td.h>

namespace platform {

// A table cell whose declared width is its content's, as CSS says, with its padding and borders
// around it. The table layout of litehtml 0.6 takes a cell's width as the width of its whole
// column, padding and borders included, so every such column came out that much too narrow; the
// cell hands the table its column's full width and takes back its own content width. Its
// presentational attributes, and its table's, style it as browsers do (see WebTableAttributes).
class WebTableCellElement final : public litehtml::el_td {
public:
    static bool isTableCell(const litehtml::tchar_t* tag);

    explicit WebTableCellElement(const std::shared_ptr<litehtml::document>& document);

    void parse_attributes() override;
    litehtml::css_length get_css_width() const override;
    void set_css_width(litehtml::css_length& width) override;

private:
    // Padding and borders across, when the width is a content width given in pixels.
    bool hasContentWidth(const litehtml::css_length& width) const;
    int horizontalFrame() const;
};

}
