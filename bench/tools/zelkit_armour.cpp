// The armour alone on a whole text, as a command of its own, so that it can be timed as a whole process beside
// coreutils' base64: the library's whole-text encoding and decoding, which the plug-in's text methods run on the
// whole text and which the plug-in offers no method of its own for. The text is held whole in memory and the result
// is made whole, then goes to standard output.
//   zelkit_armour encode FILE | decode FILE
#include "mapped_text.h"

#include "binascii.h"

#include <cstdio>
#include <string>

int main(int argc, char **argv)
{
    const std::string verb = argc == 3 ? argv[1] : "";
    if (verb != "encode" && verb != "decode") {
        std::fprintf(stderr, "usage: %s encode|decode FILE\n", argv[0]);
        return 2;
    }
    const MappedText mapped(argv[2]);
    if (!mapped.isValid())
        return 1;
    std::string output;
    if (verb == "encode") {
        zelkit::BinToASCII(mapped.text(), output);
    } else if (const int status = zelkit::ASCIIToBin(mapped.text(), output); status != 0) {
        std::fprintf(stderr, "decode failed: %d\n", status);
        return 1;
    }
    return writeOut(output) ? 0 : 1;
}
