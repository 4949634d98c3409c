#include "cryptopj.h"

#include "cryptinterface.h"
#include "keyheader.h"
#include "progress.h"
#include "sealed_file.h"
#include "safe_file_name.h"
#include "status.h"
#include "wholefile.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

namespace zelkit {

namespace {

// What the two key-stream layers add to a container.
constexpr int64_t kLayersLength = 2 * static_cast<int64_t>(kKeyHeaderSize);
constexpr int64_t kMaxFlatLength = kMaxContainerFileLength - kLayersLength;
// Extracted files are written in pieces of this size.
constexpr std::size_t kPieceLength = 1 << 20;

// Reads a file to pack or a container, with the codes of the container's operations.
int readInputFile(const std::string &path, int64_t maxLength, std::string &bytes)
{
    switch (readWholeFile(path, maxLength, bytes)) {
    case WholeFileRead::Ok: return kOk;
    case WholeFileRead::Missing: return kFileNotFound;
    case WholeFileRead::TooLong: return kContainerTooLong;
    case WholeFileRead::Unreadable: break;
    }
    return kCannotReadWhole;
}

// Creates (or empties) path and writes bytes. A file that cannot be written whole is removed again, so that no
// truncated container or document is left looking complete.
int writeWholeFile(const std::string &path, std::string_view bytes)
{
    TypFileRefUnix file(path);
    if (file.OpenDF(TypFileRef::Create) != kOk)
        return kCannotCreate;
    const int written = file.Write(bytes.data(), bytes.size());
    if (file.CloseDF() != kOk || written != kOk) {
        file.Delete();
        return kCannotWrite;
    }
    return kOk;
}

// Creates path and writes length bytes into it, a piece at a time, each piece filled by fill (done bytes written
// before it). A file that cannot be written whole is removed again; a piece that cannot be had ends with its code.
template <typename Fill>
int writeFilePieces(const std::string &path, std::size_t length, Fill fill)
{
    TypFileRefUnix file(path);
    if (file.OpenDF(TypFileRef::Create) != kOk)
        return static_cast<int>(kCannotCreate);
    std::string piece(std::min(length, kPieceLength), '\0');
    int result = kOk;
    for (std::size_t done = 0; done < length && result == kOk;) {
        const std::span<char> chunk(piece.data(), std::min(piece.size(), length - done));
        result = fill(done, chunk);
        if (result == kOk && file.Write(chunk.data(), chunk.size()) != kOk)
            result = kCannotWrite;
        done += chunk.size();
    }
    if (file.CloseDF() != kOk && result == kOk)
        result = kCannotWrite;
    if (result != kOk)
        file.Delete();
    return result;
}

// A decrypted container as a flat form: the structure is read through a small window, the files' bytes are left to
// be read piece by piece.
class SealedSource : public FlatSource
{
public:
    explicit SealedSource(SealedFileReader &sealed) : m_sealed(sealed) {}
    std::size_t size() const override { return static_cast<std::size_t>(m_sealed.DataLength()); }
    bool read(std::size_t position, char *target, std::size_t count) override
    {
        if (position < m_start || position + count > m_start + m_window.size()) {
            m_start = position;
            m_window.resize(std::max(count, std::min(kWindowLength, size() - position)));
            if (m_sealed.Read(position, m_window) != kOk) {
                m_window.clear();
                return false;
            }
        }
        std::memcpy(target, m_window.data() + (position - m_start), count);
        return true;
    }

private:
    static constexpr std::size_t kWindowLength = 64 << 10;
    SealedFileReader &m_sealed;
    std::string m_window;
    std::size_t m_start = 0;
};

// Writes every file of a loaded container into destFolder, in order, under a name made safe; write(index, target)
// writes the bytes of an entry into the file at target.
template <typename Write>
int extractFiles(const TypPieceJointe &container, std::string_view destFolder, Write write)
{
    if (container.GetNbFiles() == 0)
        return static_cast<int>(kNoFileInContainer);
    FolderFileNames names{std::string(destFolder)};
    for (std::size_t i = 0; i < container.GetNbFiles(); ++i) {
        std::string_view name, data;
        container.GetDataN(i, name, data);
        std::string leaf = safeLeafName(name);
        leaf.resize(std::min(leaf.size(), kMaxExtractedNameLength));
        // An entry without a usable name ("", ".", "..") is still a document of the message: it is kept under
        // a counter, and the entries after it are extracted too.
        const std::string target = names.claim(leaf);
        if (target.empty())
            return static_cast<int>(kCannotCreate);
        if (const int result = write(i, target); result != kOk)
            return result;
    }
    return static_cast<int>(kOk);
}

// The pieces of a path list; an empty list has none, an empty piece is kept (and fails as a path).
std::vector<std::string_view> splitPathList(std::string_view list)
{
    std::vector<std::string_view> pieces;
    if (list.empty())
        return pieces;
    for (std::size_t start = 0;;) {
        const std::size_t bar = list.find('|', start);
        pieces.push_back(list.substr(start, bar - start));
        if (bar == std::string_view::npos)
            return pieces;
        start = bar + 1;
    }
}

int packFiles(std::string_view paths, TypPieceJointe &container)
{
    for (const std::string_view path : splitPathList(paths)) {
        // The client hands absolute paths. A "|" inside one of them splits it into pieces, and the pieces after the
        // first are relative: they are refused rather than looked for in whatever the current folder is.
        if (path.empty() || path.front() != '/')
            return kFileNotFound;
        std::string bytes;
        if (const int result = readInputFile(std::string(path), kMaxFlatLength, bytes); result != kOk)
            return result;
        if (const int result = container.AddBlock(TypInfo{}, std::move(bytes), ZELGetFichierNameFromFullPath(path));
            result != kOk)
            return result;
    }
    return kOk;
}

// The clear flat form of the container of the files of paths.
int buildFlatContainer(std::string_view paths, std::string_view user, std::string_view recipients, std::string &flat)
{
    TypPieceJointe container;
    if (const int result = container.SetExpediteur(user); result != kOk)
        return result;
    if (const int result = container.SetDestinataire(recipients); result != kOk)
        return result;
    if (const int result = packFiles(paths, container); result != kOk)
        return result;
    container.GetStruct(flat);
    return static_cast<int64_t>(flat.size()) > kMaxFlatLength ? kContainerTooLong : kOk;
}

} // namespace

int ZELCrypterPieceJointe2(std::string_view paths, const std::string &destination, std::string_view user,
                           std::string_view keyFolder, std::string_view recipients, bool trace,
                           const LocalTimeSource &now)
{
    return guarded([&] {
        std::string flat;
        if (const int result = buildFlatContainer(paths, user, recipients, flat); result != kOk)
            return result;
        std::string block;
        if (const int result = crypterbinaireMem2(flat, block, user, keyFolder, trace, now); result != kOk)
            return result;
        return writeWholeFile(destination, block);
    });
}

int ZELDecrypterPJ(const std::string &source, std::string_view destFolder, std::string_view keyFolder, bool trace)
{
    return guarded([&] {
        say(trace, "ZELVARON DECRYPTAGE - v1.01 - Korvex\n");
        // The container is read and decrypted a piece at a time, straight into the files it holds.
        SealedFileReader sealed(keyFolder, trace);
        switch (sealed.Open(source, kMaxContainerFileLength)) {
        case SealedFileReader::Opened::Ok: break;
        case SealedFileReader::Opened::Missing: return static_cast<int>(kFileNotFound);
        case SealedFileReader::Opened::TooLong: return static_cast<int>(kContainerTooLong);
        case SealedFileReader::Opened::Unreadable: return static_cast<int>(kCannotReadWhole);
        case SealedFileReader::Opened::Refused: return sealed.refusal();
        }
        SealedSource flat(sealed);
        TypPieceJointe container;
        if (const int result = container.LoadStructure(flat); result != kOk)
            return result;
        return extractFiles(container, destFolder, [&](std::size_t index, const std::string &target) {
            std::string_view name;
            std::size_t position = 0, length = 0;
            container.GetDataPositionN(index, name, position, length);
            return writeFilePieces(target, length, [&](std::size_t done, std::span<char> piece) {
                return sealed.Read(position + done, piece);
            });
        });
    });
}

int ZELExtractFiles(const TypPieceJointe &container, std::string_view destFolder)
{
    return extractFiles(container, destFolder, [&](std::size_t index, const std::string &target) {
        std::string_view name, data;
        container.GetDataN(index, name, data);
        return writeWholeFile(target, data);
    });
}

std::string ZELGetFichierNameFromFullPath(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos || slash == 0 || slash + 1 == path.size())
        return std::string(path);
    return std::string(path.substr(slash + 1));
}

} // namespace zelkit
