// A small command around the library's paths, so that they can be timed (and their memory read) as whole
// processes beside the tools they are compared with:
//   zelkit_cli encode FILE | decode FILE                      the armour alone
//   zelkit_cli encrypt FILE KEYFOLDER | decrypt FILE KEYFOLDER  the text encryption (key "drmartin", 2012)
//   zelkit_cli unpack CONTAINER KEYFOLDER FOLDER/             decrypts an attachment container into FOLDER
// Texts go to standard output.
#include "binascii.h"
#include "cryptinterface.h"
#include "cryptopj.h"
#include "wholefile.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace {

bool writeOut(std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::tm in2012()
{
    std::tm when{};
    when.tm_year = 112;
    when.tm_mday = 1;
    return when;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s encode|decode|encrypt|decrypt FILE [KEYFOLDER] | unpack CONTAINER KEYFOLDER FOLDER/\n", argv[0]);
        return 2;
    }
    const std::string verb = argv[1];
    if (verb == "unpack" && argc > 4) {
        const int status = zelkit::ZELDecrypterPJ(argv[2], argv[4], argv[3], false);
        if (status != 0)
            std::fprintf(stderr, "unpack failed: %d\n", status);
        return status == 0 ? 0 : 1;
    }
    std::string input, output;
    // Read as the library reads its files.
    if (zelkit::readWholeFile(argv[2], INT32_MAX, input) != zelkit::WholeFileRead::Ok) {
        std::perror(argv[2]);
        return 1;
    }
    int status = 0;
    if (verb == "encode") {
        zelkit::BinToASCII(input, output);
    } else if (verb == "decode") {
        status = zelkit::ASCIIToBin(input, output);
    } else if (verb == "encrypt" && argc > 3) {
        status = zelkit::crypterMem4(input, output, "drmartin", argv[3], "dr.dupont@exemple.fr", "", "", "", nullptr,
                                     in2012);
    } else if (verb == "decrypt" && argc > 3) {
        std::string tail;
        status = zelkit::decrypterMem3(input, output, argv[3], tail);
    } else {
        std::fprintf(stderr, "unknown command\n");
        return 2;
    }
    if (status != 0) {
        std::fprintf(stderr, "%s failed: %d\n", verb.c_str(), status);
        return 1;
    }
    return writeOut(output) ? 0 : 1;
}
