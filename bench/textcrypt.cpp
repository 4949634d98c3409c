// The text paths as whole processes against coreutils' base64 on the same files, runs interleaved: the armour
// (zelkit_cli encode/decode against base64 -w 60 and base64 -d), and the text encryption and decryption (two key
// layers and the armour) against the same base64 runs. Output goes to /dev/null for both. The first line gives the
// start-up of both commands, which weighs on the 16 MiB figures.
#include "side_by_side.h"

#include "key_folder.h"
#include "temp_dir.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A French letter in Windows-1252 with LF line ends, repeated to the size asked.
std::string sampleText(std::size_t size)
{
    const std::string paragraph =
        "Cher confr\xE8re,\nJe vous adresse le compte rendu de l'examen pratiqu\xE9 le 12 mars. "
        "R\xE9sultats : h\xE9moglobine 13,2 g/dl ; plaquettes 245 000/mm3.\n"
        "Bien confraternellement, \x80 250 r\xE9gl\xE9s.\n";
    std::string text;
    text.reserve(size);
    while (text.size() < size)
        text += paragraph;
    text.resize(size);
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    const std::string tool = ZEL_KIT_CLI;
    zeltest::KeyFolder keys;
    keys.add({.name = "Master", .year = 2012, .lenkey = 8 << 20, .seed = 1});
    keys.add({.name = "drmartin", .year = 2012, .lenkey = 8 << 20, .seed = 2});
    const std::string keyFolder = keys.folder();
    {
        // What a process costs before it does any work, for the figures below to be read against.
        const zeltest::TempDir dir;
        const std::string tiny = (dir.path() / "tiny.txt").string();
        zeltest::writeFile(tiny, sampleText(100));
        bench::compare({"start-up (armour encode of 100 bytes)", "base64 -w 60",
                        [&] { bench::runProcess({"base64", "-w", "60", tiny}); },
                        [&] { bench::runProcess({tool, "encode", tiny}); }},
                       rounds);
    }
    for (const std::size_t mib : {16, 256}) {
        const zeltest::TempDir dir;
        const std::string text = (dir.path() / "text.txt").string();
        const std::string base64 = (dir.path() / "text.b64").string();
        const std::string armour = (dir.path() / "text.arm").string();
        const std::string sealed = (dir.path() / "text.zel").string();
        zeltest::writeFile(text, sampleText(mib << 20));
        bench::runProcess({"base64", "-w", "60", text}, base64);
        bench::runProcess({tool, "encode", text}, armour);
        bench::runProcess({tool, "encrypt", text, keyFolder}, sealed);
        const std::string size = std::to_string(mib) + " MiB";
        const auto process = [](std::vector<std::string> args) { return [args] { bench::runProcess(args); }; };
        bench::compare({"armour encode, " + size, "base64 -w 60", process({"base64", "-w", "60", text}),
                        process({tool, "encode", text})},
                       rounds);
        bench::compare({"armour decode, " + size, "base64 -d", process({"base64", "-d", base64}),
                        process({tool, "decode", armour})},
                       rounds);
        bench::compare({"text encryption, " + size, "base64 -w 60", process({"base64", "-w", "60", text}),
                        process({tool, "encrypt", text, keyFolder})},
                       rounds);
        bench::compare({"text decryption, " + size, "base64 -d", process({"base64", "-d", base64}),
                        process({tool, "decrypt", sealed, keyFolder})},
                       rounds);
    }
}
