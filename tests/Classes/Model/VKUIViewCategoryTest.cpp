/*
 * Checks removeAllSubviews: it detaches every direct child of a view, leaves each child's own
 * subviews in place, and changes nothing on a view without subviews.
 */
#include "Classes/Model/VKUIViewCategory.h"

#include "Platform/UI/View.h"

#include <gtest/gtest.h>

TEST(VKUIViewCategoryTest, RemovesEverySubviewAndOnlyThose)
{
    auto view = platform::View::create();
    auto nested = platform::View::create();
    std::vector<std::shared_ptr<platform::View>> children;
    for (int i = 0; i < 3; ++i) {
        children.push_back(platform::View::create());
        view->addSubview(children.back());
    }
    // nested sits one level down, to show that the removal does not recurse.
    children.front()->addSubview(nested);

    removeAllSubviews(*view);
    EXPECT_TRUE(view->subviews().empty());
    for (const auto& child : children)
        EXPECT_EQ(child->superview(), nullptr);
    EXPECT_EQ(nested->superview(), children.front()); // grandchildren stay with their parents
    removeAllSubviews(*view); // an empty view stays empty
}
