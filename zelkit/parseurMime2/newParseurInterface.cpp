#include "newParseurInterface.h"

#include "cryptounix.h"
#include "email.h"
#include "mimeAttachmentNames.h"
#include "safe_file_name.h"
#include "status.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace zelkit {

namespace {

using parser::Email;
using parser::MailPart;

// Longer names cannot be file names here.
constexpr std::size_t kLongestName = 255;

// MyLowerCasePerso: the ASCII letters in lower case, every other byte kept.
std::string MyLowerCasePerso(std::string text)
{
    for (char &c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The files of one split. The folders given may be one and the same: they then share their names, so that an
// attachment never takes the place of "corps.txt" or "corps.html".
class SplitFiles
{
public:
    SplitFiles(const std::string &mailfolder, const std::string &htmlfolder, const std::string &pjfolder)
        : m_pj(namesFor(pjfolder))
        , m_text(fixedPath(mailfolder, "corps.txt"))
        , m_html(fixedPath(htmlfolder, "corps.html"))
    {
    }

    int writeText(std::string_view bytes) const { return write(m_text, bytes, kDemime2TextNotCreated); }
    int writeHtml(std::string_view bytes) const { return write(m_html, bytes, kDemime2HtmlNotCreated); }

    int writeNamed(std::string_view nameFromMail, std::string_view bytes)
    {
        const std::string leaf = mime::fileNameFromMail(nameFromMail);
        const std::string path = leaf.empty() || leaf.size() > kLongestName ? std::string() : m_pj.claim(leaf);
        return write(path, bytes, kDemime2PartNotCreated);
    }

private:
    struct Folder {
        std::string path;
        FolderFileNames names;
    };

    FolderFileNames &namesFor(const std::string &folder)
    {
        for (const auto &known : m_folders) {
            std::error_code ec;
            if (known->path == folder || std::filesystem::equivalent(known->path, folder, ec))
                return known->names;
        }
        m_folders.push_back(std::make_unique<Folder>(Folder { folder, FolderFileNames(folder + "/") }));
        return m_folders.back()->names;
    }

    // The path of one of the splitter's own files, claimed before any attachment; empty when that name is taken
    // by a link or a folder (the file is then not created).
    std::string fixedPath(const std::string &folder, const std::string &name)
    {
        const std::string path = namesFor(folder).claim(name);
        return path.ends_with("/" + name) ? path : std::string();
    }

    // The file is created, or emptied when it exists, and written whole.
    static int write(const std::string &path, std::string_view bytes, int notCreated)
    {
        if (path.empty())
            return notCreated;
        TypFileRefUnix file(path);
        if (file.OpenDF(TypFileRef::Create) != kOk)
            return notCreated;
        const int written = file.Write(bytes.data(), bytes.size());
        const int closed = file.CloseDF();
        return written == kOk && closed == kOk ? kOk : kDemime2NotWrittenWhole;
    }

    std::vector<std::unique_ptr<Folder>> m_folders;
    FolderFileNames &m_pj;
    const std::string m_text;
    const std::string m_html;
};

// The part's name as the other splitter reads it (RFC 2231 parameters, encoded words); else the name that the
// parser read by its own rules, which also take misspelt parameter names.
std::string nameOf(const MailPart &part)
{
    std::string name = mime::ExtractFileName(mime::parseStructured(part.getContentDispositionValue()),
                                             mime::parseStructured(part.getContentTypeValue()));
    if (name.empty())
        name = !part.getFileName().empty() ? part.getFileName() : part.getPjName();
    return name;
}

int writePart(MailPart &part, SplitFiles &files)
{
    const std::string name = nameOf(part);
    std::string type = MyLowerCasePerso(part.getContentType());
    std::string_view content;
    const int decoding = part.getDecodedContent(content);
    if (decoding != 0)
        return decoding;
    if (name.empty() && type.empty() && part.getContentDisposition().empty() && part.getTransferEncoding().empty())
        type = "text/plain";
    if (!name.empty())
        return files.writeNamed(name, content);
    if (type == "text/plain")
        return files.writeText(content);
    if (type == "text/html")
        return files.writeHtml(content);
    // An unnamed part of another kind has no file.
    return kDemime2PartNotCreated;
}

} // namespace

int BrevanneDemimer2(std::string_view medonnees, const std::string &mailfolder, const std::string &htmlfolder,
                     const std::string &pjfolder)
{
    return guarded([&] {
        // A message that cannot be parsed has no parts, and nothing is written.
        Email email;
        email.initFromEml(medonnees.substr(0, medonnees.find('\0')));
        SplitFiles files(mailfolder, htmlfolder, pjfolder);
        int status = 0;
        for (std::size_t i = 0; i < email.getNumberOfPart(); ++i) {
            MailPart *part = nullptr;
            if (email.getMailPartAt(i, part) == 0)
                status = writePart(*part, files);
        }
        return status;
    });
}

} // namespace zelkit
