/*
 * Helpers that place a parser Email in the "Entree" mailbox with its work folder in a temporary
 * folder. They also turn the message into a type-2 record and back, expecting a 0 status from the
 * parser each way.
 */
#include "content_mailbox.h"

#include <gtest/gtest.h>

namespace zeltest {

void placeInMailbox(zelkit::parser::Email &email, const TempDir &dir)
{
    email.setWorkFolder(dir.folder());
    email.setNomBal("Entree");
}

std::string recordOf(zelkit::parser::Email &email)
{
    std::string record;
    EXPECT_EQ(email.getTocContent(record, 2), 0);
    return record;
}

zelkit::parser::Email fromRecord(const TempDir &dir, const std::string &record)
{
    zelkit::parser::Email email;
    EXPECT_EQ(email.initFromToc(record, "Entree", "", 2), 0);
    email.setWorkFolder(dir.folder()); // reading a record puts the work folder back to "./"
    return email;
}

} // namespace zeltest
