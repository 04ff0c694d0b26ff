/*
 * Captures the console while log and printError write to the error stream and print writes to
 * standard output. Each log message gets a trailing newline and printf-style formatting, while
 * print and printError keep their text exactly as given.
 */
#include "Platform/Foundation/Console.h"
#include "Support/ConsoleCapture.h"

#include <gtest/gtest.h>

TEST(Console, MessagesKeepTheirTextAndStream)
{
    pelmo::test::ConsoleCapture console;
    platform::log("Creation of Photos Directory Failed.");
    platform::printError("Error allocating color space\n");
    platform::log("failed to make complete framebuffer object %x", 0x8cd6u);
    platform::print("%dx%d", 160, 200);

    EXPECT_EQ(console.error(),
        "Creation of Photos Directory Failed.\nError allocating color space\nfailed to make complete framebuffer "
        "object 8cd6\n");
    EXPECT_EQ(console.output(), "160x200");
}
