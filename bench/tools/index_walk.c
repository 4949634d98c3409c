/* The least work a C program can do for the rows of an index rebuild, as a whole process: index_walk FOLDER
 * INDEXFILE. For each message directory of FOLDER it checks the body, reads the status file and the header up to its
 * empty line, counts the attachments, and inserts a row with one prepared statement, all in one transaction, into
 * the index (an existing file with its table) opened as the engine opens it (WAL, synchronous NORMAL). It takes the
 * header's texts as they stand where the engine decodes encoded words and dates. */
#define _DEFAULT_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static void keep(char *to, size_t size, const char *from, const char *stops)
{
    size_t n = strcspn(from, stops);
    if (n >= size)
        n = size - 1;
    memcpy(to, from, n);
    to[n] = 0;
}

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: %s FOLDER INDEXFILE\n", argv[0]);
        return 2;
    }
    const char *folder = argv[1];
    sqlite3 *db = NULL;
    if (sqlite3_open_v2(argv[2], &db, SQLITE_OPEN_READWRITE, NULL) != SQLITE_OK ||
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; BEGIN", NULL, NULL, NULL) != SQLITE_OK)
        return 1;
    sqlite3_stmt *insert = NULL;
    if (sqlite3_prepare_v2(db, "insert into messages (classeur,dossier,typemessage,dest,thedate,subject,nbpj,statut) "
                               "values (?,?,?,?,?,?,?,?)", -1, &insert, NULL) != SQLITE_OK)
        return 1;
    struct dirent **entries = NULL;
    const int count = scandir(folder, &entries, NULL, alphasort);
    char path[4096];
    char buffer[16384];
    for (int i = 0; i < count; ++i) {
        const char *name = entries[i]->d_name;
        struct stat st;
        snprintf(path, sizeof path, "%s/%s/corps.txt", folder, name);
        if (name[0] == '.' || entries[i]->d_type != DT_DIR || stat(path, &st) != 0)
            continue;
        int statut = 0;
        snprintf(path, sizeof path, "%s/%s/statut.dat", folder, name);
        const int fd = open(path, O_RDONLY);
        if (fd >= 0) {
            const ssize_t n = read(fd, buffer, sizeof buffer - 1);
            buffer[n > 0 ? n : 0] = 0;
            if (strncmp(buffer, "S:", 2) == 0)
                statut = atoi(buffer + 2);
            close(fd);
        }
        char dest[1024] = "", subject[1024] = "", date[256] = "";
        int type = 0;
        snprintf(path, sizeof path, "%s/%s/brut.txt", folder, name);
        FILE *header = fopen(path, "r");
        if (header) {
            while (fgets(buffer, sizeof buffer, header) && buffer[0] != '\r' && buffer[0] != '\n') {
                if (strncmp(buffer, "From: ", 6) == 0)
                    keep(dest, sizeof dest, buffer + 6, "<\r\n");
                else if (strncmp(buffer, "Subject: ", 9) == 0)
                    keep(subject, sizeof subject, buffer + 9, "\r\n");
                else if (strncmp(buffer, "Date: ", 6) == 0)
                    keep(date, sizeof date, buffer + 6, "\r\n");
                else if (strncmp(buffer, "X-ZELVARON:", 11) == 0)
                    type = 1;
            }
            fclose(header);
        }
        int attachments = 0;
        snprintf(path, sizeof path, "%s/%s/PJ", folder, name);
        DIR *pj = opendir(path);
        if (pj) {
            const struct dirent *entry;
            while ((entry = readdir(pj)))
                attachments += strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0;
            closedir(pj);
        }
        sqlite3_bind_text(insert, 1, "Entree", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 2, name, -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 3, type);
        sqlite3_bind_text(insert, 4, dest, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 5, date, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 6, subject, -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 7, attachments);
        sqlite3_bind_int(insert, 8, statut);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    for (int i = 0; i < count; ++i)
        free(entries[i]);
    free(entries);
    sqlite3_finalize(insert);
    const int committed = sqlite3_exec(db, "COMMIT", NULL, NULL, NULL);
    sqlite3_close(db);
    return committed == SQLITE_OK ? 0 : 1;
}
