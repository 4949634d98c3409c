// The engine's index rebuild as a whole process: index_rebuild FOLDER INDEXFILE. An engine on fake surroundings,
// with FOLDER as its inbox, fills the index (an existing file with its table) from the folder's message directories,
// as a start-up with a new index does.
#include "engine/gestionmail.h"
#include "engine/testing/engine_doubles.h"
#include "engine/userfolder.h"

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FOLDER INDEXFILE\n", argv[0]);
        return 2;
    }
    EngineWorld world;
    gestionmail engine(world.services());
    engine.fclasseurs[userfolder::kInbox] = QString::fromLocal8Bit(argv[1]);
    engine.fnbclasseurs = 1;
    engine.fdb.setDatabaseFile(QString::fromLocal8Bit(argv[2]));
    if (!engine.fdb.connect())
        return 1;
    engine.reloadfromfolders();
    engine.fdb.close();
    return 0;
}
