#include "app/app.h"

#include "qt_test_session.h"

#include <gtest/gtest.h>

// The application object is the program's QApplication, so this suite makes it in place of the
// shared test main's.
int main(int argc, char **argv)
{
    zeltest::QtTestSession session;
    App app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
