#include "sheets/workbook_writer.h"

#include <zip.h>
#include <zlib.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtEndian>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <optional>

#include "sheets/workbook_reader.h"
#include "sheets/zip_entry.h"
#include "store/error.h"
#include "store/file_system.h"
#include "survey/root.h"

namespace morvel::sheets {
namespace {

constexpr int kA4 = 9;
constexpr double kA4Width = 11.69;  // inches, landscape
constexpr double kSideMargin = 0.4;
constexpr int kPrintScale = 66;  // per cent
constexpr lxw_color_t kCaptionFill = 0xE3EEFA;

void shape(lxw_format* format, Style style) {
    if (style == Style::Title) {
        format_set_bold(format);
        format_set_font_size(format, 16);
        format_set_align(format, LXW_ALIGN_VERTICAL_CENTER);
    }
    if (style == Style::Caption) {
        format_set_bold(format);
        format_set_text_wrap(format);
        format_set_align(format, LXW_ALIGN_CENTER);
        format_set_align(format, LXW_ALIGN_VERTICAL_CENTER);
        format_set_bg_color(format, kCaptionFill);
    }
    if (style == Style::Text || style == Style::RuledText) {
        format_set_num_format(format, "@");
    }
    if (style == Style::Decimals || style == Style::RuledDecimals) {
        format_set_num_format(format, "0.00");
    }
    if (style == Style::Caption || style >= Style::RuledText) {
        format_set_border(format, LXW_BORDER_THIN);
    }
}

constexpr auto kReportEvery = std::chrono::milliseconds(100);
// Checking a packed sheet, which reads it once more, is far quicker than packing it.
constexpr double kPackingShare = 0.9;

// How much the library has to pack of a sheet: the rows that it has set aside in its file, or, where it keeps
// them in memory, one unit.
double unpackedSize(lxw_worksheet* sheet) {
    QFile rows;
    if (!sheet->optimize_tmpfile || std::fflush(sheet->optimize_tmpfile) != 0 ||
        !rows.open(fileno(sheet->optimize_tmpfile), QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
        return 1;
    }
    return std::max<double>(static_cast<double>(rows.size()), 1);
}

// Which sheet the library is packing. It writes the sheets into the archive one after the other, each behind
// a header that names it ("xl/worksheets/sheet3.xml"), so the archive as far as it is written tells.
class PackingWatch {
public:
    explicit PackingWatch(const QString& archive) : archive_(archive) {}

    double bytesRead() const { return static_cast<double>(archive_.pos()); }

    // The number of the last sheet whose packing has begun, from 1; 0 before the first.
    int sheetInHand() {
        static const QByteArray kHeader("PK\x03\x04", 4);
        static const QByteArray kName("xl/worksheets/sheet");
        constexpr qsizetype kNameAt = 30;
        constexpr qsizetype kLookBehind = kNameAt + 32;  // so that a header cut by the end is read again
        if (!archive_.isOpen() && !archive_.open(QIODevice::ReadOnly)) {
            return begun_;
        }
        for (QByteArray piece; !(piece = archive_.read(1 << 20)).isEmpty();) {
            seen_ = seen_.right(kLookBehind) + piece;
            for (qsizetype at = seen_.indexOf(kHeader); at >= 0; at = seen_.indexOf(kHeader, at + 1)) {
                const QByteArray name = seen_.mid(at + kNameAt, kName.size() + 8);
                if (name.startsWith(kName) && name.contains(".xml")) {
                    begun_ = std::max(begun_, name.mid(kName.size()).split('.').front().toInt());
                }
            }
        }
        return begun_;
    }

private:
    QFile archive_;
    QByteArray seen_;
    int begun_ = 0;
};

// How far the packing is, from 0 to 1. The library puts each sheet together from the rows that it set aside,
// which is quick, and then compresses it into the archive behind its header; either way it reads the rows
// once. So what it has read, and the sheet whose header the archive last shows, tell how far it is within
// a sheet too. Without the first, a sheet counts as begun when its header shows.
class PackingGauge {
public:
    // Of each sheet, how much there is to pack and the share of all that lies before it, and 1.
    PackingGauge(std::vector<double> sizes, std::vector<double> before)
        : sizes_(std::move(sizes)), before_(std::move(before)) {}

    // Where the archive shows the header of sheet `begun` last, from 1 (0 before the first), and the library
    // has read `read` bytes of the rows.
    double done(int begun, double read) {
        while (std::ssize(compressingFrom_) < begun) {
            compressingFrom_.push_back(read);
        }
        if (sizes_.empty()) {
            return 0;
        }
        if (begun == 0) {
            return shown_ = std::max(shown_, share(0, kPuttingTogether * std::min(1.0, read / sizes_[0])));
        }
        const auto sheet = static_cast<std::size_t>(begun - 1);
        const double compressed = (read - compressingFrom_[sheet]) / sizes_[sheet];
        if (compressed < 1 || sheet + 1 == sizes_.size()) {
            const double ofSheet = kPuttingTogether + (1 - kPuttingTogether) * std::min(1.0, compressed);
            return shown_ = std::max(shown_, share(sheet, ofSheet));
        }
        // The next sheet is being put together.
        const double putTogether = (compressed - 1) * sizes_[sheet] / sizes_[sheet + 1];
        return shown_ = std::max(shown_, share(sheet + 1, kPuttingTogether * std::min(1.0, putTogether)));
    }

private:
    // Of the time that a sheet takes, putting it together takes about this share.
    static constexpr double kPuttingTogether = 0.1;

    double share(std::size_t sheet, double ofSheet) const {
        return before_[sheet] + (before_[sheet + 1] - before_[sheet]) * ofSheet;
    }

    std::vector<double> sizes_;
    std::vector<double> before_;
    std::vector<double> compressingFrom_;  // what had been read when each sheet's header showed
    double shown_ = 0;
};

// Where the rows packed beside the library go into a workbook that it has packed, the frame: of the time that
// saving takes, the frame's packing takes about this share, and putting the rows in the rest.
constexpr double kFrameShare = 0.05;

// The library's dimension of a sheet covers the cells that it was given; the rows below reach further.
QByteArray withDimension(QByteArray head, const PackedRows& rows) {
    static const QByteArray kOpen = "<dimension ref=\"";
    const qsizetype from = head.indexOf(kOpen) + kOpen.size();
    const qsizetype to = head.indexOf('"', from);
    if (from < kOpen.size() || to < 0) {
        return {};
    }
    const QList<QByteArray> corners = head.mid(from, to - from).split(':');
    const auto columnOf = [](const QByteArray& cell) {
        int column = 0;
        for (const char letter : cell) {
            if (letter < 'A' || letter > 'Z') {
                break;
            }
            column = column * 26 + (letter - 'A' + 1);
        }
        return column - 1;
    };
    const QByteArray first = corners.front();
    const QByteArray firstRow = first.mid(columnName(columnOf(first)).size());
    const QByteArray left = columnName(std::min(columnOf(first), rows.firstColumn())).toLatin1();
    const QByteArray right = columnName(std::max(columnOf(corners.back()), rows.lastColumn())).toLatin1();
    const QByteArray dimension = left + firstRow + ':' + right + QByteArray::number(rows.lastRow() + 1);
    return head.replace(from, to - from, dimension);
}

// A zip archive written from pieces already deflated, in the layout that the library gives its own: no
// times, no extras, no ZIP64, so that what it cannot hold is a failure.
class PackedArchive {
public:
    explicit PackedArchive(const QString& path) : file_(path) {
        ok_ = file_.open(QIODevice::WriteOnly | QIODevice::Truncate);
    }

    bool ok() const { return ok_ && file_.error() == QFileDevice::NoError; }

    // The entry's header; its deflated bytes follow through add(), `packed` of them in all.
    void begin(const QByteArray& name, std::uint32_t crc, std::uint64_t packed, std::uint64_t size) {
        const std::uint64_t offset = static_cast<std::uint64_t>(file_.pos());
        ok_ = ok_ && packed < kMost && size < kMost && offset < kMost && entries_.size() < 0xFFFF;
        entries_.push_back({name, crc, static_cast<std::uint32_t>(packed), static_cast<std::uint32_t>(size),
                            static_cast<std::uint32_t>(offset)});
        add(header(0x04034b50, entries_.back()));
    }

    void add(const QByteArray& bytes) { ok_ = ok_ && file_.write(bytes) == bytes.size(); }

    void close() {
        const auto start = static_cast<std::uint64_t>(file_.pos());
        for (const Entry& entry : entries_) {
            add(header(0x02014b50, entry));
        }
        const auto size = static_cast<std::uint64_t>(file_.pos()) - start;
        ok_ = ok_ && start < kMost;
        QByteArray end;
        put(end, std::uint32_t{0x06054b50});
        put(end, std::uint32_t{0});
        put(end, static_cast<std::uint16_t>(entries_.size()));
        put(end, static_cast<std::uint16_t>(entries_.size()));
        put(end, static_cast<std::uint32_t>(size));
        put(end, static_cast<std::uint32_t>(start));
        put(end, std::uint16_t{0});
        add(end);
        ok_ = ok_ && file_.flush();
        file_.close();
    }

private:
    static constexpr std::uint64_t kMost = 0xFFFFFFFF;

    struct Entry {
        QByteArray name;
        std::uint32_t crc;
        std::uint32_t packed;
        std::uint32_t size;
        std::uint32_t offset;
    };

    template <typename Number>
    static void put(QByteArray& bytes, Number number) {
        const Number little = qToLittleEndian(number);
        bytes.append(reinterpret_cast<const char*>(&little), sizeof little);
    }

    // A local header, or one of the central directory.
    static QByteArray header(std::uint32_t signature, const Entry& entry) {
        const bool central = signature == 0x02014b50;
        QByteArray bytes;
        put(bytes, signature);
        if (central) {
            put(bytes, std::uint16_t{20});  // made by
        }
        put(bytes, std::uint16_t{20});    // needed
        put(bytes, std::uint16_t{0});     // flags
        put(bytes, std::uint16_t{8});     // deflated
        put(bytes, std::uint16_t{0});     // 00:00
        put(bytes, std::uint16_t{0x21});  // 1980-01-01
        put(bytes, entry.crc);
        put(bytes, entry.packed);
        put(bytes, entry.size);
        put(bytes, static_cast<std::uint16_t>(entry.name.size()));
        put(bytes, std::uint16_t{0});  // extra
        if (central) {
            put(bytes, std::uint16_t{0});  // comment
            put(bytes, std::uint16_t{0});  // disk
            put(bytes, std::uint16_t{0});  // internal attributes
            put(bytes, std::uint32_t{0});  // external attributes
            put(bytes, entry.offset);
        }
        return bytes + entry.name;
    }

    QFile file_;
    bool ok_ = false;
    std::vector<Entry> entries_;
};

std::uint32_t crcOf(const QByteArray& bytes, std::uint32_t crc = 0) {
    return static_cast<std::uint32_t>(
        crc32(crc, reinterpret_cast<const Bytef*>(bytes.constData()), static_cast<uInt>(bytes.size())));
}

// What the process has read from files so far, as the kernel counts it; nothing where it does not say.
std::optional<double> bytesRead() {
    QFile counts("/proc/self/io");
    const QByteArray first = counts.open(QIODevice::ReadOnly) ? counts.readLine() : QByteArray();
    bool read = false;
    const double bytes = first.startsWith("rchar:") ? first.mid(6).trimmed().toDouble(&read) : 0;
    return read ? std::optional(bytes) : std::nullopt;
}

}  // namespace

WorkbookWriter::WorkbookWriter(const QString& path, Rows rows)
    : path_(path),
      scratch_(survey::Root::workbookScratch(path)),
      book_(nullptr, lxw_workbook_free),
      streamed_(rows == Rows::Streamed) {
    QByteArray folder = QFile::encodeName(scratch_.path());
    lxw_workbook_options options{.constant_memory = rows == Rows::Streamed, .tmpdir = folder.data()};
    if (scratch_.isValid()) {
        book_.reset(workbook_new_opt(QFile::encodeName(unfinished()).constData(), &options));
    }
    if (!book_) {
        fail();
    }
}

lxw_worksheet* WorkbookWriter::addSheet(const QString& name) {
    lxw_worksheet* sheet = workbook_add_worksheet(book_.get(), name.toUtf8().constData());
    if (!sheet) {
        fail();
    }
    sheets_.push_back(sheet);
    rows_.emplace_back();
    return sheet;
}

PackedRows& WorkbookWriter::rowsBelow(lxw_worksheet* sheet) {
    const auto at = std::ranges::find(sheets_, sheet) - sheets_.begin();
    for (const std::unique_ptr<PackedRows>& rows : rows_) {
        if (rows) {
            rows->finish();
        }
    }
    std::unique_ptr<PackedRows>& rows = rows_.at(static_cast<std::size_t>(at));
    if (!rows) {
        // The library numbers the styles of the row that it holds as it writes the row out, which it would
        // do before a row below. So it does that now, and the styles keep the numbers that it gives them.
        lxw_worksheet_write_single_row(sheet);
        rows = std::make_unique<PackedRows>(sheet, scratch_.filePath(QString("rows%1").arg(at + 1)),
                                            QFileInfo(path_).fileName());
    }
    return *rows;
}

lxw_format* WorkbookWriter::style(Style style) {
    lxw_format*& format = styles_[style];
    if (!format) {
        format = workbook_add_format(book_.get());
        shape(format, style);
    }
    return format;
}

void WorkbookWriter::save(const std::function<void(double)>& report) {
    const auto tell = [&report](double done) {
        if (report) {
            report(done);
        }
    };
    const std::vector<double> before = sharesBefore();
    store::FileSystem files;
    if (std::ranges::any_of(rows_, [](const std::unique_ptr<PackedRows>& rows) { return rows != nullptr; })) {
        for (const std::unique_ptr<PackedRows>& rows : rows_) {
            if (rows) {
                rows->finish();
            }
        }
        pack(before, [&](double done) { tell(kFrameShare * done); });
        const QString frame = scratch_.filePath("frame.xlsx");
        files.rename(unfinished(), frame);
        putRowsIn(frame, [&](double done) { tell(kFrameShare + (1 - kFrameShare) * done); });
    } else {
        pack(before, [&](double done) { tell(kPackingShare * done); });
        for (std::size_t sheet = 0; sheet < sheets_.size(); ++sheet) {
            const auto checked = [&](double done) {
                tell(kPackingShare +
                     (1 - kPackingShare) * (before[sheet] + (before[sheet + 1] - before[sheet]) * done));
            };
            if (!isWhole(static_cast<int>(sheet) + 1, checked)) {
                fail();
            }
        }
    }
    files.sync({unfinished()});
    files.rename(unfinished(), path_);
}

std::vector<double> WorkbookWriter::sizes() const {
    std::vector<double> sizes;
    for (lxw_worksheet* sheet : sheets_) {
        sizes.push_back(unpackedSize(sheet));
    }
    return sizes;
}

std::vector<double> WorkbookWriter::sharesBefore() const {
    std::vector<double> before{0};
    for (const double size : sizes()) {
        before.push_back(before.back() + size);
    }
    for (double& share : before) {
        share /= before.back();
    }
    return before;
}

// The library packs on a thread of its own, so that this one can tell how far it is.
void WorkbookWriter::pack(const std::vector<double>& before, const std::function<void(double)>& report) {
    PackingGauge gauge(sizes(), before);
    const std::optional<double> readBefore = streamed_ ? bytesRead() : std::nullopt;
    auto closing = std::async(std::launch::async, [book = book_.release()] { return workbook_close(book); });
    PackingWatch watch(unfinished());
    while (closing.wait_for(kReportEvery) != std::future_status::ready) {
        const int sheet = std::min(watch.sheetInHand(), static_cast<int>(sheets_.size()));
        const std::optional<double> read = readBefore ? bytesRead() : std::nullopt;
        // Less what the watch has read of the archive.
        report(gauge.done(sheet, read ? *read - *readBefore - watch.bytesRead() : 0));
    }
    if (closing.get() != LXW_NO_ERROR) {
        fail();
    }
}

// The library does not notice when a full disk cuts its scratch files short.
bool WorkbookWriter::isWhole(int sheet, const std::function<void(double)>& report) const {
    ZipEntry entry(unfinished(), QString("xl/worksheets/sheet%1.xml").arg(sheet));
    const QByteArray end = "</worksheet>";
    QByteArray tail;
    for (QByteArray piece; entry.isOpen() && !(piece = entry.read(1 << 16)).isEmpty();) {
        tail = tail.right(end.size()) + piece;
        report(entry.done());
    }
    return tail.endsWith(end) && !entry.failed();
}

void WorkbookWriter::putRowsIn(const QString& frame, const std::function<void(double)>& report) {
    std::unique_ptr<zip_t, void (*)(zip_t*)> source(
        zip_open(QFile::encodeName(frame).constData(), ZIP_RDONLY, nullptr), zip_discard);
    if (!source) {
        fail();
    }
    double toCopy = 0;
    for (const std::unique_ptr<PackedRows>& rows : rows_) {
        toCopy += rows ? static_cast<double>(QFileInfo(rows->file()).size()) : 0;
    }
    double copied = 0;
    PackedArchive archive(unfinished());
    static const QRegularExpression kSheet(R"(^xl/worksheets/sheet(\d+)\.xml$)");
    const zip_int64_t entries = zip_get_num_entries(source.get(), 0);
    for (zip_int64_t entry = 0; entry < entries && archive.ok(); ++entry) {
        const QByteArray name = zip_get_name(source.get(), static_cast<zip_uint64_t>(entry), 0);
        QByteArray xml;
        std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> part(
            zip_fopen_index(source.get(), static_cast<zip_uint64_t>(entry), 0), zip_fclose);
        char piece[1 << 16];
        zip_int64_t read = 0;
        while (part && (read = zip_fread(part.get(), piece, sizeof piece)) > 0) {
            xml.append(piece, read);
        }
        if (!part || read < 0) {
            fail();
        }
        const QRegularExpressionMatch sheet = kSheet.match(QString::fromLatin1(name));
        const int number = sheet.hasMatch() ? sheet.captured(1).toInt() : 0;
        if (sheet.hasMatch() && !xml.endsWith("</worksheet>")) {
            fail();
        }
        const PackedRows* rows = number >= 1 && number <= std::ssize(rows_)
                                     ? rows_[static_cast<std::size_t>(number - 1)].get()
                                     : nullptr;
        if (!rows || rows->empty()) {
            const QByteArray packed = deflated({xml.constData(), static_cast<std::size_t>(xml.size())}, true);
            archive.begin(name, crcOf(xml), static_cast<std::uint64_t>(packed.size()),
                          static_cast<std::uint64_t>(xml.size()));
            archive.add(packed);
            continue;
        }
        const qsizetype end = xml.indexOf("</sheetData>");
        const QByteArray head = end < 0 ? QByteArray() : withDimension(xml.left(end), *rows);
        if (head.isEmpty()) {
            fail();
        }
        const QByteArray tail = xml.mid(end);
        const QByteArray packedHead =
            deflated({head.constData(), static_cast<std::size_t>(head.size())}, false);
        const QByteArray packedTail =
            deflated({tail.constData(), static_cast<std::size_t>(tail.size())}, true);
        QFile packedRows(rows->file());
        if (!packedRows.open(QIODevice::ReadOnly)) {
            fail();
        }
        std::uint32_t crc = crcOf(head);
        crc = static_cast<std::uint32_t>(crc32_combine(crc, rows->crc(), static_cast<z_off_t>(rows->size())));
        crc = static_cast<std::uint32_t>(crc32_combine(crc, crcOf(tail), static_cast<z_off_t>(tail.size())));
        archive.begin(name, crc,
                      static_cast<std::uint64_t>(packedHead.size() + packedRows.size() + packedTail.size()),
                      static_cast<std::uint64_t>(head.size() + tail.size()) + rows->size());
        archive.add(packedHead);
        for (QByteArray bytes; archive.ok() && !(bytes = packedRows.read(1 << 20)).isEmpty();) {
            archive.add(bytes);
            copied += static_cast<double>(bytes.size());
            report(copied / std::max(toCopy, 1.0));
        }
        if (packedRows.error() != QFileDevice::NoError) {
            fail();
        }
        packedRows.remove();
        archive.add(packedTail);
    }
    archive.close();
    if (!archive.ok()) {
        fail();
    }
    QFile::remove(frame);
    report(1);
}

void WorkbookWriter::fail() const {
    const QString name = QFileInfo(path_).fileName();
    // Once more, to hear the system's cause: a read-only disk, a path too long, missing rights. The folder's
    // name is as long as the one that failed, and a start removes it where a kill leaves it; the file is the
    // one that the library could not make, which goes with its folder.
    store::FileSystem files;
    try {
        if (!scratch_.isValid()) {
            const QString probe = survey::Root::workbookScratch(path_);
            files.makeFolder(probe);
            QDir().rmdir(probe);
        } else {
            files.write(unfinished(), {});
        }
    } catch (const store::FileError& error) {
        throw error.about("写入工作簿", name);
    }
    throw Error(QString("无法写入工作簿 %1，请检查磁盘空间和权限。").arg(name));
}

void writeText(lxw_worksheet* sheet, int row, int column, const QString& text, lxw_format* style) {
    worksheet_write_string(sheet, row, column, text.toUtf8().constData(), style);
}

void writeNumber(lxw_worksheet* sheet, int row, int column, Decimal value, lxw_format* style) {
    worksheet_write_number(sheet, row, column, static_cast<double>(value.hundredths()) / 100, style);
}

void setUpPages(lxw_worksheet* sheet, int headingRows, int namingColumns) {
    worksheet_freeze_panes(sheet, headingRows, namingColumns);
    worksheet_repeat_rows(sheet, 0, headingRows - 1);
    worksheet_repeat_columns(sheet, 0, namingColumns - 1);
    worksheet_set_paper(sheet, kA4);
    worksheet_set_landscape(sheet);
    worksheet_set_margins(sheet, kSideMargin, kSideMargin, 0.6, 0.7);
    worksheet_set_print_scale(sheet, kPrintScale);
    worksheet_print_across(sheet);
    worksheet_set_footer(sheet, "&C第 &P 页  共 &N 页");
}

void keepOnOnePage(lxw_worksheet* sheet, const std::vector<double>& widths, int namingColumns,
                   const std::vector<std::pair<int, int>>& runs) {
    // A column of width w is w digits and 5 pixels of 1/96 inch wide. A digit of the workbook's font is 7
    // such pixels, but where the spreadsheet lacks that font, one of its own may take a third more.
    constexpr double kDigit = 7 * 1.34;
    constexpr double kRoom = 0.98 * (kA4Width - 2 * kSideMargin) * 96 * 100 / kPrintScale;
    const auto pixels = [&](int first, int last) {
        double sum = 0;
        for (int column = first; column <= last; ++column) {
            sum += widths[column] * kDigit + 5;
        }
        return sum;
    };
    const double naming = pixels(0, namingColumns - 1);
    std::vector<lxw_col_t> breaks;
    double used = naming;
    for (int column = namingColumns; column < std::ssize(widths);) {
        const auto run = std::ranges::find(runs, column, &std::pair<int, int>::first);
        const int last =
            run == runs.end() ? column : std::min(run->second, static_cast<int>(widths.size()) - 1);
        const double width = pixels(column, last);
        if (used + width > kRoom && used > naming) {
            breaks.push_back(static_cast<lxw_col_t>(column));
            used = naming;
        }
        used += width;
        column = last + 1;
    }
    if (!breaks.empty()) {
        breaks.push_back(0);
        worksheet_set_v_pagebreaks(sheet, breaks.data());
    }
}

}  // namespace morvel::sheets
