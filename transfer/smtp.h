#pragma once

// The SMTP client of the send run; the engine replaces it by a new one after each sent message.
class smtp
{
public:
    bool fSendnProgress = false;
};
