#include "Clients/WaitingLine.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// A socket is named by the order it came in.
using Line = clients::WaitingLine<int>;

struct Crowd {
    std::map<std::string, std::size_t> places;
    Line::Places held() const
    {
        return [this](const std::string& address) {
            auto found = places.find(address);
            return found == places.end() ? std::size_t(0) : found->second;
        };
    }
};

std::vector<int> order(Line& line, const Line::Places& places)
{
    std::vector<int> names;
    for (auto waiting : line.inTurn(places))
        names.push_back(*waiting->socket);
    return names;
}

}

// A crowd that came first, holding places and waiting in numbers, is passed by those that hold
// less; among equals the first come goes first, and `first` agrees with the whole order.
TEST(WaitingLineTest, ThoseThatHoldTheLeastGoFirst)
{
    Crowd crowd { { { "crowd", 3 }, { "pair", 1 } } };
    Line line(16);
    const char* arrivals[] = { "crowd", "crowd", "pair", "crowd", "newcomer", "other" };
    for (int name = 0; name < 6; ++name)
        EXPECT_EQ(line.add(std::make_shared<int>(name), arrivals[name], crowd.held()), nullptr);
    EXPECT_EQ(order(line, crowd.held()), (std::vector<int> { 4, 5, 2, 0, 1, 3 }));
    EXPECT_EQ(*line.first(crowd.held())->socket, 4);
    EXPECT_EQ(line.from("crowd"), 3u);
    EXPECT_EQ(*line.take(line.first(crowd.held())).socket, 4);
    EXPECT_EQ(line.from("newcomer"), 0u);
    EXPECT_EQ(*line.first(crowd.held())->socket, 5);
}

// Past its bound the line sheds the newest of the address that holds the most, which is the
// newcomer itself when its address holds as much as any.
TEST(WaitingLineTest, PastItsBoundTheNewestOfTheLargestCrowdLeaves)
{
    Crowd crowd { { { "crowd", 2 } } };
    Line line(3);
    line.add(std::make_shared<int>(0), "crowd", crowd.held());
    line.add(std::make_shared<int>(1), "crowd", crowd.held());
    line.add(std::make_shared<int>(2), "other", crowd.held());
    auto left = line.add(std::make_shared<int>(3), "newcomer", crowd.held());
    ASSERT_TRUE(left);
    EXPECT_EQ(*left, 1);
    EXPECT_EQ(order(line, crowd.held()), (std::vector<int> { 2, 3, 0 }));
    left = line.add(std::make_shared<int>(4), "crowd", crowd.held());
    ASSERT_TRUE(left);
    EXPECT_EQ(*left, 4);
    EXPECT_EQ(line.size(), 3u);
}
