// Rebuild of the message index over 10,000 processed message directories of the inbox (header, body, one
// attachment, read status), against a plain C walk of the same tree that makes the same reads and the same
// inserts: for each message directory it checks the body, reads the status file and the header up to its empty
// line, counts the attachments, and inserts a row with one prepared statement, all in one transaction, with the
// index opened as the engine opens it (WAL, synchronous NORMAL). It is a floor: it takes the header's texts as
// they stand where the engine decodes encoded words and dates. Both warm (files in the page cache) and cold:
// before each cold run the kernel drops its page cache, dentries and inodes (root only); the benchmark then
// checks, on a sample of the tree's files, that none of their pages stayed in memory, and prints how many did.
#include "side_by_side.h"

#include "engine/gestionmail.h"
#include "engine/testing/engine_doubles.h"
#include "engine/userfolder.h"
#include "temp_dir.h"

#include <QCoreApplication>

#include <dirent.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kMessages = 10000;
constexpr char kCreateIndex[] = "create table messages (classeur varchar,dossier varchar,typemessage integer,"
                                "dest varchar,thedate date,subject varchar,nbpj integer,statut integer)";

std::string source(int n)
{
    const std::string number = std::to_string(n);
    return "Return-Path: <expediteur" + number + "@labo.example.fr>\r\n"
           "Received: from mx.example.fr by pop.example.fr; Mon, 5 Mar 2012 10:11:12 +0100\r\n"
           "Message-ID: <" + number + ".20120305101112@labo.example.fr>\r\n"
           "Date: Mon, 5 Mar 2012 10:11:12 +0100\r\n"
           "From: Laboratoire " + number + " <expediteur" + number + "@labo.example.fr>\r\n"
           "Reply-To: Laboratoire " + number + " <expediteur" + number + "@labo.example.fr>\r\n"
           "To: dr.martin@cabinet.example.fr\r\n"
           "Subject: =?ISO-8859-1?Q?R=E9sultats_d'analyse_n=B0?= " + number + "\r\n"
           "MIME-Version: 1.0\r\n"
           "Content-Type: text/plain; charset=ISO-8859-1\r\n"
           "X-ZELVARON: 1\r\n"
           "\r\n" + std::string(4000, 'x') + "\r\n";
}

// A user folder whose inbox holds the messages, and an engine on it.
struct Setup
{
    Setup() : engine(world.services())
    {
        inbox = user.path() / "Entree";
        for (int n = 0; n < kMessages; ++n) {
            const fs::path message = inbox / ("20120305-101112-" + std::to_string(100000 + n));
            fs::create_directories(message / "PJ");
            zeltest::writeFile(message / "brut.txt", source(n));
            zeltest::writeFile(message / "corps.txt", std::string(4000, 'y'));
            zeltest::writeFile(message / "PJ" / "resultat.pdf", "%PDF");
            zeltest::writeFile(message / "statut.dat", n % 2 ? "S:1\r\n" : "S:0\r\n");
        }
        engine.fclasseurs[userfolder::kInbox] = QString::fromStdString(inbox.string());
        engine.fnbclasseurs = 1;
    }

    // A new, empty index file, as the first start makes it.
    std::string newIndexFile()
    {
        const std::string file = (user.path() / ("toc2-" + std::to_string(++runs) + ".rdb")).string();
        sqlite3 *db = nullptr;
        if (sqlite3_open(file.c_str(), &db) != SQLITE_OK || sqlite3_exec(db, kCreateIndex, nullptr, nullptr, nullptr))
            throw std::runtime_error("index not created: " + file);
        sqlite3_close(db);
        return file;
    }

    zeltest::TempDir user;
    fs::path inbox;
    EngineWorld world;
    gestionmail engine;
    int runs = 0;
};

void rebuildWithEngine(Setup &setup, const std::string &file)
{
    setup.engine.fdb.setDatabaseFile(QString::fromStdString(file));
    if (!setup.engine.fdb.connect())
        throw std::runtime_error("index not opened");
    setup.engine.reloadfromfolders();
    setup.engine.fdb.close();
}

// The C walk: the same files read, the same row values found (sender, subject and date texts taken as they
// stand, without decoding), one prepared statement.
void rebuildInC(const std::string &folder, const std::string &file)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, "insert into messages (classeur,dossier,typemessage,dest,thedate,subject,nbpj,statut) "
                           "values (?,?,?,?,?,?,?,?)", -1, &insert, nullptr);
    struct dirent **entries = nullptr;
    const int count = scandir(folder.c_str(), &entries, nullptr, alphasort);
    char path[4096];
    char buffer[16384];
    for (int i = 0; i < count; ++i) {
        const char *name = entries[i]->d_name;
        struct stat st;
        std::snprintf(path, sizeof path, "%s/%s/corps.txt", folder.c_str(), name);
        if (name[0] == '.' || entries[i]->d_type != DT_DIR || stat(path, &st) != 0)
            continue;
        int statut = 0;
        std::snprintf(path, sizeof path, "%s/%s/statut.dat", folder.c_str(), name);
        if (const int fd = open(path, O_RDONLY); fd >= 0) {
            const ssize_t n = read(fd, buffer, sizeof buffer - 1);
            buffer[n > 0 ? n : 0] = 0;
            if (std::strncmp(buffer, "S:", 2) == 0)
                statut = std::atoi(buffer + 2);
            close(fd);
        }
        std::string dest, subject, date;
        int type = 0;
        std::snprintf(path, sizeof path, "%s/%s/brut.txt", folder.c_str(), name);
        if (FILE *header = std::fopen(path, "r")) {
            while (std::fgets(buffer, sizeof buffer, header) && buffer[0] != '\r' && buffer[0] != '\n') {
                if (std::strncmp(buffer, "From: ", 6) == 0)
                    dest.assign(buffer + 6, std::strcspn(buffer + 6, "<\r\n"));
                else if (std::strncmp(buffer, "Subject: ", 9) == 0)
                    subject.assign(buffer + 9, std::strcspn(buffer + 9, "\r\n"));
                else if (std::strncmp(buffer, "Date: ", 6) == 0)
                    date.assign(buffer + 6, std::strcspn(buffer + 6, "\r\n"));
                else if (std::strncmp(buffer, "X-ZELVARON:", 11) == 0)
                    type = 1;
            }
            std::fclose(header);
        }
        int attachments = 0;
        std::snprintf(path, sizeof path, "%s/%s/PJ", folder.c_str(), name);
        if (DIR *pj = opendir(path)) {
            while (const dirent *entry = readdir(pj))
                attachments += std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0;
            closedir(pj);
        }
        sqlite3_bind_text(insert, 1, "Entree", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 2, name, -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 3, type);
        sqlite3_bind_text(insert, 4, dest.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 5, date.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 6, subject.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 7, attachments);
        sqlite3_bind_int(insert, 8, statut);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    for (int i = 0; i < count; ++i)
        std::free(entries[i]);
    std::free(entries);
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

bool dropCaches()
{
    sync();
    std::ofstream drop("/proc/sys/vm/drop_caches");
    drop << "3\n";
    drop.flush();
    return drop.good();
}

// Pages of a file that are in the page cache (mapping a file reads none of it).
long residentPages(const std::string &path)
{
    const int fd = open(path.c_str(), O_RDONLY);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || st.st_size == 0) {
        if (fd >= 0)
            close(fd);
        return 0;
    }
    const long page = sysconf(_SC_PAGESIZE);
    const std::size_t pages = (static_cast<std::size_t>(st.st_size) + page - 1) / page;
    void *map = mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
    close(fd);
    if (map == MAP_FAILED)
        return 0;
    std::vector<unsigned char> resident(pages);
    long count = 0;
    if (mincore(map, static_cast<std::size_t>(st.st_size), resident.data()) == 0)
        for (const unsigned char r : resident)
            count += r & 1;
    munmap(map, static_cast<std::size_t>(st.st_size));
    return count;
}

// The files that a run reads of ten messages spread over the tree.
std::vector<std::string> coldSample(const fs::path &inbox)
{
    std::vector<std::string> sample;
    for (int n = 0; n < kMessages; n += kMessages / 10) {
        const fs::path message = inbox / ("20120305-101112-" + std::to_string(100000 + n));
        for (const char *file : {"brut.txt", "statut.dat", "corps.txt"})
            sample.push_back((message / file).string());
    }
    return sample;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 7;
    Setup setup;
    const std::string folder = setup.inbox.string();
    std::string file;
    const auto newIndex = [&] { file = setup.newIndexFile(); };
    bench::compare({.name = "index rebuild, 10,000 messages, warm",
                    .anchorName = "C walk",
                    .anchor = [&] { rebuildInC(folder, file); },
                    .ours = [&] { rebuildWithEngine(setup, file); },
                    .prepare = newIndex},
                   rounds);
    if (!dropCaches()) {
        std::printf("index rebuild, cold: not measured (this process may not drop the page cache)\n");
        return 0;
    }
    const std::vector<std::string> sample = coldSample(setup.inbox);
    long sampledPages = 0;
    long stayedResident = 0;
    int drops = 0;
    bench::compare({.name = "index rebuild, 10,000 messages, cold",
                    .anchorName = "C walk",
                    .anchor = [&] { rebuildInC(folder, file); },
                    .ours = [&] { rebuildWithEngine(setup, file); },
                    .prepare = [&] {
                        newIndex();
                        drops += dropCaches();
                        for (const std::string &path : sample) {
                            sampledPages += (static_cast<long>(fs::file_size(path)) + 4095) / 4096;
                            stayedResident += residentPages(path);
                        }
                    }},
                   rounds);
    std::printf("cold runs: caches dropped before each of %d runs (%d drops accepted); of %ld sampled pages of the "
                "tree, %ld were still in memory after a drop\n",
                2 * rounds, drops, sampledPages, stayedResident);
}
