#include "addressbook/directory_import.h"

#include "addressbook/gestionphone.h"

#include <QIODevice>
#include <QSet>
#include <QXmlStreamReader>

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

bool named(const QXmlStreamReader &xml, QLatin1String tag)
{
    return xml.name().compare(tag, Qt::CaseInsensitive) == 0;
}

// The text of the element the reader stands on, its children's included, read to its end element; nothing
// when it is longer than the import takes.
std::optional<QString> readText(QXmlStreamReader &xml)
{
    QString text;
    bool tooLong = false;
    for (int depth = 1; depth > 0 && !xml.atEnd();) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Characters:
            tooLong = tooLong || text.size() + xml.text().size() > DirectoryImport::kLongestField;
            if (!tooLong)
                text += xml.text();
            break;
        default:
            break;
        }
    }
    if (tooLong)
        return std::nullopt;
    return text;
}

// The user element the reader stands on, read to its end element; the first element of each field counts.
// Nothing when the file ends or breaks inside it.
std::optional<DirectoryImport::DirectoryUser> readUser(QXmlStreamReader &xml)
{
    static const QLatin1String kNom("nom"), kEmail("email"), kVille("ville");
    DirectoryImport::DirectoryUser user;
    for (int depth = 1; depth > 0;) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: {
            std::optional<QString> *field = named(xml, kNom)     ? &user.nom
                                            : named(xml, kEmail) ? &user.email
                                            : named(xml, kVille) ? &user.ville
                                                                 : nullptr;
            if (!field || field->has_value()) {
                ++depth;
                break;
            }
            const std::optional<QString> text = readText(xml);
            user.tooLong = user.tooLong || !text;
            *field = text.value_or(QString());
            break;
        }
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Invalid:
            return std::nullopt;
        default:
            break;
        }
    }
    if (xml.hasError())
        return std::nullopt;
    return user;
}

// Names and towns are stored with their quotes turned into blanks.
QString withoutQuotes(QString text)
{
    return text.replace(u'\'', u' ').replace(u'"', u' ');
}

} // namespace

DirectoryImport::DirectoryImport(gestionphone &store, std::function<void()> afterEachUser)
    : m_store(store)
    , m_afterEachUser(std::move(afterEachUser))
{
}

int DirectoryImport::run(QIODevice &source)
{
    std::optional<QSet<QString>> addresses = m_store.addresses();
    Book book{addresses.value_or(QSet<QString>()), m_store.nextNumber()};
    // A book that cannot be read takes no one.
    if (!addresses || book.next < 1)
        return 0;
    QXmlStreamReader xml(source.read(kLargestFile));
    int users = 0;
    int added = 0;
    while (users < kMostUsers && !xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || !named(xml, QLatin1String("utilisateur")))
            continue;
        ++users;
        const std::optional<DirectoryImport::DirectoryUser> user = readUser(xml);
        if (user && add(*user, book))
            ++added;
        if (m_afterEachUser)
            m_afterEachUser();
    }
    return added;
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
