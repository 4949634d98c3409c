#include "qt_test_session.h"

#include <gtest/gtest.h>

#include <QApplication>

// Widget tests run without a display and without touching the user's session. A suite that
// defines its own main() (for its own application class) keeps this one out of the link.
int main(int argc, char **argv)
{
    zeltest::QtTestSession session;
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
