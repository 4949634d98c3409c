#pragma once

#include "mimeTransferDecoding.h"
#include "safe_file_name.h"

#include <string>
#include <string_view>

namespace zelkit::mime {

// What a part of a split message becomes.
enum class PartKind { Text, Html, Rtf, Attachment, SMime };

// Status of writing one part: 0 written, -1 not created, not fully written or not closed.
constexpr int kPartWritten = 0;
constexpr int kPartNotWritten = -1;

// The output files of one split (BrevanneEnregistrerDonnees): the text body as "corps.txt" in the mail folder,
// the HTML body as "corps.html" in the HTML folder, the RTF body as "message.rtf", each attachment under its own
// name and an S/MIME body as "smime.p7m" in the attachment folder. A folder argument ends with "/". When folders
// are files, each argument is the one file for its kind, and an empty text or HTML argument writes nothing.
// An attachment's name from the mail becomes a file name in UTF-8 (fileNameFromMail); a missing or refused one is
// the unnamed-part counter and ".txt". A name already given in this split, one of the splitter's own file names,
// or one that a link, a folder or any other entry that is no plain file holds in the folder gets a counter before
// its extension instead; names are shortened to what the folder leaves room for, keeping their extension.
class OutputFiles {
public:
    OutputFiles(std::string mailfolder, std::string htmlfolder, std::string pjfolder, bool foldersAreFiles);

    // The first text, HTML and RTF part of a message fill their file; a later one is kept as an attachment.
    PartKind settle(PartKind wanted);
    bool textTaken() const { return m_textTaken; }

    struct Result {
        int status = kPartNotWritten;
        bool fileWritten = false; // false also when nothing was to be written
        bool closeFailed = false; // created and filled, but closing failed
        size_t length = 0; // bytes written
    };

    Result write(PartKind kind, std::string_view nameFromMail, std::string_view bytes);

    // Hands the bytes of a part to the sink piece by piece; false when the sink refused one.
    using ByteSource = std::function<bool(const ByteSink &)>;

    // The same, for bytes that come in pieces: they go to the file as they come.
    Result write(PartKind kind, std::string_view nameFromMail, const ByteSource &bytes);

private:
    std::string m_mailfolder;
    std::string m_htmlfolder;
    std::string m_pjfolder;
    bool m_foldersAreFiles;
    FolderFileNames m_attachmentNames;
    bool m_textTaken = false;
    bool m_htmlTaken = false;
    bool m_rtfTaken = false;
};

} // namespace zelkit::mime
