// Rebuild of the message index over 10,000 processed message directories of the inbox (header, body, one
// attachment, read status), as whole processes, start-up included: the engine's rebuild (index_rebuild) against the
// least work a C program can do for the same rows (index_walk: the same reads, the same inserts with one prepared
// statement in one transaction, the index opened as the engine opens it; it takes the header's texts as they stand
// where the engine decodes encoded words and dates). Each run fills a new index made with the engine's schema. Both
// warm (files in the page cache) and cold: before each cold run the kernel drops its page cache, dentries and
// inodes (root only); the benchmark then checks, on a sample of the tree's files, that none of their pages stayed in
// memory, and prints how many did.
#include "side_by_side.h"

#include "engine/userfolder.h"
#include "temp_dir.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kMessages = 10000;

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

// A user folder whose inbox holds the messages.
struct Setup
{
    Setup()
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
    }

    // A new, empty index file, as the first start makes it.
    std::string newIndexFile()
    {
        const std::string file = (user.path() / ("toc2-" + std::to_string(++runs) + ".rdb")).string();
        sqlite3 *db = nullptr;
        if (sqlite3_open(file.c_str(), &db) != SQLITE_OK ||
            sqlite3_exec(db, userfolder::kIndexSchema, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error("index not created: " + file);
        sqlite3_close(db);
        return file;
    }

    zeltest::TempDir user;
    fs::path inbox;
    int runs = 0;
};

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
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 7;
    Setup setup;
    const std::string folder = setup.inbox.string();
    std::string file;
    const auto newIndex = [&] { file = setup.newIndexFile(); };
    const auto anchor = [&] { bench::runProcess({ZEL_INDEX_WALK, folder, file}); };
    const auto ours = [&] { bench::runProcess({ZEL_INDEX_REBUILD, folder, file}); };
    bench::compare({.name = "index rebuild, 10,000 messages, warm",
                    .anchorName = "C walk",
                    .anchor = anchor,
                    .ours = ours,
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
                    .anchor = anchor,
                    .ours = ours,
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
