/*
 * Checks a mail or web address, hands it to the desktop and reports how that went. A Channel holds
 * what differs between the two ways: the texts, the setting and the function that turns an address
 * into a target. opened() goes straight to start() if the settings filled the box, while the
 * button goes through saveAndOpen(), which stores first; both end in start(), which reads the
 * address from the box.
 */
#include "forms/upkeep/contact_form.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>

#include "forms/look.h"
#include "survey/session.h"

namespace morvel::forms {
namespace {

constexpr int kFieldWidth = 400;

// Only a plain address: anything after it could add recipients or attachments.
QString mailTarget(const QString& address) {
    // The pattern is anchored to the whole text, so a question mark or comma anywhere fails it, as
    // does a domain without a dot.
    const QRegularExpression plain(QRegularExpression::anchoredPattern(R"([\w.+-]+@[\w-]+(\.[\w-]+)+)"));
    return plain.match(address).hasMatch() ? "mailto:" + address : QString();
}

// The desktop would open, or run, any other kind of address just as readily.
QString linkTarget(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    const bool isWeb = url.scheme() == "http" || url.scheme() == "https";
    return url.isValid() && isWeb && !url.host().isEmpty() ? QString::fromLatin1(url.toEncoded()) : QString();
}

}  // namespace

struct ContactForm::Channel {
    QString caption;
    QString label;
    QString setting;
    QString program;
    QString refusal;
    QString (*target)(const QString& address);  // what the desktop is given; empty for a malformed address

    // The entries are static, so the reference that a form keeps in channel_ stays valid.
    static const Channel& of(Way way) {
        static const Channel mail{
            "发送电子邮件", "收件地址", "mailAddress", "邮件程序", "收件地址应写成“名称@域名”，请重新输入！",
            mailTarget};
        static const Channel link{"链接到主管部门",
                                  "网址",
                                  "linkAddress",
                                  "浏览器",
                                  "网址应以 http:// 或 https:// 开头，请重新输入！",
                                  linkTarget};
        return way == Way::Mail ? mail : link;
    }
};

// The initializer of status_ reads channel_, so channel_ must stay declared before it.
ContactForm::ContactForm(Desk& desk, Way way)
    : Form(desk, Channel::of(way).caption),
      channel_(Channel::of(way)),
      status_(look::heading(QString("请输入%1").arg(channel_.label))) {
    body().addWidget(status_);
    auto* rows = new QFormLayout;
    rows->setSpacing(look::kGap);
    body().addLayout(rows);
    address_ = addSetting(*rows, channel_.label, channel_.setting);
    if (way == Way::Link) {
        // For Mail, office_ stays null, which saveAndOpen() tests.
        office_ = addSetting(*rows, "单位名称", "office");
        office_->setPlaceholderText("不填则沿用菜单上的名称");
        body().addWidget(look::hint("单位名称显示在菜单的“链接到”之后，下次进入菜单时生效。"));
    } else {
        const survey::Root& root = desk.session().root();
        const QString packages = root.path("上报");
        QLabel* where = look::hint(QString("请把 %1\\ 中的上报文件添加为附件。该文件夹位于：\n%2")
                                       .arg(root.shown(packages), packages));
        where->setTextInteractionFlags(Qt::TextSelectableByMouse);
        body().addWidget(where);
    }
    addMainButton("保存并打开\\<Y", [this] { saveAndOpen(); });
    exit_ = addExitButton();
}

QLineEdit* ContactForm::addSetting(QFormLayout& rows, const QString& label, const QString& setting) {
    auto* box = new QLineEdit(desk().session().setting(setting));
    box->setMinimumWidth(kFieldWidth);
    rows.addRow(label, box);
    return box;
}

void ContactForm::opened() {
    // A stored address that is malformed also gets as far as start(), which refuses it and puts
    // the focus on the box.
    if (!address_->text().isEmpty()) {
        start();
    }
}

void ContactForm::saveAndOpen() {
    // Written back to the box, so that the check, the setting and start() all see the same trimmed
    // text.
    address_->setText(address_->text().trimmed());
    if (office_) {
        desk().session().setSetting("office", office_->text().trimmed());
    }
    // A malformed address is not stored, so the previous setting survives; start() tells the user.
    // The office name above is stored either way.
    if (!channel_.target(address_->text()).isEmpty()) {
        desk().session().setSetting(channel_.setting, address_->text());
    }
    start();
}

// The form stays, to show where the attachments lie and to let a wrong address be put right.
void ContactForm::start() {
    const QString target = channel_.target(address_->text());
    if (target.isEmpty()) {
        address_->setFocus();
        desk().inform(channel_.refusal);
    } else if (desk().openOnDesktop(target)) {
        status_->setText(QString("已请%1打开下面的%2").arg(channel_.program, channel_.label));
        exit_->setFocus();
    } else {
        desk().inform(QString("无法启动%1，请自行在%1中输入 %2。").arg(channel_.program, address_->text()));
    }
}

}  // namespace morvel::forms
