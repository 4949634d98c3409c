#pragma once

#include <QSet>
#include <QString>

#include <functional>

class QIODevice;
class gestionphone;

// The import of the network's user directory, an export with one <utilisateur> element per user holding
// <nom>, <email> and <ville>. The elements are found by plain text search (TextHelpers::ExtractXMLBLock), as
// the network's exports are tagged text more than XML: no encoding declared, "&" left unescaped. Contents are
// taken verbatim. Every user whose address the book does not hold yet becomes a network correspondent named
// "nom, ville", numbered as Addentry numbers, and committed as it is added. The book's addresses and highest
// number are read once per import, since nothing else writes to the book while the import's modal notice is
// up. The file comes from outside, so what it can make the import read is bounded.
class DirectoryImport
{
public:
    // Only the beginning of a larger file is read.
    static constexpr qint64 kLargestFile = 64 * 1024 * 1024;
    // Users after these are not read.
    static constexpr int kMostUsers = 200000;
    // A user with a longer name, address or town is left out.
    static constexpr int kLongestField = 255;

    // afterEachUser runs once for every user read, added or not.
    explicit DirectoryImport(gestionphone &store, std::function<void()> afterEachUser = {});

    struct Outcome
    {
        int added = 0;
        // Users the file holds were not read: past the size or user limits, with a field too long, or in a
        // user that the file cuts off.
        bool partlyRead = false;
    };

    // Reads the directory from source and adds its new users. A file in UTF-8 is read as such, any other as
    // Latin-1 (Windows-1252).
    Outcome run(QIODevice &source);

    // The fields of one user as the file gives them: the first element of each kind.
    struct DirectoryUser;

private:
    // What the import knows of the book: its addresses and the number the next entry gets.
    struct Book
    {
        QSet<QString> addresses;
        int next;
    };

    // Adds a user whose address the book does not hold; false when it was left out.
    bool add(const DirectoryUser &user, Book &book);

    gestionphone &m_store;
    std::function<void()> m_afterEachUser;
};
