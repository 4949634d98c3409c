#pragma once

// The line end the client writes into its own texts (status file, patient header, export markers). CR LF:
// the patient-header reader splits at CR, and Qt's text views break lines at the LF.
inline constexpr char kEndOfLine[] = "\r\n";
