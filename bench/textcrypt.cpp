// The client's whole-text paths as whole processes against coreutils' base64 on the same files, runs interleaved.
// Text encryption and decryption: zelkit_text, which loads the plug-in through the client's plug-in host and calls
// RBCrypterMem4 or RBDecrypterMem4 on the whole text held in memory, and writes the whole result. The armour alone:
// zelkit_armour, the library's whole-text encoding and decoding that those methods run (the plug-in has no method of
// its own for it). Anchors: base64 -w 60 and base64 -d. Output goes to /dev/null for both. The first lines give
// the start-up of each command, which weighs on the 16 MiB figures; each operation's line is followed by the peak
// memory of our process as a multiple of the text.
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
    const std::string tool = ZEL_KIT_TEXT;
    const std::string armourTool = ZEL_KIT_ARMOUR;
    zeltest::KeyFolder keys;
    // The plug-in takes the year from the system clock.
    keys.addForThisYearAndNext({.name = "Master", .lenkey = 8 << 20, .seed = 1});
    keys.addForThisYearAndNext({.name = "drmartin", .lenkey = 8 << 20, .seed = 2});
    const std::string keyFolder = keys.folder();
    {
        // What a process costs before it does any work, for the figures below to be read against.
        const zeltest::TempDir dir;
        const std::string tiny = (dir.path() / "tiny.txt").string();
        zeltest::writeFile(tiny, sampleText(100));
        bench::compare({"start-up (armour encode of 100 bytes)", "base64 -w 60",
                        [&] { bench::runProcess({"base64", "-w", "60", tiny}); },
                        [&] { bench::runProcess({armourTool, "encode", tiny}); }},
                       rounds);
        bench::compare({"start-up (text encryption of 100 bytes)", "base64 -w 60",
                        [&] { bench::runProcess({"base64", "-w", "60", tiny}); },
                        [&] { bench::runProcess({tool, "encrypt", tiny, keyFolder}); }},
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
        bench::runProcess({armourTool, "encode", text}, armour);
        bench::runProcess({tool, "encrypt", text, keyFolder}, sealed);
        const std::string size = std::to_string(mib) + " MiB";
        const auto compare = [&](const std::string &name, const std::vector<std::string> &anchor,
                                 const std::vector<std::string> &ours) {
            long peak = 0;
            bench::compare({name + ", " + size, anchor.front() + " " + anchor.at(1),
                            [&] { bench::runProcess(anchor); },
                            [&] { peak = std::max(peak, bench::runProcess(ours)); }},
                           rounds);
            std::printf("%-40s peak memory %.0f MiB, %.2f x the text\n", "", peak / 1024.0,
                        peak / 1024.0 / static_cast<double>(mib));
        };
        compare("armour encode", {"base64", "-w", "60", text}, {armourTool, "encode", text});
        compare("armour decode", {"base64", "-d", base64}, {armourTool, "decode", armour});
        compare("text encryption", {"base64", "-w", "60", text}, {tool, "encrypt", text, keyFolder});
        compare("text decryption", {"base64", "-d", base64}, {tool, "decrypt", sealed, keyFolder});
    }
}
