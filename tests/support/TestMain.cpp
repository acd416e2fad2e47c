/*
 * Sets process-wide signal and numeric locale state, then runs the tests.
 */
#include <clocale>
#include <gtest/gtest.h>

#include "platform/Signals.h"

int main(int argc, char** argv)
{
    IgnoreSigpipe();
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
