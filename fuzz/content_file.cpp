// A mailbox's content file under damage: three messages stored, the file cut, overwritten or grown by another
// message, the record of one of them shifted or its identifier changed or emptied, then that message stored again
// or erased. Whatever the damage, the entries of the other messages that it left whole stay as they were, a refusal
// (-102) leaves the file as it was, and a text stored is read back. A breach aborts.
#include "parseurMime2/email.h"
#include "temp_dir.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using zelkit::parser::Email;

namespace {

// The fuzz input read as numbers and bytes; past its end, zeros.
class Input
{
public:
    Input(const uint8_t *data, std::size_t size) : m_data(data), m_size(size) {}
    uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    uint16_t word() { return static_cast<uint16_t>(byte() << 8 | byte()); }

private:
    const uint8_t *m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

void require(bool condition)
{
    if (!condition)
        std::abort();
}

// A stored message: its record, and its entry's bytes from the marker on, where they stood.
struct Stored {
    std::string record;
    std::string text;
    int64_t at;
    std::string entry;
};

class Mailbox
{
public:
    Stored store(char subject, const std::string &body)
    {
        const std::string text = "Subject: " + std::string(1, subject) + "\r\n\r\n" + body;
        Email email;
        email.setMailContent(text);
        place(email);
        require(email.save() == 0);
        std::string record;
        require(email.getTocContent(record, 2) == 0);
        return { record, text, email.getPosDebut() - 14, entryOf(email, text) };
    }

    Email open(const std::string &record) const
    {
        Email email;
        email.initFromToc(record, "Entree", "", 2);
        place(email);
        return email;
    }

    std::filesystem::path file() const { return m_dir.path() / "Entree0.abx"; }
    std::string bytes() const { return std::filesystem::exists(file()) ? zeltest::readFile(file()) : std::string(); }

    static std::string entryOf(Email &email, const std::string &text)
    {
        std::string identifier = email.getIDUnique();
        identifier.resize(256, '\0');
        return std::string("****EMAIL****\0", 14) + identifier + text;
    }

private:
    void place(Email &email) const
    {
        email.setWorkFolder(m_dir.folder());
        email.setNomBal("Entree");
    }

    zeltest::TempDir m_dir;
};

bool holds(const std::string &file, const Stored &stored)
{
    const auto at = static_cast<std::size_t>(stored.at);
    return at + stored.entry.size() <= file.size() && file.compare(at, stored.entry.size(), stored.entry) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Input in(data, size);
    Mailbox box;
    std::vector<Stored> stored;
    for (const char fill : { 'a', 'b', 'c' })
        stored.push_back(box.store(fill, std::string(in.byte() * 2u, fill)));
    const std::size_t target = in.byte() % stored.size();
    const uint8_t damage = in.byte();

    std::string file = box.bytes();
    if (damage & 1)
        file.resize(in.word() % (file.size() + 1));
    if (damage & 2) {
        const std::size_t at = in.word() % (file.size() + 1);
        const std::size_t count = std::min<std::size_t>(in.byte() % 32, file.size() - at);
        for (std::size_t i = 0; i < count; ++i)
            file[at + i] = static_cast<char>(in.byte());
    }
    zeltest::writeFile(box.file(), file);
    if (damage & 4) {
        // Its body of any one byte, then a line end: a run of NULs reads as an empty identifier field.
        const std::size_t length = in.byte() * 2u;
        stored.push_back(box.store('d', std::string(length, static_cast<char>(in.byte())) + "\r\n"));
    }
    Email email = box.open(stored[target].record);
    if (damage & 8)
        email.setPosDebut(email.getPosDebut() + static_cast<int16_t>(in.word()));
    if (damage & 16)
        email.setPosFin(email.getPosFin() + static_cast<int16_t>(in.word()));
    if (damage & 32)
        email.setIDUnique(in.byte() & 1 ? "" : "renamed");
    if (damage & 64)
        std::filesystem::remove(box.file());

    const std::string before = box.bytes();
    std::vector<Stored> whole;
    for (std::size_t i = 0; i < stored.size(); ++i)
        if (i != target && holds(before, stored[i]))
            whole.push_back(stored[i]);

    int status;
    const std::string text = "Subject: n\r\n\r\n" + std::string(in.byte(), 'n');
    if (damage & 128) {
        status = email.erase();
    } else {
        email.setMailContent(text);
        status = email.save();
    }
    const std::string after = box.bytes();
    if (status != 0)
        require(after == before);
    for (const Stored &other : whole)
        require(holds(after, other));
    if (!(damage & 128) && status == 0) {
        std::string record;
        require(email.getTocContent(record, 2) == 0);
        Email back = box.open(record);
        require(back.loadContent() == 0 && back.getMailContent() == text);
    }
    return 0;
}
