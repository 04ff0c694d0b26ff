#pragma once

// litehtml's own headers need its main one first.
#include <litehtml/litehtml.h>

#include <litehtml/el_table.h>

namespace platform {

// A <table> whose presentational attributes (border, cellspacing, width, height, align) style it
// as browsers do (see WebTableAttributes).
class WebTableElement final : public litehtml::el_table {
public:
    static bool isTable(const litehtml::tchar_t* tag);

    explicit WebTableElement(const std::shared_ptr<litehtml::document>& document);

    void parse_attributes() override;
};

}
