#pragma once

// litehtml's own headers need its main one first.
#include <litehtml/litehtml.h>

#include <litehtml/el_tr.h>

namespace platform {

// A <tr> whose presentational attributes (height, align, valign) style it as browsers do (see
// WebTableAttributes).
class WebTableRowElement final : public litehtml::el_tr {
public:
    static bool isRow(const litehtml::tchar_t* tag);

    explicit WebTableRowElement(const std::shared_ptr<litehtml::document>& document);

    void parse_attributes() override;
};

}
