// Creates a sample master unit database for trying the program out, for
// test fixtures and for benchmarks.
//
//   make_sample_db --out PATH [--units N] [--blob-bytes B] [--seed S] [--password P]
//
// Refuses to touch an existing file.

#include "engine_process.h"

#include <firebird/Interface.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

using namespace Firebird;

namespace {

const char* const kAgencies[] = {
    "Sở Tài chính", "Ủy ban nhân dân", "Kho bạc Nhà nước", "Chi cục Thuế",
    "Phòng Giáo dục và Đào tạo", "Trường Trung học cơ sở Lê Lợi", "Bệnh viện Đa khoa",
    "Trạm Y tế", "Phòng Tài nguyên và Môi trường", "Ban Quản lý dự án Đầu tư xây dựng",
    "Trung tâm Văn hóa - Thể thao", "Hội Liên hiệp Phụ nữ", "Đoàn Thanh niên",
    "Phòng Lao động - Thương binh và Xã hội", "Trường Mầm non Hoa Sen",
    "Chi cục Kiểm lâm", "Sở Giao thông Vận tải", "Thư viện", "Bảo hiểm xã hội",
    "Đài Phát thanh và Truyền hình"};

const char* const kPlaces[] = {
    "tỉnh Quảng Nam", "huyện Đức Phổ", "thành phố Huế", "thị xã Hương Thủy",
    "huyện Điện Biên Đông", "quận Hải Châu", "xã Tân Phước", "phường Ngũ Hành Sơn",
    "tỉnh Đắk Lắk", "huyện Củ Chi", "thành phố Cần Thơ", "huyện Lạc Dương",
    "tỉnh Thừa Thiên Huế", "thị trấn Phú Mỹ", "huyện Ứng Hòa"};

const char* const kParents[] = {
    "Ủy ban nhân dân tỉnh", "Bộ Tài chính", "Sở Y tế", "Sở Giáo dục và Đào tạo",
    "Ủy ban nhân dân huyện", "Bộ Nội vụ", "Tổng cục Thuế"};

struct Options {
    std::string out;
    long units = 50;
    long blobBytes = 256;
    unsigned seed = 1;
    std::string password = "masterkey"; // embedded mode does not check it
};

[[noreturn]] void usage(const char* why)
{
    std::fprintf(stderr, "make_sample_db: %s\n"
                         "usage: make_sample_db --out PATH [--units N] [--blob-bytes B] [--seed S]\n",
                 why);
    std::exit(2);
}

Options parse(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc)
                usage(("missing value after " + a).c_str());
            return argv[++i];
        };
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
    if (o.units < 0 || o.blobBytes < 0)
        usage("counts must not be negative");
    return o;
}

// Fills a parameter of the prepared statement's own input message.
class Row {
public:
    Row(ThrowStatusWrapper& st, IMessageMetadata* meta) : st_(st), meta_(meta), buf_(meta->getMessageLength(&st)) {}

    void setInt64(unsigned i, int64_t v)
    {
        std::memcpy(at(i), &v, sizeof v);
        notNull(i);
    }
    void setText(unsigned i, const std::string& v)
    {
        const unsigned cap = meta_->getLength(&st_, i);
        const uint16_t n = static_cast<uint16_t>(std::min<size_t>(v.size(), cap));
        std::memcpy(at(i), &n, 2);
        std::memcpy(at(i) + 2, v.data(), n);
        notNull(i);
    }
    void setBlob(unsigned i, const ISC_QUAD& id)
    {
        std::memcpy(at(i), &id, sizeof id);
        notNull(i);
    }
    unsigned char* data() { return buf_.data(); }

private:
    unsigned char* at(unsigned i) { return buf_.data() + meta_->getOffset(&st_, i); }
    void notNull(unsigned i)
    {
        const int16_t zero = 0;
        std::memcpy(buf_.data() + meta_->getNullOffset(&st_, i), &zero, 2);
    }
    ThrowStatusWrapper& st_;
    IMessageMetadata* meta_;
    std::vector<unsigned char> buf_;
};

std::string unitName(std::mt19937& rng, long tt)
{
    std::string name = kAgencies[rng() % std::size(kAgencies)];
    name += ' ';
    name += kPlaces[rng() % std::size(kPlaces)];
    if (tt % 7 == 0)
        name += " (cơ sở " + std::to_string(tt % 5 + 1) + ")";
    return name;
}

// Half noise, half repeated text: realistic enough for compression to matter.
void fillBlob(std::vector<unsigned char>& data, std::mt19937& rng, long tt)
{
    const std::string text = "DU LIEU DON VI " + std::to_string(tt) + " - dữ liệu kế toán; ";
    const size_t half = data.size() / 2;
    for (size_t i = 0; i < half; ++i)
        data[i] = static_cast<unsigned char>(rng());
    for (size_t i = half; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(text[(i - half) % text.size()]);
}

void run(const Options& o)
{
    IMaster* master = fb_get_master_interface();
    ThrowStatusWrapper st(master->getStatus());
    IUtil* util = master->getUtilInterface();
    IProvider* prov = master->getDispatcher();

    IXpbBuilder* dpb = util->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(&st, isc_dpb_user_name, "SYSDBA");
    dpb->insertString(&st, isc_dpb_password, o.password.c_str());
    dpb->insertString(&st, isc_dpb_lc_ctype, "UTF8");
    dpb->insertString(&st, isc_dpb_set_db_charset, "UTF8");
    dpb->insertInt(&st, isc_dpb_sql_dialect, 3);
    dpb->insertInt(&st, isc_dpb_page_size, 8192);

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
    tra->commitRetaining(&st);

    att->execute(&st, tra, 0,
                 "INSERT INTO THAMSO (MA, GIATRI) VALUES ('PHIEN_BAN', 'QEN 10 - bản mẫu')",
                 3, nullptr, nullptr, nullptr, nullptr);
    att->execute(&st, tra, 0,
                 "INSERT INTO THAMSO (MA, GIATRI) VALUES ('DON_VI_QUAN_LY', 'Sở Tài chính tỉnh Quảng Nam')",
                 3, nullptr, nullptr, nullptr, nullptr);

    IStatement* ins = att->prepare(&st, tra, 0,
                                   "INSERT INTO DMDV (TT, TEN_CQ1, TEN_CQ2, MA_DVSDNS, DULIEU) VALUES (?, ?, ?, ?, ?)",
                                   3, IStatement::PREPARE_PREFETCH_METADATA);
    IMessageMetadata* meta = ins->getInputMetadata(&st);

    std::mt19937 rng(o.seed);
    std::vector<unsigned char> blob(static_cast<size_t>(o.blobBytes));
    for (long tt = 1; tt <= o.units; ++tt) {
        Row row(st, meta);
        row.setInt64(0, tt);
        row.setText(1, unitName(rng, tt));
        row.setText(2, kParents[rng() % std::size(kParents)]);
        row.setText(3, "DV" + std::to_string(100000 + tt));

        ISC_QUAD id{};
        IBlob* b = att->createBlob(&st, tra, &id, 0, nullptr);
        fillBlob(blob, rng, tt);
        for (size_t off = 0; off < blob.size(); off += 32768) {
            const unsigned n = static_cast<unsigned>(std::min<size_t>(32768, blob.size() - off));
            b->putSegment(&st, n, blob.data() + off);
        }
        b->close(&st);
        row.setBlob(4, id);

        ins->execute(&st, tra, meta, row.data(), nullptr, nullptr);
        if (tt % 1000 == 0)
            tra->commitRetaining(&st);
    }
    meta->release();
    ins->free(&st);
    tra->commit(&st);
    att->detach(&st);
    prov->release();
}

} // namespace

int main(int argc, char** argv)
{
    const Options o = parse(argc, argv);
    std::error_code ec;
    if (std::filesystem::exists(o.out, ec)) {
        std::fprintf(stderr, "make_sample_db: %s already exists; nothing written\n", o.out.c_str());
        return 3;
    }
    qen::prepareEngineProcess();
    try {
        run(o);
    } catch (const FbException& e) {
        char text[2048];
        fb_get_master_interface()->getUtilInterface()->formatStatus(text, sizeof text, e.getStatus());
        std::fprintf(stderr, "make_sample_db: %s\n", text);
        return 1;
    }
    std::printf("%s: %ld units, %ld-byte blobs\n", o.out.c_str(), o.units, o.blobBytes);
    return 0;
}
