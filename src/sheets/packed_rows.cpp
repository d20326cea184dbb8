/*
 * Turns rows of cells into sheet XML and packs it while more rows come in. beginRow, text, number
 * and endRow append to one buffer; once that holds a mebibyte, endRow passes it to a thread that
 * deflates it and takes its CRC-32. The results queue in sheet order, and the calling thread alone
 * writes them to the file and joins their checksums, so the members need no lock. The deflate
 * stream in the file stays open: a piece packed as `last` must still follow it.
 */
#include "sheets/packed_rows.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "sheets/workbook_reader.h"
#include "store/error.h"

namespace morvel::sheets {
namespace {

// What a thread packs at a time.
constexpr std::size_t kPieceSize = 1 << 20;

// Pieces packed or being packed at once: so many threads, and twice as many megabytes.
std::size_t mostInHand() {
    // hardware_concurrency may return 0 where the number is unknown: that becomes 2, and 16
    // becomes 8.
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 8);
}

void append(std::string& xml, std::string_view part) {
    xml.append(part);
}

// As the library writes a text: control characters as _x0001_, and then the XML's own escapes; kept as it
// is where it begins or ends with white space.
void appendText(std::string& xml, const QByteArray& utf8) {
    // Where char is signed, the bytes of a Chinese character are negative and would count as
    // control characters without the cast.
    const bool plain = std::ranges::none_of(utf8, [](char byte) {
        return static_cast<unsigned char>(byte) < 0x20 || byte == '&' || byte == '<' || byte == '>';
    });
    if (plain) {
        const bool spaced = utf8.front() == ' ' || utf8.back() == ' ';
        append(xml, spaced ? "<t xml:space=\"preserve\">" : "<t>");
        append(xml, {utf8.constData(), static_cast<std::size_t>(utf8.size())});
        append(xml, "</t>");
        return;
    }
    const auto freed = [](char* text) { std::free(text); };
    // Both branches give memory from malloc, so one deleter with std::free serves either.
    const std::unique_ptr<char, decltype(freed)> controlled(
        lxw_has_control_characters(utf8.constData()) ? lxw_escape_control_characters(utf8.constData())
                                                     : strdup(utf8.constData()),
        freed);
    const std::string_view text(controlled.get());
    const bool spaced = std::isspace(static_cast<unsigned char>(text.front())) ||
                        std::isspace(static_cast<unsigned char>(text.back()));
    const std::unique_ptr<char, decltype(freed)> escaped(lxw_escape_data(controlled.get()), freed);
    append(xml, spaced ? "<t xml:space=\"preserve\">" : "<t>");
    append(xml, escaped.get());
    append(xml, "</t>");
}

// As the library writes a number, printf's "%.16G", without printf where no exponent can show.
void appendNumber(std::string& xml, double value) {
    char digits[40];
    // With 16 digits, the general format turns to an exponent from 1e16 up and below 1e-4. The
    // values here are hundredths, so the smallest above zero is 0.01 and only the upper end needs
    // a test.
    if (std::abs(value) < 1e15) {
        const auto end = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 16);
        append(xml, {digits, end.ptr});
        return;
    }
    const int length = std::snprintf(digits, sizeof digits, "%.16G", value);
    std::replace(digits, digits + length, ',', '.');  // under a locale that writes a comma
    append(xml, {digits, static_cast<std::size_t>(length)});
}

}  // namespace

QByteArray deflated(std::string_view bytes, bool last) {
    z_stream stream{};
    // Negative window bits leave out zlib's header and trailer, which a zip entry must not have.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw Error("无法压缩工作簿。");
    }
    // The 16 bytes beyond the bound are for the empty block that a sync flush adds. The output
    // must fit in one go, as deflate is called only once.
    QByteArray packed(static_cast<qsizetype>(deflateBound(&stream, bytes.size()) + 16), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(packed.data());
    stream.avail_out = static_cast<uInt>(packed.size());
    const int result = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
    // A sync flush never reports the end of the stream, so there Z_OK with no input left shows
    // that all was packed.
    const bool whole = last ? result == Z_STREAM_END : result == Z_OK && stream.avail_in == 0;
    packed.resize(static_cast<qsizetype>(stream.total_out));
    deflateEnd(&stream);
    if (!whole) {
        throw Error("无法压缩工作簿。");
    }
    return packed;
}

PackedRows::PackedRows(lxw_worksheet* sheet, const QString& file, const QString& workbook)
    : sheet_(sheet), file_(file), workbook_(workbook) {
    // The extra 4096 bytes take the row that crosses the limit; a longer one merely makes the
    // buffer grow.
    xml_.reserve(kPieceSize + 4096);
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        fail();
    }
}

PackedRows::~PackedRows() {
    for (std::future<Piece>& piece : packing_) {
        piece.wait();
    }
}

void PackedRows::beginRow(int row) {
    rowNumber_ = std::to_string(row + 1);
    // endRow cuts the buffer back to here if the row gets no cell.
    rowStart_ = xml_.size();
    rowHasCells_ = false;
    append(xml_, "<row r=\"");
    append(xml_, rowNumber_);
    append(xml_, "\">");
    row_ = row;
}

// Writes the start of a cell and leaves its tag open, so the caller must close it. Row 4, column 0
// gives <c r="A5", with the names of columns made once and kept.
void PackedRows::cell(int column, lxw_format* style) {
    while (std::ssize(columnNames_) <= column) {
        columnNames_.push_back(columnName(static_cast<int>(columnNames_.size())).toStdString());
    }
    append(xml_, "<c r=\"");
    append(xml_, columnNames_[column]);
    append(xml_, rowNumber_);
    append(xml_, "\"");
    // The bound keeps columns beyond the library's array of formats from being looked up in it.
    if (!style && column < sheet_->col_formats_max) {
        style = sheet_->col_formats[column];
    }
    // Index 0 is the default format, which a cell has without saying so.
    if (const int32_t index = style ? lxw_format_get_xf_index(style) : 0; index != 0) {
        append(xml_, " s=\"");
        append(xml_, std::to_string(index));
        append(xml_, "\"");
    }
    rowHasCells_ = true;
    firstColumn_ = std::min(firstColumn_, column);
    lastColumn_ = std::max(lastColumn_, column);
}

void PackedRows::text(int column, const QString& text, lxw_format* style) {
    // The library is given a C string, which ends at its first NUL.
    QByteArray utf8 = text.toUtf8();
    utf8.truncate(static_cast<qsizetype>(qstrlen(utf8.constData())));
    if (utf8.isEmpty()) {
        if (style) {
            cell(column, style);
            append(xml_, "/>");
        }
        return;
    }
    cell(column, style);
    // An inline string stands in the row itself, so these texts need no entry in the workbook's
    // table of shared strings.
    append(xml_, " t=\"inlineStr\"><is>");
    appendText(xml_, utf8);
    append(xml_, "</is></c>");
}

void PackedRows::number(int column, Decimal value, lxw_format* style) {
    cell(column, style);
    append(xml_, "><v>");
    // 1250 hundredths become 12.5 here and are written as 12.5.
    appendNumber(xml_, static_cast<double>(value.hundredths()) / 100);
    append(xml_, "</v></c>");
}

void PackedRows::endRow() {
    if (!rowHasCells_) {
        // The library writes no row without cells.
        xml_.resize(rowStart_);
        return;
    }
    append(xml_, "</row>");
    lastRow_ = row_;
    // Tested only at the end of a row, so a piece holds whole rows and may be larger than
    // kPieceSize.
    if (xml_.size() >= kPieceSize) {
        send();
    }
}

void PackedRows::send() {
    // Waiting for the oldest piece holds back the caller when rows come faster than they are
    // packed, which bounds the memory in use.
    if (packing_.size() >= mostInHand()) {
        takeOldest();
    }
    // The thread owns the text it packs and touches no member. CRC and length are taken of the XML
    // before packing, as a zip entry states them.
    packing_.push_back(std::async(std::launch::async, [xml = std::move(xml_)] {
        return Piece{deflated(xml, false),
                     static_cast<std::uint32_t>(
                         crc32(0, reinterpret_cast<const Bytef*>(xml.data()), static_cast<uInt>(xml.size()))),
                     xml.size()};
    }));
    // A string that was moved from has unspecified content, so it is cleared before the next row.
    xml_.clear();
    xml_.reserve(kPieceSize + 4096);
}

void PackedRows::takeOldest() {
    const Piece piece = packing_.front().get();
    packing_.pop_front();
    if (file_.write(piece.packed) != piece.packed.size()) {
        fail();
    }
    // Combining needs the length of the later piece and gives the CRC of both in this order;
    // pieces must therefore be taken from the front.
    crc_ = static_cast<std::uint32_t>(crc32_combine(crc_, piece.crc, static_cast<z_off_t>(piece.size)));
    size_ += piece.size;
}

void PackedRows::fail() const {
    throw Error(QString("无法写入工作簿 %1，请检查磁盘空间和权限。").arg(workbook_));
}

void PackedRows::finish() {
    if (finished_) {
        return;
    }
    if (!xml_.empty()) {
        send();
    }
    while (!packing_.empty()) {
        takeOldest();
    }
    // QFile buffers what it is given, so a full disk may show only at this flush.
    if (!file_.flush() || file_.error() != QFileDevice::NoError) {
        fail();
    }
    file_.close();
    finished_ = true;
}

}  // namespace morvel::sheets
