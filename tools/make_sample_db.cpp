// Creates a sample master unit database for trying the program out, for
// test fixtures and for benchmarks.
//
//   qen10lic-make-sample-db --out PATH [--units N] [--blob-bytes B] [--seed S] [--password P]
//   qen10lic-make-sample-db --help
//
// Refuses to touch an existing file.

#include "common/embedded_engine.h"
#include "common/engine_process.h"
#include "common/errors.h"
#include "common/fb/dmdv_message.h"
#include "data/client_library.h"
#include "platform/library.h"

#include <firebird/Interface.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

using namespace Firebird;
using qen::DmdvRow;

namespace {

// Picked by a random number modulo the length of the table, as are the two tables below. Adding,
// removing or moving an entry changes the names that a given seed produces.
const char* const kAgencies[] = {
    "Sở Tài chính", "Ủy ban nhân dân", "Kho bạc Nhà nước", "Chi cục Thuế",
    "Phòng Giáo dục và Đào tạo", "Trường Trung học cơ sở Lê Lợi", "Bệnh viện Đa khoa",
    "Trạm Y tế", "Phòng Tài nguyên và Môi trường", "Ban Quản lý dự án Đầu tư xây dựng",
    "Trung tâm Văn hóa - Thể thao", "Hội Liên hiệp Phụ nữ", "Đoàn Thanh niên",
    "Phòng Lao động - Thương binh và Xã hội", "Trường Mầm non Hoa Sen",
    "Chi cục Kiểm lâm", "Sở Giao thông Vận tải", "Thư viện", "Bảo hiểm xã hội",
    "Đài Phát thanh và Truyền hình"};

// Joined to an agency with one space to make a unit's name.
const char* const kPlaces[] = {
    "tỉnh Quảng Nam", "huyện Đức Phổ", "thành phố Huế", "thị xã Hương Thủy",
    "huyện Điện Biên Đông", "quận Hải Châu", "xã Tân Phước", "phường Ngũ Hành Sơn",
    "tỉnh Đắk Lắk", "huyện Củ Chi", "thành phố Cần Thơ", "huyện Lạc Dương",
    "tỉnh Thừa Thiên Huế", "thị trấn Phú Mỹ", "huyện Ứng Hòa"};

// Names for TEN_CQ2, drawn independently of the agency and place in TEN_CQ1.
const char* const kParents[] = {
    "Ủy ban nhân dân tỉnh", "Bộ Tài chính", "Sở Y tế", "Sở Giáo dục và Đào tạo",
    "Ủy ban nhân dân huyện", "Bộ Nội vụ", "Tổng cục Thuế"};

// The defaults for units, blob bytes and seed are repeated by hand in the help text, so change
// them in both places.
struct Options {
    std::string out;
    long units = 50;
    long blobBytes = 256;
    unsigned seed = 1;
    std::string password = "masterkey"; // embedded mode does not check it
};

// The name it is installed and documented under, whatever the build calls it.
constexpr const char* kName = "qen10lic-make-sample-db";

constexpr const char* kUsage = "usage: qen10lic-make-sample-db --out PATH [--units N] [--blob-bytes B] [--seed S]\n";

// Ends the process with code 2, which is kept for bad arguments: 1 means the engine failed and 3
// that the file already exists. As it never returns, parse needs no way out after calling it.
[[noreturn]] void usage(const char* why)
{
    std::fprintf(stderr, "%s: %s\n%s", kName, why, kUsage);
    std::exit(2);
}

[[noreturn]] void help()
{
    std::fputs(kUsage, stdout);
    std::fputs("Creates a sample master unit database to try qen10lic on: a Firebird file with\n"
               "table DMDV (units with Vietnamese agency names) and table THAMSO. An existing\n"
               "file is never touched.\n"
               "  --out PATH        the file to create, normally ~/QEN10/ZAVEZO10.E\n"
               "  --units N         number of units (50)\n"
               "  --blob-bytes B    size of each unit's data object in bytes (256)\n"
               "  --seed S          seed of the generated names and data (1)\n"
               "  --help, -h        this help, and nothing done\n",
               stdout);
    std::exit(0);
}

// Reads left to right, and a repeated option takes its last value. Help ends the program as soon
// as it is reached, before any later argument is looked at.
Options parse(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Moves i onto the value, so the loop's own step then lands on the next option. The value
        // is taken as it is, even if it starts with dashes.
        auto next = [&]() -> std::string {
            if (i + 1 >= argc)
                usage(("missing value after " + a).c_str());
            return argv[++i];
        };
        if (a == "--help" || a == "-h")
            help();
        if (a == "--out")
            o.out = next();
        else if (a == "--units")
            o.units = std::stol(next());
        else if (a == "--blob-bytes")
            o.blobBytes = std::stol(next());
        else if (a == "--seed")
            o.seed = static_cast<unsigned>(std::stoul(next()));
        else if (a == "--password")
            o.password = next();
        else
            usage(("unknown argument " + a).c_str());
    }
    if (o.out.empty())
        usage("--out is required");
    // A negative blob size would become a huge one when cast to size_t for the buffer. Zero is
    // allowed for both: no rows, or empty blobs.
    if (o.units < 0 || o.blobBytes < 0)
        usage("counts must not be negative");
    return o;
}

// Fills a counted field, with no terminating zero, and clears its null flag. Text longer than
// kNameBytes is shortened.
void setName(qen::dmdv::Varchar& field, ISC_SHORT& null, const std::string& text)
{
    // Whole characters only: the names are Vietnamese, several bytes each.
    size_t n = std::min<size_t>(text.size(), qen::dmdv::kNameBytes);
    // text[n] is the first byte left out. If it is a UTF-8 continuation byte, the cut falls inside
    // a character and moves back to its start. "Sở" is 53 E1 BB 9F: with room for 3 bytes, n goes
    // 3, 2, 1 and only "S" stays. Text that fits has n equal to its size and skips the loop.
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    field.length = static_cast<ISC_USHORT>(n);
    std::memcpy(field.str, text.data(), n);
    null = 0;
}

// Takes two numbers from rng, agency first and place second. They are separate statements, so the
// order is fixed and a seed gives the same name each time.
std::string unitName(std::mt19937& rng, long tt)
{
    std::string name = kAgencies[rng() % std::size(kAgencies)];
    name += ' ';
    name += kPlaces[rng() % std::size(kPlaces)];
    // Every seventh unit gets a branch number from 1 to 5: unit 7 gives 7 % 5 + 1 = 3, unit 35
    // gives 1.
    if (tt % 7 == 0)
        name += " (cơ sở " + std::to_string(tt % 5 + 1) + ")";
    return name;
}

// Half noise, half repeated text: realistic enough for compression to matter.
void fillBlob(std::vector<unsigned char>& data, std::mt19937& rng, long tt)
{
    // The unit's number is in the text, so the repeated half differs from unit to unit.
    const std::string text = "DU LIEU DON VI " + std::to_string(tt) + " - dữ liệu kế toán; ";
    const size_t half = data.size() / 2;
    // One draw per byte, from the generator that also picks the names. A different blob size
    // therefore changes the names of all units after the first, even with the same seed.
    for (size_t i = 0; i < half; ++i)
        data[i] = static_cast<unsigned char>(rng());
    // Takes the larger half when the size is odd: a single byte is the "D" of the text. The text
    // may be cut inside a character, which is harmless in a binary blob.
    for (size_t i = half; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(text[(i - half) % text.size()]);
}

// Makes the file, the tables and the rows over one attachment and one transaction. Any engine
// error leaves as an FbException, which main turns into a message.
void run(IMaster* master, const Options& o)
{
    // Each engine call given this wrapper throws when it fails, which is why no result is checked
    // below.
    ThrowStatusWrapper st(master->getStatus());
    IUtil* util = master->getUtilInterface();
    IProvider* prov = master->getDispatcher();

    IXpbBuilder* dpb = util->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(&st, isc_dpb_user_name, "SYSDBA");
    dpb->insertString(&st, isc_dpb_password, o.password.c_str());
    // The connection's character set, while the next item sets the database's default. With both
    // UTF8 the names pass unconverted, and VARCHAR(100) means 100 characters, not bytes.
    dpb->insertString(&st, isc_dpb_lc_ctype, "UTF8");
    dpb->insertString(&st, isc_dpb_set_db_charset, "UTF8");
    dpb->insertInt(&st, isc_dpb_sql_dialect, 3);
    dpb->insertInt(&st, isc_dpb_page_size, 8192);

    // The parameters ask for no overwriting, so the engine itself also refuses a file that is
    // already there.
    IAttachment* att = prov->createDatabase(&st, o.out.c_str(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
    dpb->dispose();

    ITransaction* tra = att->startTransaction(&st, 0, nullptr);
    const char* ddl[] = {
        "CREATE TABLE DMDV ("
        " TT BIGINT NOT NULL PRIMARY KEY,"
        " TEN_CQ1 VARCHAR(100),"
        " TEN_CQ2 VARCHAR(100),"
        " MA_DVSDNS VARCHAR(20),"
        " DULIEU BLOB SUB_TYPE 0)",
        "CREATE TABLE THAMSO ("
        " MA VARCHAR(30) NOT NULL PRIMARY KEY,"
        " GIATRI VARCHAR(200))",
    };
    for (const char* sql : ddl)
        att->execute(&st, tra, 0, sql, 3, nullptr, nullptr, nullptr, nullptr);
    // The tables must be committed before the trigger and the inserts can use them. Retaining
    // keeps the same transaction handle usable afterwards.
    tra->commitRetaining(&st);
    // A column the program does not show, filled as each row goes in; gone
    // again once the rows are in.
    att->execute(&st, tra, 0,
                 "CREATE TRIGGER DMDV_MA_DVSDNS FOR DMDV BEFORE INSERT AS BEGIN"
                 " NEW.MA_DVSDNS = 'DV' || (100000 + NEW.TT); END",
                 3, nullptr, nullptr, nullptr, nullptr);
    // The trigger has to be in force before the first row, because the insert does not name
    // MA_DVSDNS. Unit 1 gets DV100001.
    tra->commitRetaining(&st);

    att->execute(&st, tra, 0,
                 "INSERT INTO THAMSO (MA, GIATRI) VALUES ('PHIEN_BAN', 'QEN 10 - bản mẫu')",
                 3, nullptr, nullptr, nullptr, nullptr);
    att->execute(&st, tra, 0,
                 "INSERT INTO THAMSO (MA, GIATRI) VALUES ('DON_VI_QUAN_LY', 'Sở Tài chính tỉnh Quảng Nam')",
                 3, nullptr, nullptr, nullptr, nullptr);

    // The unit row as the program itself reads and writes it.
    DmdvRow row(&st, master);
    qen::dmdv::checkLayout(&st, row);
    // The question marks are matched by position with the fields of the row message, so the
    // columns must stay in that message's order.
    IStatement* ins = att->prepare(&st, tra, 0, "INSERT INTO DMDV (TT, TEN_CQ1, TEN_CQ2, DULIEU) VALUES (?, ?, ?, ?)",
                                   3, IStatement::PREPARE_PREFETCH_METADATA);

    std::mt19937 rng(o.seed);
    // One buffer for all units; fillBlob overwrites every byte of it each time.
    std::vector<unsigned char> blob(static_cast<size_t>(o.blobBytes));
    for (long tt = 1; tt <= o.units; ++tt) {
        row.clear();
        row->tt = tt;
        setName(row->ten_cq1, row->ten_cq1Null, unitName(rng, tt));
        setName(row->ten_cq2, row->ten_cq2Null, kParents[rng() % std::size(kParents)]);

        // Writes the new blob's id into the row, so it has to come before the insert that stores
        // the row.
        IBlob* b = att->createBlob(&st, tra, &row->dulieu, 0, nullptr);
        fillBlob(blob, rng, tt);
        // A segment's length is limited to 16 bits, so larger data goes in pieces: 70000 bytes
        // become 32768, 32768 and 4464. With no data the loop is skipped and the blob is empty.
        for (size_t off = 0; off < blob.size(); off += 32768) {
            const unsigned n = static_cast<unsigned>(std::min<size_t>(32768, blob.size() - off));
            b->putSegment(&st, n, blob.data() + off);
        }
        b->close(&st);

        ins->execute(&st, tra, row.getMetadata(), row.getData(), nullptr, nullptr);
        // Keeps a long run from being one huge transaction. With 2500 units it commits after 1000
        // and 2000, and the last 500 wait for the commit after the loop.
        if (tt % 1000 == 0)
            tra->commitRetaining(&st);
    }
    // The prepared insert is released and its last rows committed before the trigger it fires is
    // dropped.
    ins->free(&st);
    tra->commitRetaining(&st);
    att->execute(&st, tra, 0, "DROP TRIGGER DMDV_MA_DVSDNS", 3, nullptr, nullptr, nullptr, nullptr);
    // Makes the dropping of the trigger final. A successful commit and detach release their own
    // interfaces, so only the provider is released by hand.
    tra->commit(&st);
    att->detach(&st);
    prov->release();
}

} // namespace

int main(int argc, char** argv)
{
    // Comes first, ahead of the client library being loaded by name further down.
    qen::platform::restrictLibrarySearch();
    const Options o = parse(argc, argv);
    std::error_code ec;
    // With ec given, a path that cannot be examined counts as not existing and raises no
    // exception; creating the database then reports the trouble.
    if (std::filesystem::exists(o.out, ec)) {
        std::fprintf(stderr, "%s: %s already exists; nothing written\n", kName, o.out.c_str());
        return 3;
    }
    qen::prepareEngineProcess();
    // Loaded by name as the program loads it, so a missing engine is a message, not a loader's failure.
    IMaster* master = nullptr;
    try {
        master = qen::loadClientLibrary(qen::kClientLibraryName);
    } catch (const qen::Error& e) {
        std::fprintf(stderr, "%s: %s\n", kName, e.text().toUtf8().constData());
        return 1;
    }
    // The client library is loaded by now, so its own formatter can put the status into words.
    try {
        run(master, o);
    } catch (const FbException& e) {
        char text[2048];
        master->getUtilInterface()->formatStatus(text, sizeof text, e.getStatus());
        std::fprintf(stderr, "%s: %s\n", kName, text);
        return 1;
    }
    std::printf("%s: %ld units, %ld-byte blobs\n", o.out.c_str(), o.units, o.blobBytes);
    return 0;
}
