#pragma once

#include "parseurMime2/email.h"
#include "temp_dir.h"

#include <string>

// The message parser's content file as the store tests use it: messages of the mailbox "Entree" whose content
// file lies in a temporary folder, and the type-2 records that describe them.
namespace zeltest {

// Makes email a message of the mailbox, its content file in dir.
void placeInMailbox(zelkit::parser::Email &email, const TempDir &dir);
// The record of email, which is stored first when it changed.
std::string recordOf(zelkit::parser::Email &email);
// The message a record describes, its content file in dir.
zelkit::parser::Email fromRecord(const TempDir &dir, const std::string &record);

} // namespace zeltest
