// Splitting throughput of received clear mail, and GMime 3.2 parsing and decoding the same corpus in the same run:
// the splitter is meant to keep up with it. GMime decodes each leaf part into memory; the splitter also writes
// its files (into a temp folder, one per mail).
// First, the peak memory of splitting one large mail (a 100 MiB Base64 attachment), each splitter and GMime in a
// process of its own that reads the mail into memory and writes every part to a file, printed as a multiple of
// the mail's size.
#include "side_by_side.h"

#include "mimeBrevanne.h"
#include "parseurMime2/newParseurInterface.h"
#include "temp_dir.h"
#include "wholefile.h"

#include <benchmark/benchmark.h>
#include <gmime/gmime.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

// One mebibyte, used for attachment sizes and to turn byte and KiB counts into MiB.
constexpr size_t kMiB = 1 << 20;

// Every LF becomes CR LF, as POP3 delivers mail.
std::string crlf(std::string_view text)
{
    std::string out;
    // This reserves room for one CR per 32 bytes of text, since a LF that adds a CR grows the
    // output by one byte; if the text has more line breaks than that, the string simply grows.
    out.reserve(text.size() + text.size() / 32);
    for (const char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// Encodes the bytes as Base64 lines of 76 characters, each ended by CR LF, and adds a final CR LF
// so the next boundary starts on its own line.
std::string base64Lines(const std::string &bytes)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Each 3 input bytes give 4 characters, and each 57 bytes (19 groups) give one CR LF; the 8
    // spare bytes hold the padded last group and the closing CR LF.
    out.reserve(bytes.size() / 3 * 4 + bytes.size() / 57 * 2 + 8);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t n = std::min<size_t>(3, bytes.size() - i);
        // Up to three bytes are packed into the low 24 bits, the first byte highest, and each
        // 6-bit slice picks a character. With 2 bytes left (n = 2), the third character still
        // comes from v >> 6 and the fourth is '='.
        uint32_t v = static_cast<uint8_t>(bytes[i]) << 16;
        if (n > 1)
            v |= static_cast<uint8_t>(bytes[i + 1]) << 8;
        if (n > 2)
            v |= static_cast<uint8_t>(bytes[i + 2]);
        out += alphabet[v >> 18 & 63];
        out += alphabet[v >> 12 & 63];
        out += n > 1 ? alphabet[v >> 6 & 63] : '=';
        out += n > 2 ? alphabet[v & 63] : '=';
        // After every 19th group, that is 76 characters, a CR LF ends the line.
        if ((i / 3 + 1) % 19 == 0)
            out += "\r\n";
    }
    return out + "\r\n";
}

// Builds the fixed headers with CR LF line ends, putting the number into the Subject and
// Message-ID. It ends with the Content-Type line, so the caller appends any further headers, then
// the blank line and the body.
std::string header(int number, std::string_view contentType)
{
    // The crlf call applies only to the fixed text; contentType is appended after it and must
    // contain no line break.
    return crlf("Return-Path: <dr.morel@cabinet-morel.fr>\n"
                "Received: from smtp.cabinet-morel.fr by mx.example.fr with ESMTP; Tue, 3 Mar 2009 14:05:06 +0100\n"
                "Date: Tue, 3 Mar 2009 14:05:06 +0100\nFrom: Dr Morel <dr.morel@cabinet-morel.fr>\n"
                "To: Dr Lefevre <dr.lefevre@example.fr>\nSubject: =?iso-8859-1?Q?Compte_rendu_n=B0?= "
               + std::to_string(number) + "\nMessage-ID: <" + std::to_string(number)
               + "@cabinet-morel.fr>\nMIME-Version: 1.0\nContent-Type: ")
        + std::string(contentType) + "\r\n";
}

// Repeats the quoted-printable paragraph until the text reaches at least size bytes, so the result
// is usually longer than size. It grows again when crlf adds a CR to each line.
std::string letter(size_t size)
{
    const std::string paragraph = "Cher confr=E8re,\nJe vous adresse le compte rendu de l'examen pratiqu=E9 le 12 "
                                  "mars. R=E9sultats : h=e9moglobine 13,2 g/dl ; plaquettes 245 000/mm3, =\n"
                                  "cr=E9atinine 9 mg/l.\nBien confraternellement.\n\n";
    std::string text;
    while (text.size() < size)
        text += paragraph;
    return crlf(text);
}

// Small text mails: plain quoted-printable, and text with its HTML form.
std::string smallMail(int number)
{
    // The target size runs from 2000 to 3800 bytes as number % 7 goes from 0 to 6. Even numbers
    // give a single quoted-printable part; odd numbers give a multipart/alternative mail.
    const std::string text = letter(2000 + 300 * (number % 7));
    if (number % 2 == 0)
        return header(number, "text/plain; charset=iso-8859-1") + "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
            + text;
    // The HTML form wraps the text, CR LFs included, and is sent as Base64, so every odd mail has
    // one quoted-printable leaf and one Base64 leaf.
    const std::string html = "<html><body><p>" + std::string(text) + "</p></body></html>\r\n";
    return header(number, "multipart/alternative; boundary=\"----=_Part_1_" + std::to_string(number) + "\"")
        + "\r\n------=_Part_1_" + std::to_string(number)
        + "\r\nContent-Type: text/plain; charset=iso-8859-1\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
        + text + "\r\n------=_Part_1_" + std::to_string(number)
        + "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n" + base64Lines(html)
        + "------=_Part_1_" + std::to_string(number) + "--\r\n";
}

// A mail with a Base64 attachment of the given size.
std::string largeMail(int number, size_t attachmentSize)
{
    // Seeding with the number makes every run build the same bytes. Only the low byte of each
    // 32-bit draw is kept.
    std::mt19937 random(number);
    std::string bytes(attachmentSize, '\0');
    for (char &b : bytes)
        b = static_cast<char>(random());
    const std::string boundary = "=_mixed " + std::to_string(number) + "_=";
    // The resulting mail has two leaves: the letter, and the random bytes as a Base64 attachment.
    return header(number, "multipart/mixed; boundary=\"" + boundary + "\"") + "\r\n--" + boundary
        + "\r\nContent-Type: text/plain; charset=iso-8859-1\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
        + letter(1500) + "\r\n--" + boundary + "\r\nContent-Type: application/pdf; name=\"examen-"
        + std::to_string(number) + ".pdf\"\r\nContent-Disposition: attachment; filename=\"examen-"
        + std::to_string(number) + ".pdf\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" + base64Lines(bytes) + "--"
        + boundary + "--\r\n";
}

// The benchmarks take these values as their corpus argument.
enum Corpus { kSmall, kLarge, kBoth };

// Builds the corpora once and keeps them for the process. The first call builds all three, because
// every static is reached in order, and both copies the other two.
const std::vector<std::string> &corpus(int which)
{
    static const std::vector<std::string> small = [] {
        std::vector<std::string> mails;
        for (int i = 0; i < 500; ++i)
            mails.push_back(smallMail(i));
        return mails;
    }();
    static const std::vector<std::string> large = [] {
        std::vector<std::string> mails;
        for (int i = 0; i < 10; ++i)
            mails.push_back(largeMail(i, (1 + i % 5) * kMiB));
        return mails;
    }();
    static const std::vector<std::string> both = [] {
        std::vector<std::string> mails = small;
        mails.insert(mails.end(), large.begin(), large.end());
        return mails;
    }();
    // Any argument other than kSmall or kLarge selects both.
    return which == kSmall ? small : which == kLarge ? large : both;
}

void setThroughput(benchmark::State &state, const std::vector<std::string> &mails)
{
    size_t bytes = 0;
    for (const std::string &mail : mails)
        bytes += mail.size();
    // The counter holds the corpus size in MB; kIsIterationInvariantRate multiplies it by the
    // number of iterations and divides by the elapsed time, giving MB per second.
    state.counters["MB/s"]
        = benchmark::Counter(static_cast<double>(bytes) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["mails"] = static_cast<double>(mails.size());
}

// Mail arrives in new message folders: each round splits into empty folders (made outside the timing), so that
// no file is truncated and rewritten.
void BM_Split(benchmark::State &state)
{
    const auto &mails = corpus(static_cast<int>(state.range(0)));
    zeltest::TempDir dir;
    std::vector<std::string> folders;
    for (size_t i = 0; i < mails.size(); ++i)
        folders.push_back(dir.folder() + std::to_string(i) + "/");
    for (auto _ : state) {
        // Removing and remaking the folders is left out of the timing, so each round writes into
        // empty folders.
        state.PauseTiming();
        for (const std::string &folder : folders) {
            std::filesystem::remove_all(folder);
            std::filesystem::create_directory(folder);
        }
        state.ResumeTiming();
        for (size_t i = 0; i < mails.size(); ++i)
            if (zelkit::BrevanneDemimer(mails[i], folders[i], folders[i], folders[i], 0) != zelkit::kDemimeOk)
                state.SkipWithError("split failed");
    }
    setThroughput(state, mails);
}

// Callback for g_mime_message_foreach that decodes only the leaf parts. Writing a part's content
// wrapper to a memory stream undoes its transfer encoding, and the decoded length is added to the
// caller's running total.
void decodePart(GMimeObject *, GMimeObject *part, gpointer decoded)
{
    if (!GMIME_IS_PART(part))
        return;
    GMimeStream *out = g_mime_stream_mem_new();
    g_mime_data_wrapper_write_to_stream(g_mime_part_get_content(GMIME_PART(part)), out);
    *static_cast<size_t *>(decoded) += g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out))->len;
    g_object_unref(out);
}

void BM_GMime(benchmark::State &state)
{
    const auto &mails = corpus(static_cast<int>(state.range(0)));
    // GMime must be initialised before any parser is built.
    g_mime_init();
    std::vector<GMimeStream *> streams;
    // Each mail is copied into its own memory stream before the timing starts, so only parsing and
    // decoding are measured.
    for (const std::string &mail : mails) {
        GByteArray *bytes = g_byte_array_sized_new(static_cast<guint>(mail.size()));
        g_byte_array_append(bytes, reinterpret_cast<const guint8 *>(mail.data()), static_cast<guint>(mail.size()));
        streams.push_back(g_mime_stream_mem_new_with_byte_array(bytes));
    }
    size_t decoded = 0;
    for (auto _ : state) {
        for (GMimeStream *stream : streams) {
            // The stream is rewound each round, or the parser would start at the end left by the
            // last round.
            g_mime_stream_reset(stream);
            GMimeParser *parser = g_mime_parser_new_with_stream(stream);
            GMimeMessage *message = g_mime_parser_construct_message(parser, nullptr);
            if (!message) {
                state.SkipWithError("GMime parse failed");
                // The break stops this round's mails only; the outer loop continues.
                break;
            }
            g_mime_message_foreach(message, decodePart, &decoded);
            g_object_unref(message);
            g_object_unref(parser);
        }
    }
    // Using the decoded total keeps the decoding work from being removed by the optimizer.
    benchmark::DoNotOptimize(decoded);
    for (GMimeStream *stream : streams)
        g_object_unref(stream);
    setThroughput(state, mails);
}

void corpora(benchmark::internal::Benchmark *b)
{
    // Real time is measured because the splitter's file writes happen outside this thread's CPU
    // time.
    b->ArgName("corpus")->Arg(kSmall)->Arg(kLarge)->Arg(kBoth)->UseRealTime()->Unit(benchmark::kMillisecond);
}

// One mail of many small parts that all carry the same name, as a sender may make them: each part gets its own
// file, and the time per part must not grow with their number (compare the per-part times of the sizes).
std::string sameNamedParts(int parts)
{
    // Every part carries the same file name and a tiny body, so the cost under test is giving each
    // part a distinct file, not writing bytes.
    std::string mail = header(0, "multipart/mixed; boundary=\"b\"") + "\r\n";
    for (int i = 0; i < parts; ++i)
        mail += "--b\r\nContent-Type: application/pdf\r\nContent-Disposition: attachment; filename=\"a.pdf\"\r\n\r\n"
                "%PDF\r\n";
    return mail + "--b--\r\n";
}

// Parser chooses BrevanneDemimer2 when true and BrevanneDemimer when false; the former is given
// the folder path without a trailing '/'.
template <bool Parser> void BM_SameNamedParts(benchmark::State &state)
{
    const int parts = static_cast<int>(state.range(0));
    const std::string mail = sameNamedParts(parts);
    zeltest::TempDir dir;
    const std::string folder = dir.folder() + "m/";
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(folder);
        std::filesystem::create_directory(folder);
        state.ResumeTiming();
        if (Parser)
            zelkit::BrevanneDemimer2(mail, dir.folder() + "m", dir.folder() + "m", dir.folder() + "m");
        else
            zelkit::BrevanneDemimer(mail, folder, folder, folder, 0);
    }
    state.counters["parts/s"]
        = benchmark::Counter(static_cast<double>(parts), benchmark::Counter::kIsIterationInvariantRate);
    // Counts the entries left in the folder by the last round, to show how many files the parts
    // produced.
    state.counters["files"] = static_cast<double>(std::distance(
        std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()));
}

BENCHMARK(BM_Split)->Apply(corpora);
BENCHMARK(BM_GMime)->Apply(corpora);
BENCHMARK(BM_SameNamedParts<false>)->ArgName("parts")->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)
    ->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SameNamedParts<true>)->ArgName("parts")->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)
    ->UseRealTime()->Unit(benchmark::kMillisecond);

// The processes whose peak memory is read: this program started again with kPeakChild, a splitter's name, the mail
// and the folder for its files.
constexpr std::string_view kPeakChild = "--peak-child";
constexpr size_t kLargeAttachment = 100 * kMiB;

// Each leaf part is written to a file named by a counter appended to the folder path, so the
// folder must end with '/'. The static counter keeps numbering across calls within one process.
void writePartToFile(GMimeObject *, GMimeObject *part, gpointer folder)
{
    static int number = 0;
    if (!GMIME_IS_PART(part))
        return;
    const std::string path = *static_cast<const std::string *>(folder) + std::to_string(++number);
    GMimeStream *out = g_mime_stream_fs_new(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
    g_mime_data_wrapper_write_to_stream(g_mime_part_get_content(GMIME_PART(part)), out);
    g_object_unref(out);
}

// Runs one splitter in this process and returns 0 on success and 1 on failure, as the child's exit
// code. "first" and "second" pick the two splitters; any other name runs GMime.
int splitInChild(std::string_view splitter, const std::string &file, const std::string &folder)
{
    std::string mail;
    // Read as the library reads its files; the client holds a received mail in memory in the same way.
    if (zelkit::readWholeFile(file, INT32_MAX, mail) != zelkit::WholeFileRead::Ok)
        return 1;
    if (splitter == "first")
        return zelkit::BrevanneDemimer(mail, folder, folder, folder, 0) == zelkit::kDemimeOk ? 0 : 1;
    if (splitter == "second")
        return zelkit::BrevanneDemimer2(mail, folder, folder, folder) == 0 ? 0 : 1;
    g_mime_init();
    // The byte array takes the string's buffer without a copy. Clearing the stream's ownership
    // leaves that buffer with the string, so the peak shows only the memory GMime uses itself.
    GByteArray *bytes = g_byte_array_new_take(reinterpret_cast<guint8 *>(mail.data()), mail.size());
    GMimeStream *stream = g_mime_stream_mem_new_with_byte_array(bytes);
    g_mime_stream_mem_set_owner(GMIME_STREAM_MEM(stream), FALSE);
    GMimeParser *parser = g_mime_parser_new_with_stream(stream);
    GMimeMessage *message = g_mime_parser_construct_message(parser, nullptr);
    if (!message)
        return 1;
    g_mime_message_foreach(message, writePartToFile, const_cast<std::string *>(&folder));
    g_object_unref(message);
    g_object_unref(parser);
    g_object_unref(stream);
    return 0;
}

// Builds the 100 MiB attachment mail in a file, runs each splitter in a process of its own on it,
// and prints each peak as a multiple of the mail's size.
void reportSplitPeaks(const std::string &self)
{
    const zeltest::TempDir dir;
    const std::string file = (dir.path() / "large.eml").string();
    // Made by a child: this process stays small, and its children's peak memory is theirs alone.
    if (const pid_t maker = fork(); maker == 0) {
        const std::string mail = largeMail(1, kLargeAttachment);
        std::FILE *out = std::fopen(file.c_str(), "wb");
        _exit(out && std::fwrite(mail.data(), 1, mail.size(), out) == mail.size() && std::fclose(out) == 0 ? 0 : 1);
    } else if (int status = 0; maker < 0 || waitpid(maker, &status, 0) != maker || status != 0) {
        std::fprintf(stderr, "the large mail could not be written\n");
        return;
    }
    const double mailMiB = static_cast<double>(std::filesystem::file_size(file)) / kMiB;
    const std::string folder = dir.folder() + "parts/";
    const auto split = [&](const char *splitter) {
        // Runs this program again in child mode; the value returned is taken as the child's peak
        // memory in KiB.
        return bench::runProcess({ self, std::string(kPeakChild), splitter, file, folder });
    };
    const auto emptyFolder = [&] {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directory(folder);
    };
    std::vector<double> first, second, gmime;
    // For example, a peak of 280000 KiB is 273.4 MiB, and over a mail of about 136.8 MiB (100 MiB
    // in Base64 lines of 78 bytes) it gives a ratio of about 2.00.
    const auto ratio = [&](long kib) { return kib / 1024.0 / mailMiB; };
    bench::compare({ .name = "split one large mail, first splitter",
                     .anchorName = "GMime",
                     .anchor = [&] { gmime.push_back(ratio(split("gmime"))); },
                     .ours = [&] { first.push_back(ratio(split("first"))); },
                     .prepare = emptyFolder },
                   3);
    // The second splitter is measured on its own, three times, with an empty folder before each
    // run.
    for (int round = 0; round < 3; ++round) {
        emptyFolder();
        second.push_back(ratio(split("second")));
    }
    std::printf("peak memory of splitting a %.1f MiB mail with a 100 MiB Base64 attachment, as a multiple of the mail "
                "(median, min, max):\n",
                mailMiB);
    // Each row prints the median ratio, the minimum and maximum ratios, and the median as MiB.
    for (const auto &[name, ratios] : { std::pair { "first splitter", first }, std::pair { "second splitter", second },
                                        std::pair { "GMime", gmime } })
        std::printf("  %-16s %.2f x (%.2f, %.2f) = %.1f MiB\n", name, bench::median(ratios),
                    *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()),
                    bench::median(ratios) * mailMiB);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    // Comparing with the string_view compares text, so child mode needs exactly four arguments
    // after the program name, the first being kPeakChild.
    if (argc == 5 && argv[1] == kPeakChild)
        return splitInChild(argv[2], argv[3], argv[4]);
    // The peak report runs before the benchmark flags are read, on every start of the program;
    // /proc/self/exe lets the children start this same program.
    reportSplitPeaks("/proc/self/exe");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
