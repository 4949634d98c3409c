#pragma once

#include <QString>

// The text that shows a message type code, or a recipient's security mode, to the user: "ZELVARON" for 1,
// "S/MIME" for 2 and 3, "En Clair" for anything else. The send run matches recipients' modes by these texts.
QString messageTypeText(int type);
