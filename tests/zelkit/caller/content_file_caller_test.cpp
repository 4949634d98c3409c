// A mailbox's content file under damage, as a program that links libzelkit.so sees it: whatever the file or a
// record holds, storing or erasing one message never changes another message's entry.
#include "content_mailbox.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace zelkit::parser;

namespace {

std::string message(std::size_t length, const std::string &subject)
{
    const std::string header = "From: a@x.fr\r\nSubject: " + subject + "\r\n\r\n";
    return header + std::string(length - header.size(), subject[0]);
}

struct Stored {
    std::string record;
    std::string text;
};

// The content file of a mailbox in a folder of its own.
class Mailbox
{
public:
    Stored store(const std::string &text)
    {
        Email email;
        EXPECT_EQ(email.initFromEml(text), 0);
        zeltest::placeInMailbox(email, m_dir);
        EXPECT_EQ(email.save(), 0);
        return { zeltest::recordOf(email), text };
    }
    Email open(const std::string &record) const { return zeltest::fromRecord(m_dir, record); }

    std::filesystem::path file() const { return m_dir.path() / "Entree0.abx"; }
    std::optional<std::string> bytes() const
    {
        return std::filesystem::exists(file()) ? std::optional(zeltest::readFile(file())) : std::nullopt;
    }
    void cut(int64_t size) const { std::filesystem::resize_file(file(), static_cast<std::uintmax_t>(size)); }

private:
    zeltest::TempDir m_dir;
};

// What storing a new text of the damaged message does to the content file.
enum class Save {
    Replaced, // the old entry zeroed, the new one appended
    Appended, // the new entry appended, nothing else touched: the old one is not there whole to retire
    Refused,  // -102: another identifier stands at the old place, and the file is left as it was
};

using Spoil = std::function<void(Mailbox &, Email &, std::vector<Stored> &intact)>;

// Where a cut inside the message's text falls, after its identifier field.
constexpr int64_t kCutInside = 256 + 100;

void cutAt(Mailbox &box, Email &email, std::vector<Stored> &intact, int64_t offset)
{
    box.cut(email.getPosDebut() + offset);
    intact.pop_back(); // the message after it went with the cut
}

void cutInside(Mailbox &box, Email &email, std::vector<Stored> &intact)
{
    cutAt(box, email, intact, kCutInside);
}

// The file cut offset bytes past the message's start, then another message stored there that ends just where the
// message's record says it ends.
Spoil cutThenRefilled(int64_t offset)
{
    return [offset](Mailbox &box, Email &email, std::vector<Stored> &intact) {
        cutAt(box, email, intact, offset);
        const int64_t rest = email.getPosFin() - email.getPosDebut() - offset - 14 - 256;
        intact.push_back(box.store(message(rest, "Autre")));
        ASSERT_EQ(box.open(intact.back().record).getPosFin(), email.getPosFin());
    };
}

// The record's identifier emptied and its places moved onto a run of NUL bytes inside another message's text, up to
// that text's end: the run reads as the empty identifier.
Spoil emptiedOntoNuls(std::size_t nuls)
{
    return [nuls](Mailbox &box, Email &email, std::vector<Stored> &intact) {
        constexpr std::size_t kAt = 300;
        std::string text = message(900, "Autre");
        text.replace(kAt, nuls, nuls, '\0');
        intact.push_back(box.store(text));
        const Email other = box.open(intact.back().record);
        ASSERT_EQ(email.setIDUnique(""), 0);
        email.setPosDebut(other.getPosDebut() + 256 + static_cast<int32_t>(kAt));
        email.setPosFin(other.getPosFin());
    };
}

struct Damage {
    std::string name;
    Spoil spoil;
    Save save;
    int erase;
};

// The identifier field cut after the identifier, past its first NUL, and followed by another message's entry: it
// still reads as the identifier up to that NUL.
Damage cutIntoIdentifierField(int64_t offset)
{
    return { "file cut " + std::to_string(offset)
                 + " bytes into its identifier field, another message stored that ends where it ended",
             cutThenRefilled(offset), Save::Appended, kEmailOtherEntry };
}

const Damage kDamages[] = {
    { "none", [](Mailbox &, Email &, std::vector<Stored> &) {}, Save::Replaced, 0 },
    { "identifier changed after it was stored",
      [](Mailbox &, Email &email, std::vector<Stored> &) { email.setIDUnique("renamed meanwhile"); }, Save::Refused,
      kEmailOtherEntry },
    { "file cut before it, another message stored in its place",
      [](Mailbox &box, Email &email, std::vector<Stored> &intact) {
          box.cut(email.getPosDebut() - 14);
          intact.back() = box.store(message(600, "Autre"));
      },
      Save::Refused, kEmailOtherEntry },
    { "start moved onto another entry",
      [](Mailbox &box, Email &email, std::vector<Stored> &intact) {
          email.setPosDebut(box.open(intact.front().record).getPosDebut());
      },
      Save::Refused, kEmailOtherEntry },
    { "file cut inside it, another message stored after",
      [](Mailbox &box, Email &email, std::vector<Stored> &intact) {
          cutInside(box, email, intact);
          intact.push_back(box.store(message(600, "Autre")));
      },
      Save::Appended, kEmailOtherEntry },
    { "file cut inside it, another message stored that ends where it ended", cutThenRefilled(kCutInside),
      Save::Appended, kEmailOtherEntry },
    cutIntoIdentifierField(40),
    cutIntoIdentifierField(100),
    cutIntoIdentifierField(150),
    cutIntoIdentifierField(255),
    // A save makes an identifier for a message without one, so only the erase looks for the empty one there.
    { "identifier emptied, places moved onto a NUL inside another message's text", emptiedOntoNuls(1),
      Save::Refused, kEmailOtherEntry },
    { "identifier emptied, places moved onto 256 NULs inside another message's text", emptiedOntoNuls(256),
      Save::Refused, kEmailOtherEntry },
    { "end 20 bytes too far",
      [](Mailbox &, Email &email, std::vector<Stored> &) { email.setPosFin(email.getPosFin() + 20); }, Save::Appended,
      kEmailOtherEntry },
    { "end 20 bytes too short",
      [](Mailbox &, Email &email, std::vector<Stored> &) { email.setPosFin(email.getPosFin() - 20); }, Save::Appended,
      kEmailOtherEntry },
    { "content file removed",
      [](Mailbox &box, Email &, std::vector<Stored> &intact) {
          std::filesystem::remove(box.file());
          intact.clear();
      },
      Save::Appended, kEmailNoContentFile },
    { "file cut back before it",
      [](Mailbox &box, Email &email, std::vector<Stored> &intact) {
          box.cut(email.getPosDebut() - 14);
          intact.pop_back();
      },
      Save::Appended, kEmailOtherEntry },
    { "file cut inside it", cutInside, Save::Appended, kEmailOtherEntry },
};

void expectIntact(const Mailbox &box, const std::vector<Stored> &intact)
{
    for (const Stored &stored : intact) {
        Email email = box.open(stored.record);
        EXPECT_EQ(email.loadContent(), 0);
        EXPECT_EQ(email.getMailContent(), stored.text);
    }
}

} // namespace

// The message in the middle of three is damaged, then erased or stored again; the file is checked byte by byte
// and every other message must still load back whole.
TEST(LibraryCallerContentFile, OneMessageNeverTouchesAnother)
{
    const std::string changed = message(700, "Nouveau");
    for (const Damage &damage : kDamages) {
        for (const bool erasing : { true, false }) {
            SCOPED_TRACE(damage.name + (erasing ? ", erased" : ", stored again"));
            Mailbox box;
            std::vector<Stored> intact { box.store(message(300, "Premier")) };
            const Stored middle = box.store(message(800, "Milieu"));
            intact.push_back(box.store(message(500, "Dernier")));
            Email email = box.open(middle.record);
            damage.spoil(box, email, intact);
            const int64_t start = email.getPosDebut();
            const int64_t end = email.getPosFin();
            const std::optional<std::string> before = box.bytes();

            if (erasing) {
                EXPECT_EQ(email.erase(), damage.erase);
                if (damage.erase == 0) {
                    std::string expected = *before;
                    expected.replace(start, end - start, end - start, '\0');
                    EXPECT_EQ(box.bytes(), expected);
                } else {
                    EXPECT_EQ(box.bytes(), before);
                }
            } else {
                ASSERT_EQ(email.setMailContent(changed), 0);
                const std::string old = before.value_or("");
                const std::string entry = std::string("****EMAIL****\0", 14) + email.getIDUnique()
                    + std::string(256 - email.getIDUnique().size(), '\0') + changed;
                switch (damage.save) {
                case Save::Refused:
                    EXPECT_EQ(email.save(), kEmailOtherEntry);
                    EXPECT_EQ(box.bytes(), before);
                    break;
                case Save::Replaced:
                    EXPECT_EQ(email.save(), 0);
                    EXPECT_EQ(box.bytes(),
                              old.substr(0, start) + std::string(end - start, '\0') + old.substr(end) + entry);
                    break;
                case Save::Appended:
                    EXPECT_EQ(email.save(), 0);
                    EXPECT_EQ(box.bytes(), old + entry);
                    break;
                }
                if (damage.save != Save::Refused)
                    intact.push_back({ zeltest::recordOf(email), changed });
            }
            expectIntact(box, intact);
        }
    }
}
