/*
 * Sorts litehtml's display values into tables, row groups, columns and table parts of any kind.
 */
#include "Platform/UI/WebTableDisplay.h"

namespace platform {

bool WebTableDisplay::isTable(litehtml::style_display display)
{
    return display == litehtml::display_table || display == litehtml::display_inline_table;
}

bool WebTableDisplay::isPart(litehtml::style_display display)
{
    // Row groups and columns come in through the helpers below, alongside captions, rows and
    // cells.
    return isRowGroup(display) || isColumn(display) || display == litehtml::display_table_caption
        || display == litehtml::display_table_cell || display == litehtml::display_table_row;
}

bool WebTableDisplay::isRowGroup(litehtml::style_display display)
{
    return display == litehtml::display_table_row_group || display == litehtml::display_table_header_group
        || display == litehtml::display_table_footer_group;
}

bool WebTableDisplay::isColumn(litehtml::style_display display)
{
    return display == litehtml::display_table_column || display == litehtml::display_table_column_group;
}

}
