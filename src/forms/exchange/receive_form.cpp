#include "forms/exchange/receive_form.h"

#include <malloc.h>
#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "forms/exchange/list_grid.h"
#include "forms/exchange/place.h"
#include "forms/look.h"
#include "forms/printing/report_form.h"
#include "store/error.h"

namespace morvel::forms {
namespace {

// "将删除以前报过、这次没有报的 2 个单位。", or with their codes: "…的 2 个单位：370102001002 370102001003。"
QString withdrawal(const exchange::Units& units, bool naming) {
    if (units.empty()) {
        return {};
    }
    const QString line = QString("将删除以前报过、这次没有报的 %1 个单位").arg(units.size());
    return (naming ? line + "：" + exchange::codesOf(units) : line) + "。";
}

ListGrid::Row rowOf(survey::Session& session, const exchange::Offer& offer, const exchange::Intake& intake,
                    bool ticked) {
    QStringList cells{exchange::readable(offer.name()), "", "", "", "", "", "", offer.refusal};
    if (offer.manifest) {
        cells[1] = offer.manifest->senderName.isEmpty() ? offer.manifest->sender : offer.manifest->senderName;
        cells[2] = offer.manifest->year;
        cells[3] = exchange::madeShown(offer.manifest->made);
        cells[4] = offer.manifest->contents();
    }
    if (!offer.refusal.isEmpty()) {
        return {cells, ListGrid::Look::Faulty};
    }
    cells[5] = QString::number(offer.units);
    cells[6] = QString::number(offer.replaced.size());
    const exchange::Judgement& judgement = offer.judgement;
    cells[7] = withdrawal(judgement.withdrawn, true);
    for (const QString& note : exchange::notesOf(session, *offer.manifest, judgement, intake)) {
        cells[7] += note + "。";
    }
    cells[7] += offer.caution;
    return {cells, ticked ? ListGrid::Look::Ticked : ListGrid::Look::Unticked};
}

// The receipt closed its report with the summary, which counts the files itself, as a file's line may go on
// in further lines.
void showReport(Desk& desk, const QString& formName, const exchange::Tally& tally) {
    const QString line = exchange::closingOf(tally);
    auto& report = desk.open<ReportForm>(Summary{line, line, true});
    report.setObjectName(formName);
    report.addMainExit();
}

// The packages are in, whatever becomes of their report, and the clerk must not believe otherwise. Where the
// tables wait for the next start, nothing can be read before it.
void showReportOfTaken(Desk& desk, const QString& formName, const exchange::Tally& tally) {
    if (!tally.deferred.isEmpty() || !tally.reportLost.isEmpty()) {
        throw Error(exchange::tallyLine(tally));
    }
    try {
        showReport(desk, formName, tally);
    } catch (const Error& error) {
        throw Error(exchange::tallyLine(tally) + "\n\n接收报告未能保存：" + error.message());
    }
}

}  // namespace

ReceiveForm::ReceiveForm(Desk& desk, const QString& caption, const exchange::Intake& intake)
    : Form(desk, caption, Size::Full),
      intake_(intake),
      place_(new PlaceOptions(desk, "接收", [this] { list(); })),
      grid_(
          new ListGrid({"文件", "上报单位", "年度", "制作时间", "内容", "单位数", "将替换的单位数", "说明"})),
      count_(new QLabel) {
    auto* head = new QHBoxLayout;
    head->addWidget(new QLabel("接收位置："));
    head->addWidget(place_);
    head->addStretch();
    body().addLayout(head);
    body().addWidget(grid_);
    QObject::connect(grid_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!filling_ && item->column() == 0) {
            judgeTicks();
        }
    });
    body().addWidget(look::hint(intake.conditional
                                    ? "只接收调查年度相同、代码在本单位所辖范围内并已登记的数据。"
                                    : "无条件接收不核对调查年度、所辖范围和代码登记。"));

    buttonRow().insertWidget(0, addButton("全选\\<A", [this] { tickAll(true); }));
    buttonRow().insertWidget(1, addButton("全不选\\<N", [this] { tickAll(false); }));
    buttonRow().insertWidget(2, count_);
    addMainButton("接收\\<R", [this] { receive(); });
    bindKey(Qt::Key_Escape, addExitButton());
    list();
}

// The list's judgement and the receipt's packages are freed in many small blocks among the few that stay, and
// the allocator would keep nearly all of it on its free lists for as long as the program runs.
ReceiveForm::~ReceiveForm() {
    listing_.reset();
    malloc_trim(0);
}

void ReceiveForm::opened() {
    grid_->setFocus();
}

void ReceiveForm::list() {
    listing_.emplace(desk().session(), intake_, place_->path());
    fill();
    count_->setText(QString("共 %1 个文件").arg(listing_->offers().size()));
}

// The rows of a list judged again are changed in place, so that the list keeps its place and lays out only
// what the judgement changed.
void ReceiveForm::fill() {
    std::vector<ListGrid::Row> rows;
    for (std::size_t offer = 0; offer < listing_->offers().size(); ++offer) {
        rows.push_back(
            rowOf(desk().session(), listing_->offers()[offer], intake_, listing_->isTicked(offer)));
    }
    filling_ = true;
    grid_->setRows(rows);
    filling_ = false;
}

// Every package, those that cannot be taken now too: none keeps a tick of its own that would come back with
// it.
void ReceiveForm::tickAll(bool ticked) {
    listing_->tick(std::vector<bool>(listing_->offers().size(), ticked));
    fill();
}

// A package that cannot be taken has no tick; it keeps the one it had, for when it can be taken again.
void ReceiveForm::judgeTicks() {
    std::vector<bool> ticks = listing_->ticks();
    for (int row = 0; row < grid_->rowCount(); ++row) {
        if (listing_->offers()[row].refusal.isEmpty()) {
            ticks[row] = grid_->isTicked(row);
        }
    }
    listing_->tick(ticks);
    fill();
}

void ReceiveForm::receive() {
    const std::vector<exchange::Offer>& offers = listing_->offers();
    int ticked = 0;
    exchange::Units replaced;
    exchange::Units withdrawn;
    for (std::size_t offer = 0; offer < offers.size(); ++offer) {
        if (listing_->isTicked(offer)) {
            ++ticked;
            replaced.insert(offers[offer].replaced.begin(), offers[offer].replaced.end());
            withdrawn.insert(offers[offer].judgement.withdrawn.begin(),
                             offers[offer].judgement.withdrawn.end());
        }
    }
    if (ticked == 0) {
        const bool takable =
            std::ranges::any_of(offers, [](const auto& offer) { return offer.refusal.isEmpty(); });
        desk().inform(takable ? "没有选择要接收的文件。请在要接收的文件前打勾，再按“接收”。"
                      : offers.empty()
                          ? "没有可接收的文件。请先把下级的上报文件拷贝到所选位置。"
                          : QString("所列的 %1 个文件都不能接收，原因见“说明”栏。").arg(offers.size()));
        return;
    }
    const QString question = QString("将接收 %1 个文件，替换已有的 %2 个单位的数据。%3是否接收？")
                                 .arg(ticked)
                                 .arg(replaced.size())
                                 .arg(withdrawal(withdrawn, false));
    if (!desk().ask(question)) {
        return;
    }
    // Files that cannot be taken go along, so that the report names them.
    const std::vector<exchange::Offer> chosen = listing_->chosen();
    exchange::Tally tally;
    leave();
    desk().longRun("jieshou", [&] { tally = exchange::receive(desk().session(), intake_, chosen); });
    showReportOfTaken(desk(), objectName(), tally);
}

}  // namespace morvel::forms
