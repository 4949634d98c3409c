// A library that exports what the plug-in must not, one symbol of each kind, beside one function it may export.
#define EXPORTED __attribute__((visibility("default")))

extern "C" {
EXPORTED int strayCounter = 1;
EXPORTED thread_local int strayPerThread = 2;
EXPORTED __attribute__((weak)) int strayWeak()
{
    return 3;
}
// The name of the plug-in's entry, as a variable.
EXPORTED int REALPluginMain = 4;
EXPORTED int crypterMem()
{
    return 0;
}
}

// Static data of a parser class that the library does not offer.
namespace zelkit::parser {
struct EXPORTED MailPart {
    static int stray;
};
int MailPart::stray = 5;
} // namespace zelkit::parser
