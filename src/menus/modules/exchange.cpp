// Report conversion, report-up, receive, and the views of the exchange folders.
#include "forms/exchange/folder_view.h"
#include "forms/exchange/place.h"
#include "forms/exchange/receive_form.h"
#include "forms/exchange/send_form.h"
#include "forms/printing/report_form.h"
#include "menus/modules.h"

namespace morvel::menus {
namespace {

using exchange::Intake;
using exchange::Sending;
using forms::ReceiveForm;
using forms::SendForm;
using survey::Family;
using survey::Kind;
using survey::registerOfPrefix;

// Shows the findings of the check before a sending, and leads on to `sendingForm`.
void showFindings(Desk& desk, const QString& sendingForm, const Args& args) {
    auto& report = desk.open<forms::ReportForm>(forms::Summary::ofCheck());
    // The button keeps its own copies of the module name and the arguments, since both came in as
    // references and are needed again when the user presses it. The findings are left before the
    // sending form is run.
    report.addMainButton("继续上报\\<S", [&desk, &report, sendingForm, args] {
        report.leave();
        desk.run(sendingForm, args);
    });
    report.addExit();
}

void addSendingForms(Modules& modules) {
    // Sends everything the prefix stands for: registerOfPrefix() turns it into a register, whose
    // kind and family then choose the tables. The arguments are prefix, name and family name, the
    // order in which addFormsOfKind() passes them.
    const auto sendFamily = [](Desk& desk, const Args& args) {
        const survey::TableDef& first = registerOfPrefix(args.text(0));
        // Comprehensive tables are called 综表 whatever the third argument says; for the other
        // families that argument goes into the title.
        const QString tables = first.family == Family::Comprehensive ? "综表" : args.text(2);
        desk.open<SendForm>(args.text(1) + " 全部" + tables + "数据上报",
                            [&] { return Sending::whole(desk.session(), *first.kind, first.family); });
    };
    modules.addEach({"sendxxj", "sendxfz"}, {Arg::Family, Arg::Free, Arg::Free}, sendFamily);
    modules.add("sendtabn", {Arg::Table, Arg::Free}, [](Desk& desk, const Args& args) {
        desk.open<SendForm>(args.text(1) + " 数据上报",
                            [&] { return Sending::single(desk.session(), survey::table(args.text(0))); });
    });
    modules.add("sd1xxjdm", [](Desk& desk, const Args&) {
        desk.open<SendForm>("主管代码上报",
                            [&] { return Sending::single(desk.session(), survey::supervisorRegister()); });
    });
    // The prefix serves to find the kind alone; its family has no influence on what is converted.
    modules.add("convxfz", {Arg::Family, Arg::Free}, [](Desk& desk, const Args& args) {
        desk.open<SendForm>(args.text(1) + " 综表转换为县(乡)基表并上报", [&] {
            return Sending::converted(desk.session(), *registerOfPrefix(args.text(0)).kind);
        });
    });
    modules.add("sendjyjf", [](Desk& desk, const Args&) {
        desk.open<SendForm>("其他人员情况 数据上报", [&] { return Sending::otherPersonnel(desk.session()); });
    });
    // Passes its arguments on unchanged, so its signature has to stay the same as that of
    // "convxfz".
    modules.add("sderrxfz", {Arg::Family, Arg::Free},
                [](Desk& desk, const Args& args) { showFindings(desk, "convxfz", args); });
    modules.add("sderrjy", [](Desk& desk, const Args&) { showFindings(desk, "sendjyjf", {}); });
}

// The kind's name as its sending bars pass it.
QString sendingName(const Kind& kind) {
    // Folder "ye" gets a fixed name in place of its title, both in the captions and in the
    // arguments handed to "sendxxj".
    return kind.folder == "ye" ? "幼儿园（班）" : kind.title;
}

void addFormsOfKind(Modules& modules, const Kind& kind) {
    for (const Family family : {Family::School, Family::County}) {
        // Built once at registration and copied into the module. For folder "ye" the last entry
        // becomes "ye\yedata\", since arg() replaces both %1 marks.
        const Args args{kind.prefix(family), sendingName(kind), survey::familyName(family),
                        QString("%1\\%1data\\").arg(kind.folder)};
        modules.add("sderr" + kind.prefix(family),
                    [args](Desk& desk, const Args&) { showFindings(desk, "sendxxj", args); });
    }
    for (const Family family : {Family::School, Family::Comprehensive}) {
        const QString caption = sendingName(kind) + (family == Family::School ? " 全部基表过录表数据上报"
                                                                              : " 全部综表过录表数据上报");
        // The kind is held by reference, so the elements of survey::kinds() must live as long as
        // the modules.
        modules.add("sendgl" + kind.prefix(family), [&kind, family, caption](Desk& desk, const Args&) {
            desk.open<SendForm>(caption,
                                [&] { return Sending::transcriptions(desk.session(), kind, family); });
        });
    }
}

void addReceivingForms(Modules& modules) {
    // Takes prefix, name and family name like "sendxxj", but hands the form a finished Intake,
    // where the sending forms hand over a function that makes the Sending.
    modules.add("recexxj", {Arg::Family, Arg::Free, Arg::Free}, [](Desk& desk, const Args& args) {
        const survey::TableDef& first = registerOfPrefix(args.text(0));
        desk.open<ReceiveForm>(args.text(1) + " 全部" + args.text(2) + "数据接收",
                               Intake::whole(*first.kind, first.family));
    });
    // Finds its tables just as "recexxj" does; the difference lies in Intake::unconditional().
    modules.add("recewtj", {Arg::Family, Arg::Free, Arg::Free}, [](Desk& desk, const Args& args) {
        const survey::TableDef& first = registerOfPrefix(args.text(0));
        desk.open<ReceiveForm>(args.text(1) + " 无条件接收全部" + args.text(2),
                               Intake::unconditional(*first.kind, first.family));
    });
    const auto receiveTable = [](Desk& desk, const Args& args) {
        desk.open<ReceiveForm>(args.text(1) + " 数据接收", Intake::single(survey::table(args.text(0))));
    };
    modules.addEach({"recetabn", "rececd"}, {Arg::Table, Arg::Free}, receiveTable);
    modules.add("recejyjf", [](Desk& desk, const Args&) {
        desk.open<ReceiveForm>("其他人员情况 数据接收", Intake::otherPersonnel());
    });
}

void addFolderViews(Modules& modules) {
    // The folder name is copied into the module, because the parameter refers to a temporary made
    // from the literal, which is gone after registration. The path is worked out from the
    // session's root each time the view is opened.
    const auto viewOf = [](const QString& folder) {
        return [folder](Desk& desk, const Args&) {
            desk.open<forms::FolderView>("查看[" + folder + "]文件夹的内容",
                                         desk.session().root().path(folder));
        };
    };
    modules.add("dabrow1s", viewOf("上报"));
    modules.add("dabrow1j", viewOf("接收"));
    modules.add("dabrowa", [](Desk& desk, const Args&) {
        // Without a folder from driveA() no view is opened.
        if (const std::optional<QString> folder = forms::driveA(desk)) {
            desk.open<forms::FolderView>("查看A盘上表的内容", *folder);
        }
    });
}

}  // namespace

void addExchangeModules(Modules& modules) {
    addSendingForms(modules);
    addReceivingForms(modules);
    addFolderViews(modules);
    // Each kind adds two "sderr" and two "sendgl" modules, told apart by the prefix alone, so a
    // prefix must not be shared between kinds or families.
    for (const Kind& kind : survey::kinds()) {
        addFormsOfKind(modules, kind);
    }
}

}  // namespace morvel::menus
