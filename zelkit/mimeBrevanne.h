#pragma once

#include <string>
#include <string_view>

namespace zelkit {

// Results of BrevanneDemimer.
constexpr int kDemimeOk = 0;
constexpr int kDemimeCloseFailed = -1; // a single-part message whose file could not be closed
constexpr int kDemimeFailed = -3;

// BrevanneDemimer: splits one received clear message (its raw text, header included) into files: the text body
// as "corps.txt" in mailfolder, the HTML body as "corps.html" in htmlfolder, an RTF body as "message.rtf", each
// attachment under its own name and an S/MIME body as "smime.p7m" in pjfolder. Folder arguments end with "/" and
// must exist. With foldersarefiles not 0, each argument is instead the path of the one file for its kind.
// Returns kDemimeOk, kDemimeFailed (no body, a broken multipart structure, nothing written) or
// kDemimeCloseFailed.
int BrevanneDemimer(std::string_view medonnees, const std::string &mailfolder, const std::string &htmlfolder,
    const std::string &pjfolder, int foldersarefiles);

} // namespace zelkit
