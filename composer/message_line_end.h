#pragma once

#include <QChar>

// The line end of the texts the composer writes: the body, the patient header and its end markers.
inline constexpr QChar kMessageLineEnd = u'\r';
