#pragma once

#include <QString>

// The POP3 client of the receive run. The engine keeps one for the whole run of the program.
class pop
{
public:
    bool fReceiveInProgress = false;
    QString frxfolder; // the inbox directory that received messages go into; empty when there is none
};
