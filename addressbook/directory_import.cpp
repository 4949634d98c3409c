#include "addressbook/directory_import.h"

#include "addressbook/gestionphone.h"
#include "platform/textcodec.h"
#include "platform/texthelpers.h"

#include <QIODevice>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <optional>

struct DirectoryImport::DirectoryUser
{
    std::optional<QString> nom;
    std::optional<QString> email;
    std::optional<QString> ville;
    bool tooLong = false;
};

namespace {

constexpr int kNetworkEncrypted = 1;

const QString kUserTag = QStringLiteral("utilisateur");

// The network's exports name no encoding and are often Latin-1: a text that is not valid UTF-8 is taken as
// Windows-1252, which reads every Latin-1 letter the same.
QString directoryText(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return textcodec::decode(bytes, TextEncoding::Windows1252);
}

// The content of the first element of that tag in a user's content, taken as it stands (blanks, line ends,
// entities and all); nothing without one.
std::optional<QString> field(const QString &user, const QString &tag, bool &tooLong)
{
    QString content;
    int position = 1;
    if (!TextHelpers::ExtractXMLBLock(user, tag, 1, content, position))
        return std::nullopt;
    tooLong = tooLong || content.size() > DirectoryImport::kLongestField;
    return content;
}

DirectoryImport::DirectoryUser readUser(const QString &content)
{
    DirectoryImport::DirectoryUser user;
    user.nom = field(content, QStringLiteral("nom"), user.tooLong);
    user.email = field(content, QStringLiteral("email"), user.tooLong);
    user.ville = field(content, QStringLiteral("ville"), user.tooLong);
    return user;
}

// Names and towns are stored with their quotes turned into blanks.
QString withoutQuotes(QString text)
{
    return text.replace(u'\'', u' ').replace(u'"', u' ');
}

// 1-based position of the first match at or after position, 0 when there is none; letter case ignored, as the
// tag search does.
int find(const QString &text, const QString &what, int position)
{
    return static_cast<int>(text.indexOf(what, position - 1, Qt::CaseInsensitive)) + 1;
}

} // namespace

DirectoryImport::DirectoryImport(gestionphone &store, std::function<void()> afterEachUser)
    : m_store(store)
    , m_afterEachUser(std::move(afterEachUser))
{
}

DirectoryImport::Outcome DirectoryImport::run(QIODevice &source)
{
    Outcome outcome;
    std::optional<QSet<QString>> addresses = m_store.addresses();
    Book book{addresses.value_or(QSet<QString>()), m_store.nextNumber()};
    // A book that cannot be read takes no one.
    if (!addresses || book.next < 1)
        return outcome;
    // A file says how much it holds: a small one then costs no buffer of the largest size.
    const qint64 length = source.isSequential() ? kLargestFile : std::min(kLargestFile, source.size() - source.pos());
    const QString text = directoryText(source.read(length));
    outcome.partlyRead = !source.atEnd();

    const QString opening = u'<' + kUserTag;
    const QString closing = QStringLiteral("</") + kUserTag;
    int position = 1;
    int nextOpening = 0;
    for (int users = 0; position <= text.size();) {
        if (nextOpening < position)
            nextOpening = find(text, opening, position);
        const int nextClosing = find(text, closing, position);
        if (nextOpening == 0)
            break;
        if (nextClosing == 0) {
            outcome.partlyRead = true; // a user that the file cuts off
            break;
        }
        // A closing tag ahead of every opening one closes an empty user: stepped over without searching the
        // rest of the text for the opening tag again.
        if (nextClosing < nextOpening) {
            position = nextClosing + static_cast<int>(kUserTag.size());
            continue;
        }
        if (users == kMostUsers) {
            outcome.partlyRead = true;
            break;
        }
        QString content;
        if (!TextHelpers::ExtractXMLBLock(text, kUserTag, 1, content, position)) {
            outcome.partlyRead = true; // an opening tag that never ends with ">"
            break;
        }
        ++users;
        const DirectoryUser user = readUser(content);
        outcome.partlyRead = outcome.partlyRead || user.tooLong;
        if (add(user, book))
            ++outcome.added;
        if (m_afterEachUser)
            m_afterEachUser();
    }
    return outcome;
}

bool DirectoryImport::add(const DirectoryUser &user, Book &book)
{
    if (user.tooLong || !user.nom || !user.email || book.addresses.contains(*user.email))
        return false;
    const QString nom = withoutQuotes(*user.nom) + QStringLiteral(", ") + withoutQuotes(user.ville.value_or(QString()));
    if (!m_store.insertEntry(book.next, *user.email, nom, kNetworkEncrypted))
        return false;
    ++book.next;
    book.addresses.insert(*user.email);
    return true;
}
