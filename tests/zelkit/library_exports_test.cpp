// What libzelkit.so offers other programs: every symbol of its dynamic table, whatever its kind, is checked
// against what the library means to offer.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One defined symbol of a library's dynamic table, as readelf names its kind and binding.
struct DynamicSymbol {
    std::string kind;    // FUNC, OBJECT, TLS, IFUNC, NOTYPE...
    std::string binding; // GLOBAL, WEAK, UNIQUE
    std::string name;
};

std::vector<DynamicSymbol> exportedSymbols(const std::string &library)
{
    const std::string command = "readelf --dyn-syms --wide '" + library + "'";
    std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(command.c_str(), "r"), pclose);
    std::string text;
    char buffer[4096];
    for (std::size_t n; pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;)
        text.append(buffer, n);
    EXPECT_TRUE(pipe && pclose(pipe.release()) == 0) << command;

    std::vector<DynamicSymbol> symbols;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string number, value, size, visibility, section;
        DynamicSymbol symbol;
        if (fields >> number >> value >> size >> symbol.kind >> symbol.binding >> visibility >> section >> symbol.name
            && std::isdigit(static_cast<unsigned char>(number.front())) && section != "UND")
            symbols.push_back(symbol);
    }
    return symbols;
}

const std::set<std::string> kPlainFunctions = {
    "REALPluginMain",
    "crypterMem", "crypterMem2", "crypterMem3", "crypterMem4", "crypterMemPriv3",
    "decrypterMem", "decrypterMem2", "decrypterMem3", "decrypterMem4", "decrypterMemPriv3",
    "crypterbinaireMem2", "decrypterbinaireMem2",
    "crypter", "crypter2", "crypter3", "crypter4", "crypterPriv3",
    "decrypter", "decrypter2", "decrypter3", "decrypterPriv3",
    "crypterbinaire", "crypterbinaire2", "decrypterbinaire",
    "VerificationCRCClefs", "SetCRC32", "infoclefs", "Tessarin2Verify",
    "GenererAccuse", "ZelcDisposePtr", "MyPos", "Myupperstring", "ZELCheminParDefaut", "ZELClefParDefaut",
};
// The parser classes' static data.
const std::set<std::string> kParserData = {"Email::numberOfMail", "Email::indexFichierContent"};

// "Class::member" for a mangled member name of the parser's classes ("Class::C1", "Class::D2"... for
// constructors and destructors); "" for any other name.
std::string parserMemberOf(const std::string &symbol)
{
    for (const std::string prefix : {"_ZN6zelkit6parser", "_ZNK6zelkit6parser"}) {
        if (symbol.rfind(prefix, 0) != 0)
            continue;
        for (const std::string parserClass : {"Email", "MailPart", "CharsetConverter"}) {
            const std::string mangled = std::to_string(parserClass.size()) + parserClass;
            if (symbol.compare(prefix.size(), mangled.size(), mangled) != 0)
                continue;
            std::size_t at = prefix.size() + mangled.size();
            std::size_t length = 0;
            for (; at < symbol.size() && std::isdigit(static_cast<unsigned char>(symbol[at])); ++at)
                length = length * 10 + static_cast<std::size_t>(symbol[at] - '0');
            return parserClass + "::" + symbol.substr(at, length ? length : 2);
        }
    }
    return "";
}

// Copies of the C++ library's templates, and their static locals, which every library that uses them exports.
bool isStandardLibraryCopy(const DynamicSymbol &symbol)
{
    const bool inStd = symbol.name.rfind("_ZNSt", 0) == 0 || symbol.name.rfind("_ZNKSt", 0) == 0
        || symbol.name.rfind("_ZSt", 0) == 0 || symbol.name.rfind("_ZZNSt", 0) == 0
        || symbol.name.rfind("_ZZNKSt", 0) == 0;
    return inStd
        && ((symbol.kind == "FUNC" && symbol.binding == "WEAK")
            || (symbol.kind == "OBJECT" && symbol.binding == "UNIQUE"));
}

bool isAllowed(const DynamicSymbol &symbol)
{
    if (isStandardLibraryCopy(symbol))
        return true;
    if (symbol.binding != "GLOBAL")
        return false;
    const std::string member = parserMemberOf(symbol.name);
    if (symbol.kind == "FUNC")
        return kPlainFunctions.contains(symbol.name) || !member.empty();
    return symbol.kind == "OBJECT" && kParserData.contains(member);
}

// The names of the symbols the library should not export.
std::set<std::string> strayExports(const std::vector<DynamicSymbol> &symbols)
{
    std::set<std::string> stray;
    for (const DynamicSymbol &symbol : symbols)
        if (!isAllowed(symbol))
            stray.insert(symbol.name);
    return stray;
}

} // namespace

TEST(Exports, TheSharedLibraryOffersThePlugInEntryThePlainFunctionsAndTheParserClassesOnly)
{
    const std::vector<DynamicSymbol> symbols = exportedSymbols(ZEL_PLUGIN_PATH);
    EXPECT_EQ(strayExports(symbols), std::set<std::string>{});

    std::set<std::string> plain, members;
    for (const DynamicSymbol &symbol : symbols) {
        if (kPlainFunctions.contains(symbol.name))
            plain.insert(symbol.name);
        if (const std::string member = parserMemberOf(symbol.name); !member.empty())
            members.insert(member);
    }
    EXPECT_EQ(plain, kPlainFunctions);
    for (const char *member : {"Email::myTrim", "Email::myStrcasecmp", "Email::myStrncasecmp", "Email::myStrcasestr",
                               "Email::myFree", "MailPart::myTrim", "MailPart::myStrcasecmp",
                               "MailPart::myStrncasecmp", "MailPart::myStrcasestr", "MailPart::myFree",
                               "CharsetConverter::myFree", "Email::initFromCryptEml",
                               "Email::getMultiPartFromPartList", "Email::generateUniqueBoundary",
                               "Email::decodeMailHeader", "Email::convertMailHeader", "Email::decodeQuotedPrintable",
                               "Email::decodeBase64", "MailPart::decodeQuotedPrintable", "MailPart::decodeBase64",
                               "Email::numberOfMail", "Email::indexFichierContent"})
        EXPECT_TRUE(members.contains(member)) << member;
}

TEST(Exports, AVariableAThreadLocalOrAWeakFunctionOfAnotherNameIsStray)
{
    EXPECT_EQ(strayExports(exportedSymbols(ZEL_STRAY_EXPORTS_PATH)),
              (std::set<std::string>{"strayCounter", "strayPerThread", "strayWeak", "REALPluginMain",
                                     "_ZN6zelkit6parser8MailPart5strayE"}));
}
